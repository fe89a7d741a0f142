/*
 * Checks the conversions between device bytes and what the shading pages show: slat-tracking rows
 * of four one-byte cells shown as text and parsed back, the annual shading table's 288-digit hex
 * form and its mirrored half-month rows, and the hit test from a diagram point to a row and
 * quarter-hour. The tests feed hex, text or points in and compare what comes back with literal
 * expectations.
 */
#include "sensor/ShadingCodecs.h"

#include <QLocale>
#include <gtest/gtest.h>

using sensor::AnnualShadingTable;
using sensor::SlatTrackingTable;

namespace {

// Passed as the text for a cell with no value; writing the same string back stores no value again,
// as FFFFFF7F below shows.
const QString kInvalid = QStringLiteral("Invalid");

// Reads one row as its four cell texts in column order, so a row compares against a space-joined
// string.
QStringList RowTexts(const sensor::SlatTrackingTable &table, int row)
{
    QStringList texts;
    for (int c = 0; c < sensor::SlatTrackingTable::kColumns; ++c)
        texts << table.cellText(row, c, kInvalid);
    return texts;
}

} // namespace

TEST(SlatTrackingTable, ShowsDeviceRows)
{
    // Each byte is one column in order: 2D5A32D3 gives 0x2D = 45, 0x5A = 90, 0x32 = 50 shown
    // halved as 25, and 0xD3 read as a signed byte, -45. The length byte counts half percents, so
    // 03 is 1.5 and C9 is 100.5, while CA (101) shows Invalid; 5B (91) in column 0 and FE in
    // column 1 show Invalid too.
    const struct
    {
        const char *hex;
        const char *texts;
    } cases[] = {
        { "FFFFFF7F", "Invalid Invalid Invalid Invalid" },
        { "2D5A32D3", "45 90 25 -45" },
        { "00000380", "0 0 2 -128" }, // 1.5 % rounds to even
        { "5AFE057E", "90 Invalid 2 126" },
        { "5B0007FF", "Invalid 0 4 -1" },
        { "0000C900", "0 0 100 0" }, // 100.5 % rounds to 100
        { "0000CA00", "0 0 Invalid 0" },
        { "0000007F", "0 0 0 Invalid" },
    };
    sensor::SlatTrackingTable table;
    // A new table holds zero bytes, which read as 0 in every column.
    EXPECT_EQ(RowTexts(table, 9).join(' '), "0 0 0 0"); // nothing read yet
    for (const auto &c : cases) {
        ASSERT_TRUE(table.setElementHex(3, c.hex)) << c.hex;
        EXPECT_EQ(RowTexts(table, 3).join(' '), c.texts) << c.hex;
        // The hex comes back exactly as stored, even where the text rounds or reads Invalid.
        EXPECT_EQ(table.elementHex(3), c.hex);
    }
    // Only exactly eight hex digits are taken: six, ten, a non-hex G and empty text are refused.
    for (const char *bad : { "2D5A32", "2D5A32D3D3", "2D5A32DG", "" })
        EXPECT_FALSE(table.setElementHex(3, bad)) << bad;
    // Rows run 0 to 9, so 10 and -1 are refused as well.
    EXPECT_FALSE(table.setElementHex(10, "2D5A32D3"));
    EXPECT_FALSE(table.setElementHex(-1, "2D5A32D3"));
    // No refused call changed the row the last case wrote.
    EXPECT_EQ(table.elementHex(3), "0000007F");
}

