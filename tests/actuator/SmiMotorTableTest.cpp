#include "actuator/SmiMotorTable.h"

#include "ActuatorFixture.h"
#include "core/BaseRes.h"
#include "support/FullDisk.h"

using actuator::SmiMotorTable;
using actuator::SmiTableError;

namespace {

const QString kFreeBlock = QStringLiteral("        ,  ,  ,  ,");

// Value1 with the given blocks in slots 1, 2, ... and free slots after them.
QString SlotText(const QStringList &blocks)
{
    QString text = blocks.join(QString());
    while (text.size() < SmiMotorTable::kSlotTextLength)
        text += kFreeBlock;
    return text;
}

} // namespace

TEST(SmiMotorTable, DecodesSlotBlocks)
{
    SmiTableError error;
    const auto table = SmiMotorTable::Decode(
        SlotText({ "0012ABCD,05,02,03,", kFreeBlock, "ab12cd34,0a,ff,0f," }), "", &error);
    ASSERT_TRUE(table) << error.fault;
    EXPECT_FALSE(error);
    EXPECT_EQ(table->slot(1),
        (actuator::SmiMotorSlot { QStringLiteral("0012ABCD"), 5, 2, 3, QString() }));
    EXPECT_TRUE(table->slot(2).isFree());
    EXPECT_EQ(table->slot(2), actuator::SmiMotorSlot());
    // Lower-case digits load as their value; the motor ID is kept as it stands.
    EXPECT_EQ(table->slot(3),
        (actuator::SmiMotorSlot { QStringLiteral("ab12cd34"), 10, 255, 15, QString() }));
    EXPECT_EQ(
        table->SlotText(), SlotText({ "0012ABCD,05,02,03,", kFreeBlock, "ab12cd34,0A,FF,0F," }));
}

// Only an empty Value1 (no slots stored) or one of exactly 216 characters is a table.
TEST(SmiMotorTable, SlotTextLengths)
{
    const QString names = QStringLiteral("Left//Right//");
    const struct
    {
        int length;
        bool readable;
    } cases[] = { { 0, true }, { 216, true }, { 215, false }, { 217, false }, { 18, false },
        { 432, false } };
    for (const auto &c : cases) {
        QString value1 = SlotText({}).repeated(2).left(c.length);
        SmiTableError error;
        const auto table = SmiMotorTable::Decode(value1, names, &error);
        EXPECT_EQ(bool(table), c.readable) << c.length;
        EXPECT_EQ(error.fault, c.readable ? SmiTableError::None : SmiTableError::SlotTextLength)
            << c.length;
        if (table) {
            // An empty slot text is an empty table: the names go with it.
            EXPECT_EQ(table->slot(1).motorName, c.length == 0 ? "" : "Left") << c.length;
            EXPECT_EQ(table->NameText(),
                c.length == 0 ? SmiMotorTable().NameText()
                              : "Left//Right//" + QString("  //").repeated(10))
                << c.length;
            EXPECT_EQ(table->FindFreeSlot(), 1) << c.length;
        }
    }
}

// A number field is two blanks or two hex digits; anything else makes the whole table
// unreadable and names the slot and field, so nothing half-read is shown or stored.
TEST(SmiMotorTable, NumberFieldsAllOrNothing)
{
    const struct
    {
        const char *block;
        SmiTableError::Field field; // NoField: readable
        qint16 address;
    } cases[] = {
        { "00000001,  ,  ,  ,", SmiTableError::NoField, -1 },
        { "00000001,7f,01,00,", SmiTableError::NoField, 0x7F },
        { "00000001, 5,01,00,", SmiTableError::SmiAddress, 0 },
        { "00000001,5 ,01,00,", SmiTableError::SmiAddress, 0 },
        { "00000001,G1,01,00,", SmiTableError::SmiAddress, 0 },
        { "00000001,-1,01,00,", SmiTableError::SmiAddress, 0 },
        { "00000001,05,x1,00,", SmiTableError::SmiLine, 0 },
        { "00000001,05,01,+1,", SmiTableError::ManufacturerCode, 0 },
    };
    for (const auto &c : cases) {
        SmiTableError error;
        const auto table = SmiMotorTable::Decode(
            SlotText({ "11111111,01,01,01,", QLatin1String(c.block) }), "A//B//", &error);
        if (c.field == SmiTableError::NoField) {
            ASSERT_TRUE(table) << c.block;
            EXPECT_EQ(table->slot(2).smiAddress, c.address) << c.block;
            continue;
        }
        EXPECT_FALSE(table) << c.block;
        EXPECT_EQ(error.fault, SmiTableError::NumberField) << c.block;
        EXPECT_EQ(error.slot, 2) << c.block;
        EXPECT_EQ(error.field, c.field) << c.block;
    }
}

