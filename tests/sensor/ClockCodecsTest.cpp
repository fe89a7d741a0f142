/*
 * Tests the hex codecs for the device clock, the daylight-saving rule and key-function rows. Each
 * codec decodes a fixed-length hex string, exposes fields through range-checked setters and
 * encodes back. A refused setter returns false and leaves the value as it was. Fields that were
 * not edited must be written back byte for byte. A rule whose dates do not fit its type encodes as
 * an empty string, and Fault names the side and field to blame. Key-function texts depend on the
 * default locale, so those tests pin it to US English.
 */
#include "sensor/ClockCodecs.h"

#include "sensor/KeyFunctionCodec.h"

#include <QLocale>
#include <gtest/gtest.h>

using sensor::DaylightSavingRule;
using sensor::KeyFunctionRow;
using sensor::RuleEdge;
using sensor::TimestampRecord;

namespace {

// The text the row codec shows for, and accepts as, a missing value.
const QString kInvalid = QStringLiteral("Invalid");
// The factory rule. Its first eight digits hold the shift in seconds, 0x0E10 = 3600, which is 60
// minutes.
const QString kPreset = QStringLiteral("00000E10020200003A00020000AA00");

struct LocaleScope
{
    // m_previous is built from the default locale before this body runs, so the destructor
    // restores whatever was current on entry.
    explicit LocaleScope(const QLocale &locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_previous); }
    QLocale m_previous;
};

sensor::DaylightSavingRule Rule(const char *hex)
{
    // On a refused text the failure is recorded, but a default rule is returned so the test runs
    // on.
    const std::optional<sensor::DaylightSavingRule> rule = sensor::DaylightSavingRule::Decode(hex);
    EXPECT_TRUE(rule) << hex;
    return rule.value_or(sensor::DaylightSavingRule());
}

} // namespace

TEST(TimestampRecord, DecodesDeviceClock)
{
    const std::optional<sensor::TimestampRecord> t
        = sensor::TimestampRecord::Decode("07DA031C020000");
    // 0x07DA is 2010, 0x03 March and 0x1C the 28th, then hour, minute and second in one byte each.
    ASSERT_TRUE(t);
    EXPECT_EQ(t->date, QDate(2010, 3, 28));
    EXPECT_EQ(t->time, QTime(2, 0, 0));
    EXPECT_FALSE(t->notSet);
    // A space inside the text is refused, while lower-case digits are accepted.
    EXPECT_EQ(sensor::TimestampRecord::Decode("0833 0c1f173b3b").has_value(), false);
    EXPECT_EQ(sensor::TimestampRecord::Decode("08330c1f173b3b")->date, QDate(2099, 12, 31));

    const std::optional<sensor::TimestampRecord> unset
        = sensor::TimestampRecord::Decode("00000000000000");
    ASSERT_TRUE(unset);
    // All seven bytes zero means the device clock was never set, which is kept apart from a real
    // date.
    EXPECT_TRUE(unset->notSet);

    // Wrong length, no hex, or no real date or time: nothing to show.
    for (const char *bad : { "07DA031C0200", "07DA031C02000000", "07DA031C02000G", "07DA0D01000000",
             "07DA021E000000", "07DA031C180000", "07DA031C003C00", "" })
        EXPECT_FALSE(sensor::TimestampRecord::Decode(bad)) << bad;
}

TEST(TimestampRecord, EncodesOnlyRealDatesAndTimes)
{
    EXPECT_EQ(
        sensor::TimestampRecord::Encode(QDate(2010, 3, 28), QTime(2, 0, 0)), "07DA031C020000");
    // The output uses upper-case digits, four for the year and two for each other part.
    EXPECT_EQ(sensor::TimestampRecord::Encode(QDate(1997, 1, 1), QTime(0, 0, 0)), "07CD0101000000");
    EXPECT_EQ(
        sensor::TimestampRecord::Encode(QDate(2099, 12, 31), QTime(23, 59, 59)), "08330C1F173B3B");
    // A value that does not convert is not written, never a fixed fallback date.
    EXPECT_EQ(sensor::TimestampRecord::Encode(QDate(), QTime(2, 0, 0)), "");
    EXPECT_EQ(sensor::TimestampRecord::Encode(QDate(2010, 3, 28), QTime()), "");
}

