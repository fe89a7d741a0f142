/*
 * Tests small lookup tables: weekday and week-number texts, motor manufacturer names, two wrapping
 * sequence counters, bit-code mappings and the locale time format. The weekday and week texts are
 * compared with what LanguageTextsScope puts in the string table. The sequence test resets the
 * counters first because they keep their state between calls.
 */
#include "datapoints/SmallTables.h"

#include "CodecTestSupport.h"

#include <gtest/gtest.h>

namespace {

class SmallTables : public ::testing::Test
{
protected:
    LanguageTextsScope m_texts;
};

// Weekday 0 maps to text 70 and weekdays 1 to 6 to texts 64 to 69. The reverse lookup is exact and
// case-sensitive, and gives 255 for any other text, "Invalid" included.
TEST_F(SmallTables, WeekdayTexts)
{
    const struct
    {
        qint16 weekday;
        QString text;
    } cases[] = { { 0, "T70" }, { 1, "T64" }, { 2, "T65" }, { 6, "T69" } };
    for (const auto &c : cases) {
        EXPECT_EQ(datapoints::GetWeekdayName(c.weekday), c.text);
        EXPECT_EQ(datapoints::GetWeekdayIndex(c.text), c.weekday);
    }
    for (qint16 weekday : { -1, 7, 255 })
        EXPECT_EQ(datapoints::GetWeekdayName(weekday), "Invalid") << weekday;
    for (const QString other : { "t70", "T63", "T71", "", "Invalid" })
        EXPECT_EQ(datapoints::GetWeekdayIndex(other), 255) << other.toStdString();
}

// Text 66, normally weekday 3, is made equal to text 70; the lookup still gives 0 because text 70
// is checked first.
TEST_F(SmallTables, WeekdayIndexPrefersSunday)
{
    // With two equal texts, text 70 (weekday 0) is tried first.
    core::gStrings()[66] = core::gStrings()[70];
    EXPECT_EQ(datapoints::GetWeekdayIndex("T70"), 0);
}

// Weeks 1 to 4 share text 165 followed by the number, week 5 has its own text 169, and anything
// else is "Invalid".
TEST_F(SmallTables, WeekNumberTexts)
{
    const struct
    {
        qint16 week;
        QString text;
    } cases[] = { { 1, "T165 1" }, { 3, "T165 3" }, { 4, "T165 4" }, { 5, "T169" },
        { 0, "Invalid" }, { 6, "Invalid" }, { -1, "Invalid" } };
    for (const auto &c : cases)
        EXPECT_EQ(datapoints::GetItemNumberText(c.week), c.text) << c.week;
}

// Numbers 0 to 5 have fixed names; any other number, negative ones included, gives "Unbekannt Nr."
// followed by the number.
TEST_F(SmallTables, MotorManufacturers)
{
    const struct
    {
        qint32 number;
        QString name;
    } cases[] = {
        { 0, "Alle Hersteller" },
        { 1, "Alcatel SEL AG" },
        { 2, "Becker Antriebe GmbH" },
        { 3, "elero GmbH" },
        { 4, "Selve GmbH & Co.KG" },
        { 5, "Stehle GmbH" },
        { 9, "Unbekannt Nr. 9" },
        { -1, "Unbekannt Nr. -1" },
        { 255, "Unbekannt Nr. 255" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(datapoints::GetMotorManufacturerName(c.number), c.name) << c.number;
}

// The low counter runs 01 to 0E and then wraps to 00, and the high counter runs 10 to 20 and then
// back to 10; each call advances only its own counter.
TEST_F(SmallTables, SequenceCountersWrapAround)
{
    datapoints::ResetSequenceCounters();
    QStringList low;
    for (int i = 0; i < 16; ++i)
        low << datapoints::NextSequenceLow();
    EXPECT_EQ(low.join(' '), "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 00 01");

    QStringList high;
    for (int i = 0; i < 18; ++i)
        high << datapoints::NextSequenceHigh();
    EXPECT_EQ(high.join(' '), "10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F 20 10");

    // The counters are independent of each other and start over after a reset.
    EXPECT_EQ(datapoints::NextSequenceLow(), "02");
    datapoints::ResetSequenceCounters();
    EXPECT_EQ(datapoints::NextSequenceLow(), "01");
    EXPECT_EQ(datapoints::NextSequenceHigh(), "10");
}

// MapIndexToBit and MapBitToIndex pair indexes 0 to 2 with bits 1, 2 and 4, and give 7 or -1 for
// other input. MapCodeToBit maps codes 1, 2 and 3 to 1, 2 and 4, else 7, and LimitWeekday passes 0
// to 6 and turns anything else into 15.
TEST_F(SmallTables, BitCodes)
{
    const struct
    {
        qint32 in;
        qint32 indexToBit;
        qint32 bitToIndex;
        qint16 codeToBit;
        qint32 weekday;
    } cases[] = {
        { -1, 7, -1, 7, 15 },
        { 0, 1, -1, 7, 0 },
        { 1, 2, 0, 1, 1 },
        { 2, 4, 1, 2, 2 },
        { 3, 7, -1, 4, 3 },
        { 4, 7, 2, 7, 4 },
        { 6, 7, -1, 7, 6 },
        { 7, 7, -1, 7, 15 },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(datapoints::MapIndexToBit(c.in), c.indexToBit) << c.in;
        EXPECT_EQ(datapoints::MapBitToIndex(c.in), c.bitToIndex) << c.in;
        EXPECT_EQ(datapoints::MapCodeToBit(qint16(c.in)), c.codeToBit) << c.in;
        EXPECT_EQ(datapoints::LimitWeekday(c.in), c.weekday) << c.in;
    }
}

// kEnglish gives the 12-hour form "h:mm AMPM", while German, UK English and the C locale give
// "HH:mm".
TEST(SmallTablesLocale, TimeFormatWithoutSeconds)
{
    const struct
    {
        QLocale locale;
        QString format;
    } cases[] = {
        { kGerman, "HH:mm" },
        { kEnglish, "h:mm AMPM" },
        { QLocale(QLocale::English, QLocale::UnitedKingdom), "HH:mm" },
        { QLocale::c(), "HH:mm" },
    };
    for (const auto &c : cases) {
        const LocaleScope scope(c.locale);
        EXPECT_EQ(datapoints::GetLocaleTimeFormat(), c.format) << c.locale.name().toStdString();
    }
}

} // namespace