TEST(SmiMotorTable, Names)
{
    const struct
    {
        const char *value2;
        QStringList names; // slots 1, 2, ...; the rest empty
    } cases[] = {
        { "Left//Right//", { "Left", "Right" } },
        { "Left//Right", { "Left" } }, // a last field without its separator reads as empty
        { "Left////Third//", { "Left" } }, // an empty field ends the names
        { "  //Second//", { "", "Second" } }, // two blanks are no name
        { "", {} },
        { "No separator at all", {} },
        { "a/b//c d//", { "a/b", "c d" } },
    };
    for (const auto &c : cases) {
        const auto table = SmiMotorTable::Decode(SlotText({}), QLatin1String(c.value2));
        ASSERT_TRUE(table) << c.value2;
        for (int n = 1; n <= SmiMotorTable::kSlots; ++n)
            EXPECT_EQ(table->slot(n).motorName, c.names.value(n - 1)) << c.value2 << " " << n;
    }
}

TEST(SmiMotorTable, EncodesEmptyAndFilledTables)
{
    SmiMotorTable table;
    EXPECT_EQ(table.SlotText(), kFreeBlock.repeated(12));
    EXPECT_EQ(table.SlotText().size(), 216);
    EXPECT_EQ(table.NameText(), QStringLiteral("  //").repeated(12));

    table.slot(1) = { QStringLiteral("0012ABCD"), 5, 2, 3, QStringLiteral("East") };
    table.slot(4).motorName = QStringLiteral("Name only"); // a name without a motor is free
    table.slot(12) = { QString(), 200, -1, 0, QString() };
    EXPECT_EQ(table.SlotText(),
        SlotText({ "0012ABCD,05,02,03,", kFreeBlock, kFreeBlock, kFreeBlock, kFreeBlock, kFreeBlock,
            kFreeBlock, kFreeBlock, kFreeBlock, kFreeBlock, kFreeBlock, "        ,C8,  ,00," }));
    EXPECT_EQ(table.NameText(),
        QStringLiteral("East//  //  //Name only//") + QStringLiteral("  //").repeated(8));
    EXPECT_EQ(SmiMotorTable::Decode(table.SlotText(), table.NameText()), table);
    EXPECT_EQ(table.FindFreeSlot(), 2);
}

// What would shift the record's fields is refused before anything is written.
TEST(SmiMotorTable, CheckRefusesWhatTheRecordCannotHold)
{
    const struct
    {
        actuator::SmiMotorSlot slot;
        SmiTableError::Fault fault;
        SmiTableError::Field field;
    } cases[] = {
        { { "1234567", 1, 1, 1, "" }, SmiTableError::MotorIdLength, SmiTableError::MotorId },
        { { "123456789", 1, 1, 1, "" }, SmiTableError::MotorIdLength, SmiTableError::MotorId },
        { { "12345678", 256, 1, 1, "" }, SmiTableError::NumberRange, SmiTableError::SmiAddress },
        { { "12345678", 1, -2, 1, "" }, SmiTableError::NumberRange, SmiTableError::SmiLine },
        { { "", -1, -1, 16000, "" }, SmiTableError::NumberRange, SmiTableError::ManufacturerCode },
        { { "", -1, -1, -1, "a//b" }, SmiTableError::NameDelimiter, SmiTableError::MotorName },
        { { "", -1, -1, -1, "ends/" }, SmiTableError::NameDelimiter, SmiTableError::MotorName },
        { { "12345678", 255, 3, 15, "/ok" }, SmiTableError::None, SmiTableError::NoField },
    };
    for (const auto &c : cases) {
        SmiMotorTable table;
        table.slot(7) = c.slot;
        const SmiTableError error = table.Check();
        EXPECT_EQ(error.fault, c.fault) << c.slot.motorId.toStdString();
        EXPECT_EQ(error.field, c.field) << c.slot.motorId.toStdString();
        EXPECT_EQ(error.slot, c.fault == SmiTableError::None ? 0 : 7);
    }
}