TEST(DaylightSavingRule, FactoryPresetRoundTrips)
{
    const sensor::DaylightSavingRule rule = sensor::DaylightSavingRule::FactoryPreset();
    EXPECT_EQ(rule.Encode(), kPreset);
    EXPECT_EQ(rule.shiftMinutes(), 60);
    EXPECT_EQ(rule.type(), sensor::DaylightSavingRule::kMonthWeekDay);
    for (const auto &[edge, month] :
        { std::pair { sensor::RuleEdge::Begin, 3 }, { sensor::RuleEdge::End, 10 } }) {
        EXPECT_EQ(rule.month(edge), month);
        EXPECT_EQ(rule.week(edge), sensor::DaylightSavingRule::kLastWeek);
        EXPECT_EQ(rule.weekday(edge), 0); // Sunday
        EXPECT_EQ(rule.time(edge), QTime(2, 0, 0));
    }
    EXPECT_EQ(Rule("00000e10020200003a00020000aa00").Encode(), kPreset);
}

TEST(DaylightSavingRule, RefusesTextsOfAnotherLength)
{
    for (const char *bad : { "00000E10020200003A00020000AA", "00000E10020200003A00020000AA0000",
             "00000E10020200003A00020000AA0G", "" })
        EXPECT_FALSE(sensor::DaylightSavingRule::Decode(bad)) << bad;
}

// Minutes are rounded from seconds with halves going to the even minute: 90 s gives 2, 30 s gives
// 0 and 150 s gives 2.
TEST(DaylightSavingRule, ShiftInSecondsKeptUnlessMinutesEdited)
{
    const struct
    {
        const char *hex;
        int minutes;
    } shown[] = { { "0000005A", 2 }, { "0000001E", 0 }, { "00000096", 2 }, { "00000E10", 60 } };
    for (const auto &c : shown) {
        sensor::DaylightSavingRule rule
            = Rule((QByteArray(c.hex) + "020200003A00020000AA00").constData());
        EXPECT_EQ(rule.shiftMinutes(), c.minutes) << c.hex;
        // The page hands back what it shows: the seconds stay as read.
        EXPECT_TRUE(rule.setShiftMinutes(c.minutes));
        EXPECT_EQ(rule.Encode().left(8), c.hex);
    }
    sensor::DaylightSavingRule rule = Rule("0000005A020200003A00020000AA00");
    EXPECT_TRUE(rule.setShiftMinutes(45));
    // 45 × 60 = 2700 = 0x0A8C.
    EXPECT_EQ(rule.Encode().left(8), "00000A8C"); // 2700 seconds
    // 6001 and -1 are refused, and the 2700 seconds set before remain.
    EXPECT_FALSE(rule.setShiftMinutes(6001));
    EXPECT_FALSE(rule.setShiftMinutes(-1));
    EXPECT_EQ(rule.shiftSeconds(), 2700);
}

TEST(DaylightSavingRule, DayNumbers)
{
    // Type byte 00 selects day numbers; 0x5A is day 90 and 0xF0 is day 240, each after its own
    // time bytes.
    sensor::DaylightSavingRule rule = Rule("00000E1000020000005A03000000F0");
    EXPECT_EQ(rule.type(), sensor::DaylightSavingRule::kDayNumbers);
    EXPECT_EQ(rule.dayNumber(sensor::RuleEdge::Begin), 90);
    EXPECT_EQ(rule.dayNumber(sensor::RuleEdge::End), 240);
    EXPECT_EQ(rule.Encode(), "00000E1000020000005A03000000F0");
    EXPECT_TRUE(rule.setDayNumber(sensor::RuleEdge::End, 366)); // leap years have a day 366
    // 366 = 0x016E fills the end's date word.
    EXPECT_EQ(rule.Encode(), "00000E1000020000005A030000016E");
    EXPECT_FALSE(rule.setDayNumber(sensor::RuleEdge::End, 367));
    EXPECT_FALSE(rule.setDayNumber(sensor::RuleEdge::End, 0));
    EXPECT_EQ(rule.dayNumber(sensor::RuleEdge::End), 366);
}

