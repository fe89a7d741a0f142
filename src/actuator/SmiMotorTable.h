#pragma once

#include <QString>
#include <array>
#include <memory>
#include <optional>

namespace lns {
class Object;
} // namespace lns

// The device's twelve SMI motor slots, kept in the LNS database as the device's extension record
// "HELVOR_SMI": Value1 holds the slots (twelve 18-character blocks "IIIIIIII,AA,LL,MM,", blanks
// for an empty field), Value2 the names, each followed by "//" (two blanks for no name). Nothing
// of it goes to the device. Widget-free; the motor assignment page binds it.
namespace actuator {

struct SmiMotorSlot
{
    QString motorId; // 8 characters (hex digits) or empty
    qint16 smiAddress = -1; // -1: the slot is free
    qint16 smiLine = -1; // 1 to 3; anything else counts as all three lines
    qint16 manufacturerCode = -1;
    QString motorName;

    bool isFree() const { return smiAddress == -1; }
    bool operator==(const SmiMotorSlot &) const = default;
};

// Why a table could not be read or stored. Slot and field tell the page where (slot 1 to 12).
struct SmiTableError
{
    enum Fault {
        None,
        SlotTextLength, // Value1 is neither empty nor 216 characters
        NumberField, // a number field is neither two blanks nor two hex digits
        MotorIdLength, // storing: a motor ID that is neither empty nor 8 characters
        NumberRange, // storing: a number that is neither -1 nor 0 to 255
        NameDelimiter, // storing: a name holding "//" or ending in "/" would shift the others
        NotRead, // storing: the table was never read, so there is nothing to store
        ObjectServer, // the LNS call failed; detail holds its description
    };
    enum Field { NoField, MotorId, SmiAddress, SmiLine, ManufacturerCode, MotorName };

    Fault fault = None;
    int slot = 0;
    Field field = NoField;
    QString detail;

    explicit operator bool() const { return fault != None; }
};

class SmiMotorTable
{
public:
    static constexpr int kSlots = 12;
    static constexpr int kBlockLength = 18;
    static constexpr int kSlotTextLength = kSlots * kBlockLength; // 216
    static QString ExtensionKey() { return QStringLiteral("HELVOR_SMI"); }

    // Slot 1 to 12.
    const SmiMotorSlot &slot(int n) const { return m_slots.at(n - 1); }
    SmiMotorSlot &slot(int n) { return m_slots.at(n - 1); }

    // All or nothing: a Value1 of another length than 216 (or empty) or a number field that does
    // not convert gives no table and says why. An empty Value1 (no record) gives free slots with
    // the names Value2 holds.
    static std::optional<SmiMotorTable> Decode(
        const QString &slotText, const QString &nameText, SmiTableError *error = nullptr);

    // What may be stored without shifting the record's fields; the first problem, or none.
    SmiTableError Check() const;
    // Value1 (216 characters, upper-case hex) and Value2. Only meaningful when Check() passes.
    QString SlotText() const;
    QString NameText() const;

    // The first free slot (1 to 12), or -1 when every slot holds an address.
    qint16 FindFreeSlot() const;
    // How many slots hold an address.
    int UsedSlots() const;

    bool operator==(const SmiMotorTable &) const = default;

private:
    std::array<SmiMotorSlot, kSlots> m_slots;
};

// Loads the record of the device that owns obj (the device itself or one of its LonMark
// objects). A device without the record gives the empty table. An object server failure or a
// record that does not decode gives no table: the page shows why and has nothing to store.
std::optional<SmiMotorTable> ReadSmiMotorTable(
    const std::shared_ptr<lns::Object> &obj, SmiTableError *error = nullptr);

// Stores the table in the record of the device that owns obj, adding the record when the device
// has none; Value1 first, then Value2. Refused, with the record untouched, when there is no table
// (it was not readable) or it fails Check(); an object server failure comes back as ObjectServer.
// With SmiTableParts::SlotsOnly the names (Value2) stay as stored.
enum class SmiTableParts { SlotsAndNames, SlotsOnly };
SmiTableError WriteSmiMotorTable(const std::shared_ptr<lns::Object> &obj,
    const std::optional<SmiMotorTable> &table, SmiTableParts parts = SmiTableParts::SlotsAndNames);

// Stores one slot (1 to 12) into the device's stored table, keeping the others as stored: how the
// motor tools keep the stored table in step with the bus while they give addresses.
SmiTableError StoreSmiMotorSlot(
    const std::shared_ptr<lns::Object> &obj, int slot, const SmiMotorSlot &content);

} // namespace actuator
