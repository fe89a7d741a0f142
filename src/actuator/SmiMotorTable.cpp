/*
 * Converts the device's SMI motor table between its two record texts and slot values, and reads
 * and writes it through the device's extension record. Decode cuts Value1 into 18-character blocks
 * and Value2 at the "//" delimiter; SlotText and NameText build both texts back, and Check guards
 * a write so that neither text shifts. FindRecord climbs from any object to its owning device and
 * looks the record up by key. Read, Write and StoreSmiMotorSlot all go through it and turn LNS
 * failures into ObjectServer errors.
 */
#include "actuator/SmiMotorTable.h"

#include "actuator/ActuatorCodecs.h"
#include "core/Guard.h"
#include "core/ShellServices.h"
#include "datapoints/HexText.h"
#include "lns/Lns.h"

#include <algorithm>

namespace actuator {

namespace {

const QString kNameDelimiter = QStringLiteral("//");
const QString kNoName = QStringLiteral("  ");
// Eight blanks stand for an empty motor ID, filling the ID part of a block.
const QString kNoMotorId = QString(8, u' ');

// Two blanks give -1, two hex digits their value; anything else nothing.
std::optional<qint16> ReadNumberField(QStringView field)
{
    if (field == QLatin1String("  "))
        return qint16(-1);
    const std::optional<quint32> value = ReadHexDigits(field.toString(), 2);
    return value ? std::optional<qint16>(qint16(*value)) : std::nullopt;
}

QString NumberField(qint16 value)
{
    // Check keeps every stored number at -1 or 0 to 255 before this is used for a write.
    return value == -1 ? QStringLiteral("  ") : HexDigits(quint32(value), 2);
}

SmiTableError Fault(SmiTableError::Fault fault, int slot = 0,
    SmiTableError::Field field = SmiTableError::NoField, const QString &detail = {})
{
    return SmiTableError { fault, slot, field, detail };
}

std::shared_ptr<lns::Object> OwningDevice(std::shared_ptr<lns::Object> obj)
{
    // The walk starts at obj itself, so a device yields itself, and a null obj comes back null.
    while (obj && obj->ClassId() != lns::ClassIds::AppDevice)
        obj = obj->Parent(); // throws at the top of the graph
    return obj;
}

// The device's record, or null when it has none.
std::shared_ptr<lns::Extension> FindRecord(const std::shared_ptr<lns::Object> &obj)
{
    const auto extensions = core::GetExtensions(OwningDevice(obj));
    // Read and Write catch this and report it as ObjectServer.
    if (!extensions)
        throw lns::LnsError(0, QStringLiteral("The object belongs to no device."));
    const qint32 count = extensions->Count();
    // The extension collection is indexed from 1 to Count.
    for (qint32 i = 1; i <= count; ++i) {
        auto record = extensions->Item(i);
        // The first record with the key wins.
        if (record->Key() == SmiMotorTable::ExtensionKey())
            return record;
    }
    return nullptr;
}

} // namespace

std::optional<SmiMotorTable> SmiMotorTable::Decode(
    const QString &slotText, const QString &nameText, SmiTableError *error)
{
    SmiTableError problem;
    SmiMotorTable table;
    // An empty slot text is accepted and leaves every slot at its defaults (free, no ID, no name).
    if (!slotText.isEmpty() && slotText.size() != kSlotTextLength)
        problem = Fault(SmiTableError::SlotTextLength);
    for (int n = 1; n <= kSlots && !problem; ++n) {
        // Without slots no name is taken either, whatever the name text holds.
        if (slotText.isEmpty())
            break;
        SmiMotorSlot &s = table.slot(n);
        // The slot's name is field n of the name text, counted by the "//" delimiter.
        QString name = datapoints::GetDelimitedField(nameText, qint16(n), kNameDelimiter);
        s.motorName = name == kNoName ? QString() : name;
        // Block n starts at character (n - 1) * 18: slot 3 starts at 36.
        const QStringView block = QStringView(slotText).mid((n - 1) * kBlockLength, kBlockLength);
        const QStringView id = block.first(8);
        s.motorId = id == kNoMotorId ? QString() : id.toString();
        const std::pair<SmiTableError::Field, qint16 *> fields[] = {
            { SmiTableError::SmiAddress, &s.smiAddress },
            { SmiTableError::SmiLine, &s.smiLine },
            { SmiTableError::ManufacturerCode, &s.manufacturerCode },
        };
        // The ID and its comma take characters 0 to 8, so the three number fields sit at 9, 12 and
        // 15. The commas between them are not checked.
        int at = 9;
        for (const auto &[field, target] : fields) {
            const std::optional<qint16> value = ReadNumberField(block.mid(at, 2));
            if (!value) {
                // The detail holds the two characters that did not convert.
                problem = Fault(SmiTableError::NumberField, n, field, block.mid(at, 2).toString());
                break;
            }
            *target = *value;
            at += 3;
        }
    }
    // On success this clears the caller's error to None.
    if (error)
        *error = problem;
    if (problem)
        return std::nullopt;
    return table;
}

SmiTableError SmiMotorTable::Check() const
{
    for (int n = 1; n <= kSlots; ++n) {
        const SmiMotorSlot &s = slot(n);
        // Only the length of the ID is checked here, not its digits.
        if (!s.motorId.isEmpty() && s.motorId.size() != 8)
            return Fault(SmiTableError::MotorIdLength, n, SmiTableError::MotorId, s.motorId);
        const std::pair<SmiTableError::Field, qint16> numbers[] = {
            { SmiTableError::SmiAddress, s.smiAddress },
            { SmiTableError::SmiLine, s.smiLine },
            { SmiTableError::ManufacturerCode, s.manufacturerCode },
        };
        for (const auto &[field, value] : numbers)
            if (value < -1 || value > 255)
                return Fault(SmiTableError::NumberRange, n, field, QString::number(value));
        // A name ending in "/" would merge with the following "//" into "///" and move the
        // boundary Decode finds.
        if (s.motorName.contains(kNameDelimiter) || s.motorName.endsWith(u'/'))
            return Fault(SmiTableError::NameDelimiter, n, SmiTableError::MotorName, s.motorName);
    }
    return {};
}

QString SmiMotorTable::SlotText() const
{
    QString text;
    text.reserve(kSlotTextLength);
    for (const SmiMotorSlot &s : m_slots) {
        // Each block is ID (8), comma, then three two-character fields each with a comma: 8 + 1 +
        // 3 * 3 = 18 characters.
        text += (s.motorId.isEmpty() ? kNoMotorId : s.motorId) + u',';
        for (qint16 value : { s.smiAddress, s.smiLine, s.manufacturerCode })
            text += NumberField(value) + u',';
    }
    return text;
}

QString SmiMotorTable::NameText() const
{
    QString text;
    for (const SmiMotorSlot &s : m_slots)
        text += (s.motorName.isEmpty() ? kNoName : s.motorName) + kNameDelimiter;
    return text;
}

qint16 SmiMotorTable::FindFreeSlot() const
{
    // Free means only that the address is -1; the other fields may still hold values.
    for (int n = 1; n <= kSlots; ++n)
        if (slot(n).isFree())
            return qint16(n);
    return -1;
}

int SmiMotorTable::UsedSlots() const
{
    return int(std::count_if(
        m_slots.cbegin(), m_slots.cend(), [](const SmiMotorSlot &s) { return !s.isFree(); }));
}

std::optional<SmiMotorTable> ReadSmiMotorTable(
    const std::shared_ptr<lns::Object> &obj, SmiTableError *error)
{
    try {
        const auto record = FindRecord(obj);
        // A device without the record gives an all-free table and no error, not an empty optional.
        if (!record) {
            if (error)
                *error = {};
            return SmiMotorTable();
        }
        // Decode sets the error itself, clearing it on success.
        return SmiMotorTable::Decode(record->Value1(), record->Value2(), error);
    } catch (const lns::LnsError &e) {
        if (error)
            *error = Fault(
                SmiTableError::ObjectServer, 0, SmiTableError::NoField, core::FailureText(e));
        return std::nullopt;
    }
}

SmiTableError WriteSmiMotorTable(const std::shared_ptr<lns::Object> &obj,
    const std::optional<SmiMotorTable> &table, SmiTableParts parts)
{
    // Both refusals come before any LNS call, so the record stays untouched.
    if (!table)
        return Fault(SmiTableError::NotRead);
    if (const SmiTableError problem = table->Check())
        return problem;
    try {
        auto record = FindRecord(obj);
        if (!record)
            record = core::GetExtensions(OwningDevice(obj))->Add(SmiMotorTable::ExtensionKey());
        // Value1 is written before Value2, so a failure while writing Value2 leaves the new Value1
        // stored.
        record->SetValue1(table->SlotText());
        if (parts == SmiTableParts::SlotsAndNames)
            record->SetValue2(table->NameText());
    } catch (const lns::LnsError &e) {
        return Fault(SmiTableError::ObjectServer, 0, SmiTableError::NoField, core::FailureText(e));
    }
    return {};
}

SmiTableError StoreSmiMotorSlot(
    const std::shared_ptr<lns::Object> &obj, int slot, const SmiMotorSlot &content)
{
    SmiTableError error;
    // Each call reads the whole stored table again. A stored table that does not decode stops the
    // store with the decoding error.
    std::optional<SmiMotorTable> table = ReadSmiMotorTable(obj, &error);
    if (!table)
        return error;
    // slot() uses at(), so a slot outside 1 to 12 throws std::out_of_range, which is not caught
    // here.
    table->slot(slot) = content;
    // The whole table is written with both texts, so the slot's name is stored as well.
    return WriteSmiMotorTable(obj, table);
}

} // namespace actuator