TEST(SlatTrackingTable, WritesEntries)
{
    const QLocale previous;
    // English is set as default so number texts parse alike on every machine; the default captured
    // just before is restored at the end.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    sensor::SlatTrackingTable table;
    const QStringList entries = { "45", "90", "25", "-45" };
    for (int c = 0; c < sensor::SlatTrackingTable::kColumns; ++c)
        EXPECT_TRUE(table.setCellText(0, c, entries.at(c), kInvalid)) << c;
    EXPECT_EQ(table.elementHex(0), "2D5A32D3");
    for (int c = 0; c < sensor::SlatTrackingTable::kColumns; ++c)
        EXPECT_TRUE(table.setCellText(1, c, kInvalid, kInvalid));
    EXPECT_EQ(table.elementHex(1), "FFFFFF7F");

    // Each case writes one cell of a copy of row 0 (2D5A32D3). Column 0 takes -1 as FF but refuses
    // 91 and 255; column 2 stores twice the percent, so 100 gives C8, while -1 is taken as FF and
    // 101 refused; column 3 takes -128 to 127.
    const struct
    {
        int column;
        const char *text;
        const char *hex; // "": refused, the row keeps 2D5A32D3
    } cases[] = {
        { 0, "0", "005A32D3" },
        { 0, "-1", "FF5A32D3" },
        { 0, "91", "" },
        { 0, "255", "" },
        { 1, "abc", "" },
        { 1, "", "" },
        { 2, "100", "2D5AC8D3" },
        { 2, "101", "" },
        { 2, "-1", "2D5AFFD3" },
        { 3, "127", "2D5A327F" },
        { 3, "-128", "2D5A3280" },
        { 3, "-129", "" },
        { 3, "126", "2D5A327E" },
    };
    for (const auto &c : cases) {
        // A copy per case, so no text carries over to the next case.
        sensor::SlatTrackingTable t = table;
        // An empty expected hex marks a refusal.
        const bool accepted = *c.hex != 0;
        EXPECT_EQ(t.setCellText(0, c.column, c.text, kInvalid), accepted) << c.text;
        EXPECT_EQ(t.elementHex(0), accepted ? c.hex : "2D5A32D3") << c.text;
    }
    // Row 10 and column 4 lie outside the grid and are refused.
    EXPECT_FALSE(table.setCellText(10, 0, "1", kInvalid));
    EXPECT_FALSE(table.setCellText(0, 4, "1", kInvalid));
    QLocale::setDefault(previous);
}

TEST(SlatTrackingTable, UneditedCellsKeepTheirBytes)
{
    // Values the page shows differently from their bytes: rewriting the shown texts (as a commit
    // to several selected rows does for the rows' other cells) must not change them.
    sensor::SlatTrackingTable table;
    // Row 0 shows 5B as Invalid and C9 as 100, row 1 shows CA as Invalid; freshly encoded, Invalid
    // in column 0 is FF and 100 is C8, so the bytes only survive if unchanged texts are not
    // re-encoded.
    ASSERT_TRUE(table.setElementHex(0, "5B03C980"));
    ASSERT_TRUE(table.setElementHex(1, "FE05CAFF"));
    for (int r = 0; r < 2; ++r) {
        const QStringList texts = RowTexts(table, r);
        for (int c = 0; c < sensor::SlatTrackingTable::kColumns; ++c)
            EXPECT_TRUE(table.setCellText(r, c, texts.at(c), kInvalid));
    }
    EXPECT_EQ(table.elementHex(0), "5B03C980");
    EXPECT_EQ(table.elementHex(1), "FE05CAFF");
    // A changed text does encode its own cell: 3 becomes 03 in the second byte, the rest stay.
    EXPECT_TRUE(table.setCellText(1, 1, "3", kInvalid));
    EXPECT_EQ(table.elementHex(1), "FE03CAFF");
}

TEST(AnnualShadingTable, HexRoundTrip)
{
    // 288 digits are 12 periods of 24 digits, 96 bits for the 96 quarter-hours of a day; F marks
    // sunlit bits, 0 shaded.
    const QString sunlit(288, u'F');
    const QString shaded(288, u'0');
    EXPECT_EQ(sensor::AnnualShadingTable(true).toHex(), sunlit);
    EXPECT_EQ(sensor::AnnualShadingTable(false).toHex(), shaded);
    EXPECT_EQ(sensor::AnnualShadingTable::FromHex(sunlit)->toHex(), sunlit);
    // Lower-case hex is accepted, and the result compares equal to a table built sunlit.
    EXPECT_EQ(
        *sensor::AnnualShadingTable::FromHex(sunlit.toLower()), sensor::AnnualShadingTable(true));

    const QString period = QStringLiteral("0003FFFFFFFFFFFFFFFFFC00");
    // Twelve copies of one period, then period 12 (the last 24 digits) replaced by another
    // pattern.
    QString mixed = period.repeated(12);
    mixed.replace(12 * 24 - 24, 24, QStringLiteral("8000000000000000000000A1"));
    const std::optional<sensor::AnnualShadingTable> t = sensor::AnnualShadingTable::FromHex(mixed);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->toHex(), mixed);
    // Within a digit the highest bit is the earliest quarter: the first word 0003 sets only its
    // two lowest bits, quarters 14 and 15, so 13 is shaded.
    EXPECT_FALSE(t->sunlit(0, 13));
    EXPECT_TRUE(t->sunlit(0, 14)); // 03:30
    EXPECT_TRUE(t->sunlit(23, 85)); // the mirror row, up to 21:30
    EXPECT_FALSE(t->sunlit(0, 86));
    // Rows 11 and 12 both read period 12, whose leading 8 makes quarter 0 sunlit and whose last
    // byte A1 makes 95 sunlit but 94 shaded.
    EXPECT_TRUE(t->sunlit(11, 0)); // period 12
    EXPECT_TRUE(t->sunlit(12, 95));
    EXPECT_FALSE(t->sunlit(12, 94));

    // 287 and 289 digits, a non-hex digit and empty text all give no table.
    for (const QString &bad :
        { sunlit.left(287), sunlit + u'F', sunlit.left(287) + u'G', QString() })
        EXPECT_FALSE(sensor::AnnualShadingTable::FromHex(bad)) << bad.size();
}

