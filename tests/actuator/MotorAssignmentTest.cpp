#include "actuator/MotorAssignment.h"

#include <QList>
#include <gtest/gtest.h>

using actuator::MotorAssignment;
using actuator::SmiMotorTable;

namespace {

// Rows (0-based) of a column whose cell is checked, or that carry the mark.
QList<int> Rows(const MotorAssignment &m, int channel, bool (MotorAssignment::*has)(int, int) const)
{
    QList<int> rows;
    for (int r = 0; r < MotorAssignment::kRows; ++r)
        if ((m.*has)(r, channel))
            rows << r;
    return rows;
}

QList<int> CheckedRows(const MotorAssignment &m, int channel)
{
    return Rows(m, channel, &MotorAssignment::checked);
}

QList<int> MarkedRows(const MotorAssignment &m, int channel)
{
    return Rows(m, channel, &MotorAssignment::isReference);
}

// Slot n on line lines[n - 1].
SmiMotorTable TableWithLines(std::initializer_list<qint16> lines)
{
    SmiMotorTable table;
    int n = 1;
    for (qint16 line : lines) {
        table.slot(n).smiAddress = qint16(n);
        table.slot(n++).smiLine = line;
    }
    return table;
}

} // namespace

// Values read show in the cells and are written back as read until the matrix changes.
TEST(MotorAssignment, ShowsReadValues)
{
    MotorAssignment m;
    ASSERT_TRUE(m.ShowMotorMask(0, "0006"));
    ASSERT_TRUE(m.ShowReferenceMotor(0, "02"));
    EXPECT_EQ(CheckedRows(m, 0), (QList<int> { 0, 1 }));
    EXPECT_EQ(MarkedRows(m, 0), QList<int> { 1 });
    EXPECT_EQ(m.referenceSlot(0), 2);

    // Bits 0 and 13 to 15 are no slot; 255 and 13 are no slot either.
    const struct
    {
        const char *mask;
        const char *reference;
    } ignored[] = { { "E001", "FF" }, { "0001", "0D" }, { "e001", "ff" } };
    for (const auto &c : ignored) {
        ASSERT_TRUE(m.ShowMotorMask(1, c.mask));
        ASSERT_TRUE(m.ShowReferenceMotor(1, c.reference));
        EXPECT_TRUE(CheckedRows(m, 1).isEmpty()) << c.mask;
        EXPECT_TRUE(MarkedRows(m, 1).isEmpty()) << c.reference;
        EXPECT_EQ(m.MotorMaskHex(1), QString::fromLatin1(c.mask).toUpper());
        EXPECT_EQ(m.ReferenceMotorHex(1), QString::fromLatin1(c.reference).toUpper());
    }

    // A slot may come checked in several columns; a mark may stand on an unchecked cell.
    ASSERT_TRUE(m.ShowMotorMask(2, "0002"));
    ASSERT_TRUE(m.ShowReferenceMotor(2, "0C"));
    EXPECT_TRUE(m.checked(0, 0) && m.checked(0, 2));
    EXPECT_EQ(MarkedRows(m, 2), QList<int> { 11 });

    ASSERT_TRUE(m.ShowLineMap(5, "a7"));
    EXPECT_EQ(m.LineMapHex(5), "A7");

    // Not the CP's width of hex digits: refused, nothing changes.
    for (const char *bad : { "006", "00006", "00G6", " 006", "" })
        EXPECT_FALSE(m.ShowMotorMask(0, bad)) << bad;
    for (const char *bad : { "2", "002", "0x", "+1" }) {
        EXPECT_FALSE(m.ShowReferenceMotor(0, bad)) << bad;
        EXPECT_FALSE(m.ShowLineMap(0, bad)) << bad;
    }
    EXPECT_EQ(CheckedRows(m, 0), (QList<int> { 0, 1 }));
    EXPECT_EQ(m.referenceSlot(0), 2);
    EXPECT_EQ(m.LineMapHex(0), "00");
}

// The channel values from the cells, the marks and the motors' lines.
TEST(MotorAssignment, ChannelValuesFromTheMatrix)
{
    const SmiMotorTable table = TableWithLines({ 1, 2, 3, -1 });
    MotorAssignment m;
    m.ToggleCell(0, 1, table); // slot 1 on line 1
    m.ToggleCell(2, 1, table); // slot 3 on line 3
    EXPECT_TRUE(m.ToggleReference(2, 1, table));
    EXPECT_EQ(m.MotorMaskHex(1), "000A");
    EXPECT_EQ(m.LineMapHex(1), "45");
    EXPECT_EQ(m.referenceSlot(1), 3);
    EXPECT_EQ(m.ReferenceMotorHex(1), "03");

    // An unknown line counts as all three.
    m.ToggleCell(3, 4, table);
    EXPECT_EQ(m.LineMapHex(4), "77");
    EXPECT_EQ(m.MotorMaskHex(4), "0010");
    m.ToggleCell(1, 4, table); // slot 2 (line 2) above: the mark stays on slot 4
    EXPECT_EQ(m.LineMapHex(4), "77");
    EXPECT_EQ(m.ReferenceMotorHex(4), "04");

    // An empty column, and the other columns recomputed: nothing assigned, no reference.
    EXPECT_EQ(m.MotorMaskHex(0), "0000");
    EXPECT_EQ(m.LineMapHex(0), "00");
    EXPECT_EQ(m.referenceSlot(0), MotorAssignment::kNoReference);
    EXPECT_EQ(m.ReferenceMotorHex(0), "FF");
}