TEST(SmiMotorTable, FindFreeSlot)
{
    SmiMotorTable table;
    EXPECT_EQ(table.FindFreeSlot(), 1);
    for (int n = 1; n <= 12; ++n)
        table.slot(n).smiAddress = qint16(n);
    EXPECT_EQ(table.FindFreeSlot(), -1);
    table.slot(9).smiAddress = -1;
    table.slot(9).motorId = QStringLiteral("00000009"); // only the address decides
    EXPECT_EQ(table.FindFreeSlot(), 9);
}

using SmiMotorRecord = ActuatorDeviceTest;

// A device without the record reads as the empty table; the first store adds the record, found
// from any of the device's LonMark objects.
TEST_F(SmiMotorRecord, FirstStoreAddsTheRecord)
{
    SmiTableError error;
    auto table = actuator::ReadSmiMotorTable(Object(14), &error);
    ASSERT_TRUE(table);
    EXPECT_FALSE(error);
    EXPECT_EQ(*table, SmiMotorTable());
    EXPECT_EQ(device->Extensions()->Count(), 0);

    table->slot(2) = { QStringLiteral("0012ABCD"), 2, 1, 3, QStringLiteral("West") };
    EXPECT_FALSE(actuator::WriteSmiMotorTable(Object(15), table));
    const auto record = device->Extensions()->Item(SmiMotorTable::ExtensionKey());
    EXPECT_EQ(record->Value1(), kFreeBlock + "0012ABCD,02,01,03," + kFreeBlock.repeated(10));
    EXPECT_EQ(record->Value2(), "  //West//" + QStringLiteral("  //").repeated(10));
    EXPECT_EQ(actuator::ReadSmiMotorTable(device), table);

    // Stored again: the same record, replaced.
    table->slot(2).motorName.clear();
    EXPECT_FALSE(actuator::WriteSmiMotorTable(device, table));
    EXPECT_EQ(device->Extensions()->Count(), 1);
    EXPECT_EQ(record->Value2(), QStringLiteral("  //").repeated(12));
}

// A record that does not read leaves nothing to store: the page cannot overwrite it with an empty
// table, nor with a table that would shift its fields.
TEST_F(SmiMotorRecord, UnreadableRecordIsNeverOverwritten)
{
    const auto record = device->Extensions()->Add(SmiMotorTable::ExtensionKey());
    const QString damaged = SlotText({ "0012ABCD,05,02,03," }).chopped(1);
    record->SetValue1(damaged);
    record->SetValue2(QStringLiteral("East//"));

    SmiTableError error;
    const auto table = actuator::ReadSmiMotorTable(Object(14), &error);
    EXPECT_FALSE(table);
    EXPECT_EQ(error.fault, SmiTableError::SlotTextLength);
    EXPECT_EQ(actuator::WriteSmiMotorTable(Object(14), table).fault, SmiTableError::NotRead);

    SmiMotorTable bad;
    bad.slot(1).motorId = QStringLiteral("123");
    EXPECT_EQ(actuator::WriteSmiMotorTable(Object(14), bad).fault, SmiTableError::MotorIdLength);
    EXPECT_EQ(record->Value1(), damaged);
    EXPECT_EQ(record->Value2(), "East//");
}

TEST_F(SmiMotorRecord, ObjectServerFailureIsReported)
{
    SmiTableError error;
    EXPECT_FALSE(actuator::ReadSmiMotorTable(nullptr, &error));
    EXPECT_EQ(error.fault, SmiTableError::ObjectServer);
    EXPECT_FALSE(error.detail.isEmpty());
    EXPECT_EQ(
        actuator::WriteSmiMotorTable(nullptr, SmiMotorTable()).fault, SmiTableError::ObjectServer);

    // A store the network database cannot take names the full disk in the user's words.
    core::LoadLanguage();
    const FullDisk full;
    const SmiTableError stored = actuator::WriteSmiMotorTable(device, SmiMotorTable());
    EXPECT_EQ(stored.fault, SmiTableError::ObjectServer);
    EXPECT_EQ(stored.detail, "Network database error: disk full");
}