TEST(DaylightSavingRule, MonthWeekAndWeekday)
{
    sensor::DaylightSavingRule rule = sensor::DaylightSavingRule::FactoryPreset();
    EXPECT_TRUE(rule.setMonth(sensor::RuleEdge::End, 12));
    EXPECT_TRUE(rule.setWeek(sensor::RuleEdge::End, 4));
    EXPECT_TRUE(rule.setWeekday(sensor::RuleEdge::End, 6));
    EXPECT_TRUE(rule.setTime(sensor::RuleEdge::End, QTime(3, 30, 15)));
    // The end's time bytes become 03 1E 0F for 03:30:15, followed by the end's new date word.
    EXPECT_EQ(rule.Encode(), "00000E10020200003A00031E0FC806");
    EXPECT_FALSE(rule.setMonth(sensor::RuleEdge::End, 13));
    EXPECT_FALSE(rule.setWeek(sensor::RuleEdge::End, 6));
    EXPECT_FALSE(rule.setWeek(sensor::RuleEdge::End, 0));
    EXPECT_FALSE(rule.setWeekday(sensor::RuleEdge::End, 7));
    EXPECT_FALSE(rule.setTime(sensor::RuleEdge::End, QTime()));
    // None of the refused values reached the encoding.
    EXPECT_EQ(rule.Encode(), "00000E10020200003A00031E0FC806");
}

TEST(DaylightSavingRule, UnknownTypeWrittenBackUnlessEdited)
{
    // Type byte 07 is unknown, so the whole text is kept and written back unchanged.
    sensor::DaylightSavingRule rule = Rule("0000003C07FF00003A1102000012AB");
    EXPECT_FALSE(rule.isKnownType());
    EXPECT_EQ(rule.Encode(), "0000003C07FF00003A1102000012AB");
    EXPECT_TRUE(rule.setShiftMinutes(30));
    // Only the shift is rewritten: 30 minutes is 1800 = 0x0708 seconds.
    EXPECT_EQ(rule.Encode(), "0000070807FF00003A1102000012AB");
    // An unknown type can be read but not chosen.
    EXPECT_FALSE(rule.setType(7));
}

TEST(DaylightSavingRule, SwitchedTypeNeedsDatesOfThatType)
{
    sensor::DaylightSavingRule rule = sensor::DaylightSavingRule::FactoryPreset();
    EXPECT_TRUE(
        rule.setType(sensor::DaylightSavingRule::kMonthWeekDay)); // no switch: nothing changes
    EXPECT_EQ(rule.Encode(), kPreset);
    EXPECT_TRUE(rule.setType(sensor::DaylightSavingRule::kDayNumbers));
    // 3A00 is no day of the year: nothing is written until both days are entered.
    EXPECT_EQ(rule.Encode(), "");
    EXPECT_TRUE(rule.setDayNumber(sensor::RuleEdge::Begin, 88));
    EXPECT_EQ(rule.Encode(), "");
    EXPECT_TRUE(rule.setDayNumber(sensor::RuleEdge::End, 300));
    // 88 = 0x58 and 300 = 0x012C replace the two date words once both are valid.
    EXPECT_EQ(rule.Encode(), "00000E10000200000058020000012C");
}