TEST(AnnualShadingTable, HalfMonthRowsAreMirrored)
{
    // Row r and row 23 - r share a period, so 24 half-month rows use 12 periods.
    const int periods[]
        = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1 };
    for (int r = 0; r < sensor::AnnualShadingTable::kRows; ++r)
        EXPECT_EQ(sensor::AnnualShadingTable::PeriodOfRow(r), periods[r]) << r;

    sensor::AnnualShadingTable table(true);
    table.setSunlit(12, 40, false); // July 1-15 is period 12, as June 16-30
    // Setting row 12 changed the shared period, so row 11 sees quarter 40 shaded and 41 untouched.
    EXPECT_FALSE(table.sunlit(11, 40));
    EXPECT_TRUE(table.sunlit(11, 41));
    QString expected = QString(288, u'F');
    expected.replace(11 * 24 + 10, 1, u'7'); // quarter 40: bit 8 of the third word
    EXPECT_EQ(table.toHex(), expected);

    // Row dates use the non-leap year 2001, so row 3 (from February 16) ends on the 28th.
    EXPECT_EQ(sensor::AnnualShadingTable::RowFirstDay(0), QDate(2001, 1, 1));
    EXPECT_EQ(sensor::AnnualShadingTable::RowLastDay(0), QDate(2001, 1, 15));
    EXPECT_EQ(sensor::AnnualShadingTable::RowFirstDay(3), QDate(2001, 2, 16));
    EXPECT_EQ(sensor::AnnualShadingTable::RowLastDay(3), QDate(2001, 2, 28));
    EXPECT_EQ(sensor::AnnualShadingTable::RowLastDay(17), QDate(2001, 9, 30));
    EXPECT_EQ(sensor::AnnualShadingTable::RowLastDay(23), QDate(2001, 12, 31));
}

TEST(ShadingCellAt, HitTestOverTheVisibleHalfDay)
{
    const QSizeF area(6045, 3480); // twips: 48 columns, 24 rows
    // A cell is 6045 / 48 = 125.9375 twips wide and 3480 / 24 = 145 high, so (125.9, 144.9) is
    // still cell (0, 0) and (126, 145) is (1, 1); firstQuarter is added to the column, giving
    // quarters 4 and 5, and 47 + 48 gives 95. The right and bottom edges 6045 and 3480 belong to
    // no cell.
    const struct
    {
        QPointF point;
        int firstQuarter;
        int row; // -1: over no cell
        int quarter;
    } cases[] = {
        { { 0, 0 }, 0, 0, 0 },
        { { 6044, 3479 }, 0, 23, 47 },
        { { 6044, 0 }, 48, 0, 95 },
        { { 125.9, 144.9 }, 4, 0, 4 },
        { { 126, 145 }, 4, 1, 5 },
        { { -1, 10 }, 0, -1, 0 },
        { { 10, -1 }, 0, -1, 0 },
        { { 6045, 10 }, 0, -1, 0 },
        { { 10, 3480 }, 0, -1, 0 },
    };
    for (const auto &c : cases) {
        const auto cell = sensor::ShadingCellAt(c.point, area, c.firstQuarter);
        ASSERT_EQ(cell.has_value(), c.row >= 0) << c.point.x() << "," << c.point.y();
        if (cell) {
            EXPECT_EQ(cell->row, c.row);
            EXPECT_EQ(cell->quarter, c.quarter);
        }
    }
}