// A slot drives one channel: checking it clears its row elsewhere, and a column that loses its
// reference motor gets its topmost checked cell as the new one.
TEST(MotorAssignment, OneSlotPerRowAndOneReferencePerColumn)
{
    const SmiMotorTable table;
    MotorAssignment m;
    m.ToggleCell(4, 0, table);
    EXPECT_EQ(MarkedRows(m, 0), QList<int> { 4 });
    m.ToggleCell(2, 0, table);
    m.ToggleCell(7, 0, table);
    EXPECT_EQ(MarkedRows(m, 0), QList<int> { 4 }); // the first one keeps the mark

    // Slot 5 moves to channel 3: channel 0's mark goes to its topmost checked cell.
    m.ToggleCell(4, 3, table);
    EXPECT_EQ(CheckedRows(m, 0), (QList<int> { 2, 7 }));
    EXPECT_EQ(MarkedRows(m, 0), QList<int> { 2 });
    EXPECT_EQ(CheckedRows(m, 3), QList<int> { 4 });
    EXPECT_EQ(MarkedRows(m, 3), QList<int> { 4 });
    for (int c = 0; c < MotorAssignment::kChannels; ++c)
        EXPECT_EQ(m.checked(4, c), c == 3) << c;

    // Unchecking the reference moves it to the topmost remaining cell; the last one leaves none.
    m.ToggleCell(2, 0, table);
    EXPECT_EQ(MarkedRows(m, 0), QList<int> { 7 });
    m.ToggleCell(7, 0, table);
    EXPECT_TRUE(MarkedRows(m, 0).isEmpty());
    EXPECT_EQ(m.ReferenceMotorHex(0), "FF");
}

// The reference menu moves the mark within its column; a choice that changes nothing reports
// false, so the page marks nothing and enables nothing.
TEST(MotorAssignment, ReferenceMovesWithinItsColumn)
{
    const SmiMotorTable table;
    MotorAssignment m;
    for (int row : { 3, 5, 9 })
        m.ToggleCell(row, 2, table);
    ASSERT_EQ(MarkedRows(m, 2), QList<int> { 3 });

    EXPECT_FALSE(m.ToggleReference(6, 2, table)); // unchecked: no menu
    EXPECT_FALSE(m.ToggleReference(3, 2, table)); // taking the topmost's mark gives it back
    EXPECT_EQ(MarkedRows(m, 2), QList<int> { 3 });

    EXPECT_TRUE(m.ToggleReference(9, 2, table));
    EXPECT_EQ(MarkedRows(m, 2), QList<int> { 9 });
    EXPECT_EQ(m.referenceSlot(2), 10);
    EXPECT_TRUE(m.ToggleReference(9, 2, table)); // taken from a lower cell: back to the top
    EXPECT_EQ(MarkedRows(m, 2), QList<int> { 3 });
    EXPECT_EQ(m.referenceSlot(2), 4);
    EXPECT_TRUE(MarkedRows(m, 1).isEmpty() && MarkedRows(m, 3).isEmpty());
}

// A reference read for an unchecked slot does not give the column a second mark once the
// matrix is recomputed: the topmost checked cell becomes the one reference.
TEST(MotorAssignment, ReadReferenceOnUncheckedCell)
{
    const SmiMotorTable table;
    MotorAssignment m;
    ASSERT_TRUE(m.ShowMotorMask(0, "0018")); // slots 3 and 4
    ASSERT_TRUE(m.ShowReferenceMotor(0, "06"));
    ASSERT_TRUE(m.ShowReferenceMotor(1, "02")); // a column without checked cells keeps it
    EXPECT_EQ(m.ReferenceMotorHex(0), "06");

    m.ToggleCell(11, 5, table);
    EXPECT_EQ(MarkedRows(m, 0), QList<int> { 2 });
    EXPECT_EQ(m.referenceSlot(0), 3);
    EXPECT_EQ(m.MotorMaskHex(0), "0018");
    EXPECT_EQ(MarkedRows(m, 1), QList<int> { 1 });
    EXPECT_EQ(m.ReferenceMotorHex(1), "02");
}

TEST(MotorSelectors, RowsAndColumnsExcludeEachOther)
{
    actuator::MotorSelectors s;
    s.SetColumn(1, true);
    s.SetColumn(4, true);
    EXPECT_TRUE(s.column(1) && s.column(4));
    s.SetRow(0, true);
    s.SetRow(5, true);
    EXPECT_TRUE(s.row(0) && s.row(5));
    for (int c = 0; c < MotorAssignment::kChannels; ++c)
        EXPECT_FALSE(s.column(c)) << c;
    s.SetRow(5, false);
    EXPECT_TRUE(s.row(0) && !s.row(5));
    s.SetColumn(2, false); // any click on a column selector clears the rows
    for (int r = 0; r < MotorAssignment::kRows; ++r)
        EXPECT_FALSE(s.row(r)) << r;
}

TEST(MotorSelectors, ChannelCaption)
{
    EXPECT_EQ(actuator::ChannelSelectorCaption("BlindsActrSMI["), "BlindsActrSMI["); // 14
    EXPECT_EQ(actuator::ChannelSelectorCaption(""), "");
    // A longer name keeps its ends, so the six channels' default names stay apart.
    EXPECT_EQ(actuator::ChannelSelectorCaption("BlindsActrSMI[0]"), "Blinds...SMI[0]");
    QStringList captions;
    for (int c = 0; c < MotorAssignment::kChannels; ++c)
        captions << actuator::ChannelSelectorCaption(QStringLiteral("BlindsActrSMI[%1]").arg(c));
    captions.removeDuplicates();
    EXPECT_EQ(captions.size(), MotorAssignment::kChannels);
}