// A rule that Encode refuses names the first date field at fault, on its side.
TEST(DaylightSavingRule, FaultNamesTheFieldThatKeepsTheRuleFromBeingWritten)
{
    using sensor::DateField;
    const struct
    {
        const char *hex; // the end's date word as read; the begin's is 3A00, March's last Sunday
        std::optional<DateField> fault;
    } cases[] = {
        { "00000E10020200003A00020000AA00", std::nullopt },
        { "00000E10020200003A000200000A00", DateField::Month },
        { "00000E10020200003A00020000A000", DateField::Week },
        { "00000E10020200003A00020000A300", DateField::Week }, // an odd week digit
        { "00000E10020200003A00020000AA07", DateField::Weekday },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hex);
        sensor::DaylightSavingRule rule = Rule(c.hex);
        ASSERT_TRUE(rule.setTime(RuleEdge::End, QTime(3, 0, 0)));
        // Only a changed time on the end side leaves its date word unchecked, so the bad word goes
        // back as read.
        EXPECT_FALSE(rule.Fault()); // a side the user did not change is written as read
        // The begin is taken as it is: a date change there checks only the begin.
        ASSERT_TRUE(rule.setMonth(RuleEdge::Begin, 4));
        EXPECT_FALSE(rule.Fault());
        // Switching the type and back makes both sides count.
        ASSERT_TRUE(rule.setType(sensor::DaylightSavingRule::kDayNumbers));
        ASSERT_TRUE(rule.setType(sensor::DaylightSavingRule::kMonthWeekDay));
        const auto fault = rule.Fault();
        EXPECT_EQ(fault.has_value(), c.fault.has_value());
        if (fault && c.fault) {
            EXPECT_EQ(fault->edge, RuleEdge::End);
            EXPECT_EQ(fault->field, *c.fault);
        }
        // Encode refuses exactly the rules that Fault blames.
        EXPECT_EQ(rule.Encode().isEmpty(), c.fault.has_value());
    }
    // The end's day number is 0. After the begin is edited only the begin is checked, until a type
    // switch and back brings the end in.
    sensor::DaylightSavingRule days = Rule("00000E1000020000005A0200000000");
    ASSERT_TRUE(days.setDayNumber(RuleEdge::Begin, 91));
    EXPECT_FALSE(days.Fault());
    ASSERT_TRUE(days.setType(sensor::DaylightSavingRule::kMonthWeekDay));
    ASSERT_TRUE(days.setType(sensor::DaylightSavingRule::kDayNumbers));
    ASSERT_TRUE(days.Fault());
    EXPECT_EQ(days.Fault()->edge, RuleEdge::End);
    EXPECT_EQ(days.Fault()->field, DateField::DayNumber);
}

TEST(KeyFunctionRow, ShowsDeviceValues)
{
    // US English fixes "." as the decimal point for texts such as "2.5".
    const LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
    const struct
    {
        const char *hex;
        int function;
        const char *setting;
        const char *rotation;
    } cases[] = {
        { "03640032", 3, "50", "1" },
        { "FFFF7FFF", sensor::KeyFunctionRow::kSetNulIndex, "Invalid", "Invalid" },
        { "FE000000", sensor::KeyFunctionRow::kInvalidIndex, "0", "0" },
        { "06000000", sensor::KeyFunctionRow::kInvalidIndex, "0", "0" },
        { "0005E700", 0, "2", "-128" }, // 2.5 % shows 2; -128 degrees reads back as written
        { "00C9189C", 0, "Invalid", "126" }, // 100.5 % is beyond 100
        { "00C818CE", 0, "100", "Invalid" }, // 127 degrees
        { "00C8E6CE", 0, "100", "Invalid" }, // -129 degrees
        { "00C818B5", 0, "100", "Invalid" }, // 126.5 degrees lies beyond 126 before rounding
        { "00C8E6E7", 0, "100", "Invalid" }, // -128.5 degrees
        { "00C818B4", 0, "100", "Invalid" }, // 126.48 degrees: no rounding into the range
        { "00C8189B", 0, "100", "126" }, // 125.98 degrees
        { "00C8E701", 0, "100", "-128" }, // -127.98 degrees
    };
    for (const auto &c : cases) {
        const std::optional<sensor::KeyFunctionRow> row = sensor::KeyFunctionRow::Decode(c.hex);
        ASSERT_TRUE(row) << c.hex;
        EXPECT_EQ(row->functionIndex(), c.function) << c.hex;
        EXPECT_EQ(row->settingText(kInvalid), c.setting) << c.hex;
        EXPECT_EQ(row->rotationText(kInvalid), c.rotation) << c.hex;
        // Every row is encoded back to the exact text it was decoded from.
        EXPECT_EQ(row->Encode(), c.hex);
    }
    for (const char *bad : { "FFFF7FF", "FFFF7FFFF", "FFFF7FFG", "" })
        EXPECT_FALSE(sensor::KeyFunctionRow::Decode(bad)) << bad;
}

