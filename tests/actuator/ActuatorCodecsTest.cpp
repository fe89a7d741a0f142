/*
 * Checks the actuator field codecs, which turn typed text into integer steps, steps into device
 * hex, and device hex back into shown text, for six field kinds. Most tests fix an English locale
 * with LocaleScope so that '.' is the decimal separator, and the German test shows the separator
 * follows the locale. ShownValue remembers the hex last read so that an unedited text is written
 * back exactly as read. Further tests cover splitting the send-on-delta pair, the timing mode
 * byte, the timing presets and the texts shown for the SMI settings.
 */
#include "actuator/ActuatorCodecs.h"

#include "support/LocaleScope.h"

#include <gtest/gtest.h>

using actuator::ActuatorField;

namespace {

// The invalid text passed to every codec call. Only this exact spelling maps to a field's invalid
// step: "invalid" in lower case is refused for Time.
const QString kInvalid = QStringLiteral("Invalid");

// US English, so the '.' decimals in the cases parse as written.
QLocale English()
{
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

// Gives failure messages a readable field name; "?" is reached only for a value outside the listed
// enumerators.
const char *FieldName(ActuatorField field)
{
    switch (field) {
    case ActuatorField::Time:
        return "Time";
    case ActuatorField::ShortPulses:
        return "ShortPulses";
    case ActuatorField::Angle:
        return "Angle";
    case ActuatorField::Pulses:
        return "Pulses";
    case ActuatorField::DeltaLength:
        return "DeltaLength";
    case ActuatorField::DeltaAngle:
        return "DeltaAngle";
    }
    return "?";
}

// Marks an entry that TextToStep refused (an empty optional), so results compare as plain
// integers; every expected step in the cases lies between -17999 and 65535.
constexpr qint32 kRefused = INT_MIN;

// Converts the UTF-8 case text and collapses a refusal to kRefused.
qint32 Step(ActuatorField field, const char *text)
{
    return actuator::TextToStep(field, QString::fromUtf8(text), kInvalid).value_or(kRefused);
}

QString Text(const std::optional<QString> &text)
{
    return text ? *text : QStringLiteral("<none>");
}

} // namespace

// Typed entries: the bounds shown, then the nearest step with halves to the even neighbour.
// A time above 38.1 s, a negative or non-numeric entry is refused, never the invalid code.
TEST(ActuatorCodecs, TypedEntries)
{
    const LocaleScope english(English());
    // Time steps are 0.15 s: 0.3 gives 2, 2.4 gives 16, 38.1 gives 254, and 255 is the invalid
    // code. Halves go to the even step: 0.075 is 0.5 steps and gives 0, 0.375 is 2.5 and gives 2.
    // Angle units are 0.02 degrees: 360 gives 18000, 80.02 gives 4001, 0.01 is half a unit and
    // gives 0, and 18001 is the invalid step.
    const struct
    {
        ActuatorField field;
        const char *text;
        qint32 step;
    } cases[] = {
        { ActuatorField::Time, "0", 0 },
        { ActuatorField::Time, "0.3", 2 },
        { ActuatorField::Time, "2.4", 16 },
        { ActuatorField::Time, "0.45", 3 },
        { ActuatorField::Time, "0.07", 0 },
        { ActuatorField::Time, "0.08", 1 },
        { ActuatorField::Time, "0.075", 0 }, // 0.5 steps
        { ActuatorField::Time, "0.225", 2 }, // 1.5 steps
        { ActuatorField::Time, "0.375", 2 }, // 2.5 steps
        { ActuatorField::Time, "38.1", 254 },
        { ActuatorField::Time, "38.175", kRefused },
        { ActuatorField::Time, "38.2", kRefused },
        { ActuatorField::Time, "38.325", kRefused },
        { ActuatorField::Time, "40", kRefused },
        { ActuatorField::Time, "-0.1", kRefused },
        { ActuatorField::Time, "Invalid", 255 },
        { ActuatorField::Time, "invalid", kRefused },
        { ActuatorField::Time, "abc", kRefused },
        { ActuatorField::Time, "", kRefused },
        { ActuatorField::Time, "inf", kRefused },
        { ActuatorField::Time, "1e400", kRefused },
        { ActuatorField::ShortPulses, "10", 10 },
        { ActuatorField::ShortPulses, "255", 255 },
        { ActuatorField::ShortPulses, "256", kRefused },
        { ActuatorField::ShortPulses, "2.5", 2 },
        { ActuatorField::ShortPulses, "Invalid", kRefused },
        { ActuatorField::Angle, "360", 18000 },
        { ActuatorField::Angle, "360.01", kRefused },
        { ActuatorField::Angle, "-359.98", -17999 },
        { ActuatorField::Angle, "-360", kRefused },
        { ActuatorField::Angle, "80.02", 4001 },
        { ActuatorField::Angle, "0.01", 0 }, // 0.5 units
        { ActuatorField::Angle, "0.03", 2 }, // 1.5 units
        { ActuatorField::Angle, "Invalid", 18001 },
        { ActuatorField::Angle, "18001", kRefused },
        { ActuatorField::Pulses, "65535", 65535 },
        { ActuatorField::Pulses, "65536", kRefused },
        { ActuatorField::Pulses, "-1", kRefused },
        { ActuatorField::Pulses, "12.5", 12 },
        { ActuatorField::Pulses, "13.5", 14 },
        { ActuatorField::DeltaLength, "100", 100 },
        { ActuatorField::DeltaLength, "101", kRefused },
        { ActuatorField::DeltaLength, "Invalid", -1 },
        { ActuatorField::DeltaLength, "-1", kRefused },
        { ActuatorField::DeltaAngle, "126", 126 },
        { ActuatorField::DeltaAngle, "127", kRefused },
    };
    // Streams the field and text into each failure, so one broken case is identified among the
    // whole table.
    for (const auto &c : cases)
        EXPECT_EQ(Step(c.field, c.text), c.step) << FieldName(c.field) << " " << c.text;
}

TEST(ActuatorCodecs, TypedEntriesFollowTheLocale)
{
    // German uses a comma: "0,6" parses to 4 steps (4 × 0.15 s), and StepToText writes the comma
    // back.
    const LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(Step(ActuatorField::Time, "0,6"), 4);
    EXPECT_EQ(Step(ActuatorField::Time, "38,1"), 254);
    EXPECT_EQ(Step(ActuatorField::Angle, "-359,98"), -17999);
    EXPECT_EQ(actuator::StepToText(ActuatorField::Time, 4, kInvalid), "0,6");
    EXPECT_EQ(actuator::StepToText(ActuatorField::Angle, 4501, kInvalid), "90,02");
}

// Device values: in range as seconds, degrees or counts, the invalid code as the invalid text,
// anything else as it is.
TEST(ActuatorCodecs, DeviceValues)
{
    const LocaleScope english(English());
    // Hex is read in either case ("fe" shows 38.1); a non-hex digit or the wrong digit count
    // ("0G", "002", "7FF") gives no text. Angles are signed 16-bit: B9B1 is -17999 units, shown
    // -359.98, while counts outside ±18000 such as 4651 (18001) or 8000 are shown as raw numbers.
    const struct
    {
        ActuatorField field;
        const char *hex;
        const char *text;
    } cases[] = {
        { ActuatorField::Time, "00", "0" },
        { ActuatorField::Time, "02", "0.3" },
        { ActuatorField::Time, "04", "0.6" },
        { ActuatorField::Time, "10", "2.4" },
        { ActuatorField::Time, "fe", "38.1" },
        { ActuatorField::Time, "FF", "Invalid" },
        { ActuatorField::Time, "0G", "<none>" },
        { ActuatorField::Time, "002", "<none>" },
        { ActuatorField::ShortPulses, "FF", "255" },
        { ActuatorField::Angle, "0FA1", "80.02" },
        { ActuatorField::Angle, "1195", "90.02" },
        { ActuatorField::Angle, "4650", "360" },
        { ActuatorField::Angle, "B9B1", "-359.98" },
        { ActuatorField::Angle, "7FFF", "Invalid" },
        { ActuatorField::Angle, "4651", "18001" },
        { ActuatorField::Angle, "B9B0", "-18000" },
        { ActuatorField::Angle, "8000", "-32768" },
        { ActuatorField::Angle, "7FF", "<none>" },
        { ActuatorField::Pulses, "FFFF", "65535" },
        { ActuatorField::DeltaLength, "32", "50" },
        { ActuatorField::DeltaLength, "FF", "Invalid" },
        { ActuatorField::DeltaLength, "65", "101" },
        { ActuatorField::DeltaAngle, "7E", "126" },
        { ActuatorField::DeltaAngle, "7F", "127" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(Text(actuator::HexToText(c.field, c.hex, kInvalid)), c.text)
            << FieldName(c.field) << " " << c.hex;
}

// Steps to the device: in range and the invalid step only.
TEST(ActuatorCodecs, StepsToDevice)
{
    // Output is upper case, two digits for byte fields and four for Angle and Pulses, as the cases
    // show. A step outside the range gives an empty string, and each invalid step maps to its
    // device code: Time 255 to FF, Angle 18001 to 7FFF, DeltaLength -1 to FF.
    const struct
    {
        ActuatorField field;
        qint32 step;
        const char *hex;
    } cases[] = {
        { ActuatorField::Time, 2, "02" },
        { ActuatorField::Time, 254, "FE" },
        { ActuatorField::Time, 255, "FF" },
        { ActuatorField::Time, 256, "" },
        { ActuatorField::Time, -1, "" },
        { ActuatorField::ShortPulses, 10, "0A" },
        { ActuatorField::Angle, -17999, "B9B1" },
        { ActuatorField::Angle, 18000, "4650" },
        { ActuatorField::Angle, 18001, "7FFF" },
        { ActuatorField::Angle, 18002, "" },
        { ActuatorField::Angle, -18000, "" },
        { ActuatorField::Pulses, 65535, "FFFF" },
        { ActuatorField::Pulses, -1, "" },
        { ActuatorField::DeltaLength, -1, "FF" },
        { ActuatorField::DeltaLength, 100, "64" },
        { ActuatorField::DeltaLength, 101, "" },
        { ActuatorField::DeltaAngle, 126, "7E" },
        { ActuatorField::DeltaAngle, -2, "" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(actuator::StepToHex(c.field, c.step), c.hex)
            << FieldName(c.field) << " " << c.step;
}

// Every step a control shows converts back to itself, so typed texts and arrow steps meet.
TEST(ActuatorCodecs, EveryShownStepReadsBack)
{
    const LocaleScope english(English());
    for (ActuatorField field :
        { ActuatorField::Time, ActuatorField::ShortPulses, ActuatorField::Angle,
            ActuatorField::Pulses, ActuatorField::DeltaLength, ActuatorField::DeltaAngle }) {
        // RangeOf supplies low and high bounds and an optional invalid step; every step in between
        // is converted both ways.
        const actuator::FieldRange range = actuator::RangeOf(field);
        // Caps text round-trip failures at five per field so one broken conversion does not flood
        // the output; the hex check below has no cap.
        int failures = 0;
        for (qint32 step = range.low; step <= range.high && failures < 5; ++step) {
            const QString text = actuator::StepToText(field, step, kInvalid);
            if (actuator::TextToStep(field, text, kInvalid) != step) {
                ADD_FAILURE() << FieldName(field) << " " << step << " " << text.toStdString();
                ++failures;
            }
            const QString hex = actuator::StepToHex(field, step);
            EXPECT_EQ(actuator::HexToStep(field, hex), step) << FieldName(field) << " " << step;
        }
        // The invalid step lies outside low..high for some fields, so it is checked separately
        // against kInvalid in both directions.
        if (range.invalidStep) {
            EXPECT_EQ(actuator::StepToText(field, *range.invalidStep, kInvalid), kInvalid);
            EXPECT_EQ(actuator::TextToStep(field, kInvalid, kInvalid), range.invalidStep);
        }
    }
}

// A value is written back as read until its text is edited, an out-of-range one included.
TEST(ActuatorCodecs, ShownValueWritesBackUnlessEdited)
{
    const LocaleScope english(English());
    const struct
    {
        ActuatorField field;
        const char *read;
        const char *shown;
        const char *typed; // an edit and what it writes ("<none>": refused)
        const char *written;
    } cases[] = {
        { ActuatorField::Angle, "8000", "-32768", "10", "01F4" },
        { ActuatorField::Angle, "4651", "18001", "400", "<none>" },
        { ActuatorField::Angle, "7FFF", "Invalid", "-359.98", "B9B1" },
        { ActuatorField::Time, "FF", "Invalid", "38.2", "<none>" },
        { ActuatorField::Time, "fe", "38.1", "Invalid", "FF" },
        { ActuatorField::DeltaLength, "C8", "200", "100", "64" },
        { ActuatorField::DeltaAngle, "ff", "Invalid", "126", "7E" },
        { ActuatorField::Pulses, "FFFF", "65535", "0", "0000" },
    };
    for (const auto &c : cases) {
        // Nothing read yet, so Hex converts the typed text on its own: Angle "10" is 500 units,
        // hex 01F4.
        actuator::ShownValue value(c.field);
        EXPECT_EQ(Text(value.Hex(c.typed, kInvalid)), c.written) << "nothing read yet";
        // Show stores the read hex and returns its text; the assertion stops the case if the shown
        // text differs, since later checks type that text.
        ASSERT_EQ(Text(value.Show(c.read, kInvalid)), c.shown) << c.read;
        // The unedited text returns the read hex upper-cased, even one such as 8000 (-32768) that
        // typing -32768 would have refused.
        EXPECT_EQ(Text(value.Hex(c.shown, kInvalid)), QString::fromLatin1(c.read).toUpper())
            << c.read;
        EXPECT_EQ(Text(value.Hex(c.typed, kInvalid)), c.written) << c.read << " " << c.typed;
        // A text that is no device value keeps what was read.
        EXPECT_FALSE(value.Show("xyz", kInvalid));
        EXPECT_EQ(Text(value.Hex(c.shown, kInvalid)), QString::fromLatin1(c.read).toUpper());
    }
}

TEST(ActuatorCodecs, SendOnDeltaHalves)
{
    const LocaleScope english(English());
    // Splits four hex digits into two bytes: "32" is DeltaLength 50 and "ff" is the invalid
    // DeltaAngle. Three or five digits, a space or an empty string are refused.
    const auto halves = actuator::SplitSendOnDelta("32ff");
    ASSERT_TRUE(halves);
    actuator::ShownValue length(ActuatorField::DeltaLength);
    actuator::ShownValue angle(ActuatorField::DeltaAngle);
    EXPECT_EQ(Text(length.Show(halves->first, kInvalid)), "50");
    EXPECT_EQ(Text(angle.Show(halves->second, kInvalid)), "Invalid");
    EXPECT_EQ(*length.Hex("50", kInvalid) + *angle.Hex("Invalid", kInvalid), "32FF");
    EXPECT_EQ(*length.Hex("51", kInvalid) + *angle.Hex("Invalid", kInvalid), "33FF");
    for (const char *bad : { "32F", "32FFF", "3 FF", "" })
        EXPECT_FALSE(actuator::SplitSendOnDelta(bad)) << bad;
}

TEST(ActuatorCodecs, TimingModeAndPresets)
{
    const LocaleScope english(English());
    // Any nonzero byte reads as the American mode ("01" and "02" alike), and it is always written
    // back as "01".
    EXPECT_FALSE(actuator::AmericanModeFromHex("00"));
    EXPECT_TRUE(actuator::AmericanModeFromHex("01"));
    EXPECT_TRUE(actuator::AmericanModeFromHex("02"));
    EXPECT_EQ(actuator::AmericanModeToHex(true), "01");
    EXPECT_EQ(actuator::AmericanModeToHex(false), "00");

    using P = actuator::TimingPresets;
    // Each preset step must show as its text, parse back to itself and encode to its byte: kDelay
    // is 2 steps, i.e. 0.3 s and hex 02.
    const struct
    {
        qint32 step;
        const char *text;
        const char *hex;
    } presets[]
        = { { P::kDelay, "0.3", "02" }, { P::kHold, "2.4", "10" }, { P::kBreak, "0.45", "03" } };
    for (const auto &p : presets) {
        EXPECT_EQ(actuator::StepToText(ActuatorField::Time, p.step, kInvalid), p.text);
        EXPECT_EQ(Step(ActuatorField::Time, p.text), p.step);
        EXPECT_EQ(actuator::StepToHex(ActuatorField::Time, p.step), p.hex);
    }
    EXPECT_EQ(actuator::StepToHex(ActuatorField::ShortPulses, P::kShortPulses), "0A");
    EXPECT_EQ(actuator::AmericanModeToHex(P::kAmerican), "01");
}

TEST(ActuatorCodecs, SmiSettingsTexts)
{
    const struct
    {
        const char *hex;
        const char *read;
        const char *write;
    } lineMaps[] = { { "73", "1,2,3", "1,2" }, { "8F", "8", "F" }, { "00", "", "" },
        { "15", "1", "1,3" }, { "26", "2", "2,3" }, { "a4", "A", "3" } };
    for (const auto &c : lineMaps) {
        const auto texts = actuator::LineMapTexts(c.hex);
        ASSERT_TRUE(texts) << c.hex;
        EXPECT_EQ(texts->first, c.read) << c.hex;
        EXPECT_EQ(texts->second, c.write) << c.hex;
    }
    EXPECT_FALSE(actuator::LineMapTexts("7"));

    // Hex FF gives an empty text; any other byte is shown in decimal (0C gives 12); a single digit
    // gives nothing.
    EXPECT_EQ(Text(actuator::ReferenceMotorText("FF")), "");
    EXPECT_EQ(Text(actuator::ReferenceMotorText("0C")), "12");
    EXPECT_EQ(Text(actuator::ReferenceMotorText("0d")), "13");
    EXPECT_EQ(Text(actuator::ReferenceMotorText("C")), "<none>");

    // Lists the set bits of a 16-bit mask, with bit 0 as slot 0: 8001 gives 0,15 and 0006 gives
    // 1,2; two digits give nothing.
    EXPECT_EQ(Text(actuator::MotorMaskSlots("1FFE")), "1,2,3,4,5,6,7,8,9,10,11,12");
    EXPECT_EQ(Text(actuator::MotorMaskSlots("8001")), "0,15");
    EXPECT_EQ(Text(actuator::MotorMaskSlots("0006")), "1,2");
    EXPECT_EQ(Text(actuator::MotorMaskSlots("0000")), "");
    EXPECT_EQ(Text(actuator::MotorMaskSlots("06")), "<none>");

    // Objects 14 to 19 map to channels 0 to 5; the neighbours 13 and 20 give -1.
    EXPECT_EQ(actuator::ActuatorChannel(14), 0);
    EXPECT_EQ(actuator::ActuatorChannel(19), 5);
    EXPECT_EQ(actuator::ActuatorChannel(13), -1);
    EXPECT_EQ(actuator::ActuatorChannel(20), -1);
}