TEST(KeyFunctionRow, WritesEntries)
{
    const LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
    sensor::KeyFunctionRow row;
    // A fresh row holds the invalid markers: FFFF for function and setting, 7FFF for rotation.
    EXPECT_EQ(row.Encode(), "FFFF7FFF");
    EXPECT_TRUE(row.setFunctionIndex(2));
    EXPECT_TRUE(row.setSettingText("100", kInvalid));
    EXPECT_TRUE(row.setRotationText("-10", kInvalid));
    // Setting is stored in half percent (100 is 0xC8) and rotation -10 is -500 = 0xFE0C.
    EXPECT_EQ(row.Encode(), "02C8FE0C");

    const struct
    {
        const char *text;
        const char *hex; // "": refused, the row keeps 02C8FE0C
    } rotations[] = { { "-128", "02C8E700" }, { "126", "02C8189C" }, { "127", "02C87FFF" },
        { "Invalid", "02C87FFF" }, { "200", "" }, { "-129", "" }, { "99999", "" }, { "abc", "" },
        { "", "" } };
    for (const auto &c : rotations) {
        sensor::KeyFunctionRow r = row;
        EXPECT_EQ(r.setRotationText(c.text, kInvalid), *c.hex != 0) << c.text;
        EXPECT_EQ(r.Encode(), *c.hex ? c.hex : "02C8FE0C") << c.text;
        if (*c.hex) { // what is written reads back the same
            EXPECT_EQ(sensor::KeyFunctionRow::Decode(r.Encode())->rotationText(kInvalid),
                QString(c.text) == "127" ? kInvalid : c.text);
        }
    }
    const struct
    {
        const char *text;
        const char *hex;
    } settings[] = { { "0", "0200FE0C" }, { "Invalid", "02FFFE0C" }, { "-1", "02FFFE0C" },
        { "2.5", "0204FE0C" }, { "-5", "" }, { "150", "" }, { "101", "" }, { "x", "" } };
    for (const auto &c : settings) {
        sensor::KeyFunctionRow r = row;
        EXPECT_EQ(r.setSettingText(c.text, kInvalid), *c.hex != 0) << c.text;
        EXPECT_EQ(r.Encode(), *c.hex ? c.hex : "02C8FE0C") << c.text;
    }
    EXPECT_TRUE(row.setFunctionIndex(sensor::KeyFunctionRow::kInvalidIndex));
    EXPECT_EQ(row.Encode().left(2), "FE");
    EXPECT_TRUE(row.setFunctionIndex(sensor::KeyFunctionRow::kSetNulIndex));
    EXPECT_EQ(row.Encode().left(2), "FF");
    // Indices outside the function list are refused.
    EXPECT_FALSE(row.setFunctionIndex(8));
    EXPECT_FALSE(row.setFunctionIndex(-1));
    EXPECT_EQ(
        sensor::KeyFunctionRow::FunctionNames().size(), sensor::KeyFunctionRow::kSetNulIndex + 1);
}

TEST(KeyFunctionRow, WhatIsShownWritesBackAsRead)
{
    const LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
    // Odd half percent, a rotation between whole degrees, an unknown function code.
    sensor::KeyFunctionRow row = *sensor::KeyFunctionRow::Decode("10050033");
    EXPECT_TRUE(row.setFunctionIndex(row.functionIndex()));
    EXPECT_TRUE(row.setSettingText(row.settingText(kInvalid), kInvalid));
    EXPECT_TRUE(row.setRotationText(row.rotationText(kInvalid), kInvalid));
    // Handing back the shown texts keeps the stored bytes.
    EXPECT_EQ(row.Encode(), "10050033");
    EXPECT_TRUE(row.setSettingText("3", kInvalid));
    // A real edit writes its own value: 3 percent becomes 06.
    EXPECT_EQ(row.Encode(), "10060033");
}
