// The conversions of the input state and output state pages, without their widgets.
#include "controller/StatePageCodecs.h"

#include "core/BaseRes.h"
#include "datapoints/DeviceLayout.h"
#include "support/LocaleScope.h"

#include <gtest/gtest.h>

namespace {

class StatePageCodecs : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        core::LoadLanguage();
        core::gInvalidText() = core::GetResString(992);
    }
    // The expected number texts use a point as the decimal separator. They are written for the C
    // locale this member holds during each test.
    LocaleScope locale { QLocale::c() };
};

// This builds an input element field by field. Only ReceiveHeartbeat is fixed, so every case can
// check that Encode takes it from the read element.
controllerfile::InputStateElement In(quint8 selector, quint8 format, float v1, float v2, float v3,
    quint8 delay, quint8 fade, quint8 modeUnits)
{
    controllerfile::InputStateElement e;
    e.Selector = selector;
    e.ValueFormat = format;
    e.V1 = v1;
    e.V2 = v2;
    e.V3 = v3;
    e.Delay = delay;
    e.Fade = fade;
    e.ReceiveHeartbeat = 0xABCD; // the loader's time: every kind gives it back
    e.ModeUnits = modeUnits;
    return e;
}

// What the page's controls hold after showing the element: each spin edit at the position of
// its text, the options and pickers as decoded.
controller::instate::Controls AsShown(
    controllerfile::InputKind kind, const controller::instate::Shown &s)
{
    using namespace controller::instate;
    const auto pos
        = [&](const QString &text, int tag) { return TextToSpinValue(kind, text, tag, false); };
    Controls c;
    c.selector = pos(s.selector, TagSelector);
    c.length = pos(s.length, TagLength);
    c.index = pos(s.index, TagIndex);
    c.isSigned = s.isSigned;
    c.values
        = { pos(s.values[0], TagValue1), pos(s.values[1], TagValue2), pos(s.values[2], TagValue3) };
    c.times = s.times;
    c.choice = s.choice;
    c.windowZero = s.windowZero;
    c.delay = pos(s.delay, TagDelay);
    c.fade = pos(s.fade, TagFade);
    // Only unit 1 counts as minutes. Unit 0 and the -1 that Decode gives for other units both
    // leave the option on seconds.
    c.delayMinutes = s.delayUnit == 1;
    c.fadeMinutes = s.fadeUnit == 1;
    c.mode = pos(s.mode, TagMode);
    return c;
}

TEST_F(StatePageCodecs, EveryInputKindShowsItsFieldsAndWritesThemBack)
{
    const QString inv = core::gInvalidText();
    const float invalidValue = controller::instate::kValueInvalidSingle;
    struct Case
    {
        // For each case: the input kind as a number, the element read, the texts expected, and the
        // element Encode must produce from them.
        int kind;
        controllerfile::InputStateElement read;
        QStringList values; // the three value texts shown
        QString selector;
        controllerfile::InputStateElement written;
    } cases[] = {
        { 0, In(0x66, 0x52, 2.5f, -5, 1e8f, 10, 255, 0x24), { "2.5", "-5", "100000000" },
            core::GetResString(73), In(0x66, 0x52, 2, -5, 1e8f, 10, 255, 0x24) },
        // Unnamed selector, invalid format fields, invalid value, mode code 1: invalid texts,
        // written as FF, 7 and 15, the invalid value (never a valid number), high nibble F.
        { 0, In(0x34, 0xF7, invalidValue, 0, 0, 0, 0, 0x1B), { inv, "0", "0" }, inv,
            In(0xFF, 0xFF, invalidValue, 0, 0, 0, 0, 0xF0) },
        { 1, In(31, 0x40, 55, 65535, 0, 3, 4, 0x25), { "5.5", inv, "" }, "nviWindSpeed1",
            In(31, 0x40, 55, 65535, 0, 3, 4, 0x25) },
        { 2, In(37, 0x40, -200, 32767, 0, 0, 0, 0x00), { "-1", inv, "" }, "nviTerminalLoad1",
            In(37, 0x40, -200, 32767, 0, 0, 0, 0x00) },
        { 3, In(36, 0x40, 400, 1, 0, 0, 0, 0x00), { "2", "0.005", "" }, "nviTerminalLoad0",
            In(36, 0x40, 400, 1, 0, 0, 0, 0x00) },
        { 4, In(0x3E, 0, 3600, 7200, 100, 0, 0, 0x16), {}, core::GetResString(71),
            In(0x3E, 0, 3600, 7200, 100, 0, 0, 0x16) },
        { 5, In(32, 0x40, 261, 261, 0, 1, 2, 0x10), { "Learn", "5", "" }, "nviScene0",
            In(32, 0x40, 261, 261, 0, 1, 2, 0x10) },
        { 6, In(33, 0x40, 65535, 65535, 0, 0, 0, 0), { inv, inv, "" }, "nviScene1",
            In(33, 0x40, 65535, 65535, 0, 0, 0, 0) },
        { 7, In(34, 0x40, 2, 0, 0, 0, 0, 0), { "BYPASS", "", "" }, "nviOccup0",
            In(34, 0x40, 2, 0, 0, 0, 0, 0) },
        { 7, In(5, 0x40, 255, 0, 0, 0, 0, 0), { inv, "", "" }, inv,
            In(0xFF, 0x40, 255, 0, 0, 0, 0, 0) },
        { 8, In(28, 0x40, 500, 65535, 0, 0, 0, 0), { "1", inv, "" }, "nviLuxAstro0",
            In(28, 0x40, 500, 65535, 0, 0, 0, 0) },
        { 9, In(0x3E, 0, 0, 0, 86399, 0, 0, 0x50), {}, core::GetResString(71),
            In(0x3E, 0, 0, 0, 86399, 0, 0, 0x50) },
        { 10, In(0x64, 0x16, 255, 0, 0, 0, 0, 0x30), {}, core::GetResString(72),
            In(0x64, 0x16, 255, 0, 0, 0, 0, 0x30) },
        { 11, In(0x3E, 0, 0, 6, 7, 0, 0, 0x40),
            { core::GetResString(64), core::GetResString(70), inv }, core::GetResString(71),
            In(0x3E, 0, 0, 6, 7, 0, 0, 0x40) },
        { 12, In(0xFE, 0, 0, 0, 0, 0, 0, 0x21), {}, inv, In(0xFE, 0, 0, 0, 0, 0, 0, 0x21) },
        { 13, In(5, 0x40, 7, 0, 0, 9, 9, 0), {}, "nvoSwitch_2", In(5, 0x40, 65535, 1, 0, 9, 9, 0) },
        { 13, In(7, 0x40, 0, 0, 0, 0, 0, 0), {}, "nvoSwitch_4", In(7, 0x40, 0, 0, 0, 0, 0, 0) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        const controllerfile::InputKind kind = controllerfile::InputKind(c.kind);
        const controller::instate::Shown shown = controller::instate::Decode(kind, c.read, false);
        // The selector text of kind 12 is not compared. Only its written form is checked.
        if (c.kind != 12) {
            EXPECT_EQ(shown.selector, c.selector);
        }
        // Kinds with no value controls have an empty list, so no value text is compared for them.
        for (int i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(shown.values[i], c.values[i]) << i;
        // Encode gets the read element as its base, so fields without a control come from it. In
        // the first case, "2.5" is written as 2 because TextToSpinValue turns "2.5" into position
        // 2 for kind 0's TagValue1, as the typed table below also shows.
        const auto written = controller::instate::Encode(kind, AsShown(kind, shown), c.read);
        // A missing result ends the test here, before the hex is compared.
        ASSERT_TRUE(written);
        EXPECT_EQ(written->ToHex(), c.written.ToHex());
    }
}

TEST_F(StatePageCodecs, KindsWithoutALayoutAreNeverEncoded)
{
    // -1 and 255 are cast to InputKind as they are. Like 14 to 16, they give no element, whatever
    // the controls hold.
    for (int kind : { 14, 15, 16, 255, -1 })
        EXPECT_FALSE(controller::instate::Encode(
            controllerfile::InputKind(kind), {}, controllerfile::InputStateElement {}))
            << kind;
}

TEST_F(StatePageCodecs, UnitsModesAndTimesOfTheInputKinds)
{
    using namespace controller::instate;
    // Byte 18 0x24: mode 2 kept, delay in minutes, fade in seconds; units 2 and 3 show neither.
    const Shown s
        = Decode(controllerfile::InputKind::WindSpeed, In(30, 0x40, 0, 0, 0, 0, 0, 0x24), false);
    // 0x24 and 0x2E differ in their low nibble. 4 gives a delay unit of 1, while E gives -1.
    EXPECT_EQ(s.delayUnit, 1);
    EXPECT_EQ(s.fadeUnit, 0);
    EXPECT_EQ(s.unit, "m/s");
    EXPECT_EQ(Decode(controllerfile::InputKind::WindSpeed, In(30, 0x40, 0, 0, 0, 0, 0, 0x2E), false)
                  .delayUnit,
        -1);
    EXPECT_EQ(UnitText(0), core::GetResString(16));
    EXPECT_EQ(UnitText(1), core::GetResString(17));
    EXPECT_EQ(UnitText(3), core::gInvalidText());

    // Mode positions 0 to 3 map to codes 0, 2, 3 and 7, and position -1 maps to 255. Each pair is
    // checked both ways, and again through the spin text.
    for (auto [position, code] : { std::pair(0, 0), { 1, 2 }, { 2, 3 }, { 3, 7 }, { -1, 255 } }) {
        EXPECT_EQ(ModeToCode(position), code);
        EXPECT_EQ(CodeToMode(code), position);
        EXPECT_EQ(TextToSpinValue(controllerfile::InputKind::Generic,
                      SpinValueToText(controllerfile::InputKind::Generic, position, TagMode, false),
                      TagMode, false),
            position);
    }
    EXPECT_EQ(FindModeCode(core::gInvalidText()), 1); // the invalid text of code 1 comes first
    // Text that is not a mode name gives code 255, the code of position -1.
    EXPECT_EQ(FindModeCode("nonsense"), 255);

    // The end of a time range keeps 11 seconds after its start on the 24-hour circle.
    struct
    {
        qint32 t1, t2, stored;
    } ranges[] = {
        { 43200, 43205, 43211 },
        { 86395, 3, 6 },
        { 43200, 43200, 43200 },
        { 43200, 43211, 43211 },
        { 43200, 100, 100 },
        { 86390, 0, 1 },
    };
    for (const auto &r : ranges)
        EXPECT_EQ(TimePickersToSeconds(r.t1, r.t2), r.stored) << r.t1 << " " << r.t2;

    Controls c;
    c.selector = 0;
    // The first two times are the start and end pickers, and the third is stored as V3.
    c.times = { QTime(23, 59, 55), QTime(0, 0, 3), QTime(1, 0, 0) };
    c.choice = controllerfile::TimeChoice::PointInTime;
    auto e = Encode(controllerfile::InputKind::TimeOfDay, c, {});
    // 23:59:55 is 86395 seconds after midnight.
    EXPECT_EQ(e->V1, 86395);
    // As a point in time, the end is stored as 5. As a range, it is 6: 86395 + 11 wrapped past
    // 86400, as in the table above.
    EXPECT_EQ(e->V2, 5);
    EXPECT_EQ(e->V3, 3600);
    c.choice = controllerfile::TimeChoice::TimeRange;
    EXPECT_EQ(Encode(controllerfile::InputKind::TimeOfDay, c, {})->V2, 6);
    c.choice = controllerfile::TimeChoice::Always;
    // Always writes both times as 0, whatever the pickers hold.
    EXPECT_EQ(Encode(controllerfile::InputKind::TimeOfDay, c, {})->V1, 0);
    EXPECT_EQ(Encode(controllerfile::InputKind::TimeOfDay, c, {})->V2, 0);
    // Ends 10 s apart (500 and 510) decode as a point in time, and equal ends decode as Always.
    EXPECT_EQ(
        Decode(controllerfile::InputKind::TimeOfDay, In(0x3E, 0, 500, 510, 0, 0, 0, 0x16), false)
            .choice,
        controllerfile::TimeChoice::PointInTime);
    EXPECT_EQ(
        Decode(controllerfile::InputKind::TimeOfDay, In(0x3E, 0, 500, 500, 0, 0, 0, 0x16), false)
            .choice,
        controllerfile::TimeChoice::Always);
    // 43211 seconds decode to 12:00:11 in the second picker.
    EXPECT_EQ(Decode(controllerfile::InputKind::TimeOfDay, In(0x3E, 0, 43200, 43211, 0, 0, 0, 0x16),
                  false)
                  .times[1],
        QTime(12, 0, 11));

    // Fixed inputs: the timer unit is the only control.
    c.fadeMinutes = true;
    // Only the low bit of ModeUnits follows the unit. The read's 0x20 becomes 0x21 with minutes.
    EXPECT_EQ(Encode(controllerfile::InputKind::Fixed, c, In(0, 0, 0, 0, 0, 0, 0, 0x20))->ModeUnits,
        0x21);
}

TEST_F(StatePageCodecs, InputSpinConversionsByTagAndKind)
{
    using namespace controller::instate;
    const QString inv = core::gInvalidText();
    struct
    {
        // Each row must convert both ways: the position to this text, and the text back to the
        // same position.
        int kind, tag;
        qint32 position;
        QString text;
    } both[] = {
        { 0, TagSelector, 5, "nvoSwitch_2" },
        { 0, TagSelector, 62, core::GetResString(71) },
        { 0, TagSelector, 64, core::GetResString(74) },
        { 0, TagValue1, -100000000, "-100000000" },
        { 0, TagValue3, kValueInvalid, inv },
        { 1, TagSelector, 1, "nviWindSpeed1" },
        { 1, TagValue1, 55, "5.5" },
        { 1, TagValue2, 65535, inv },
        { 2, TagValue1, -32768, "-163.84" },
        { 5, TagValue1, 1, "Learn" },
        { 5, TagValue1, 0, "Recall" },
        { 6, TagValue2, 255, "255" },
        { 7, TagValue1, 3, "STANDBY" },
        { 7, TagValue1, -1, inv },
        { 8, TagValue1, 65500, "131" },
        { 8, TagValue2, 1, "0.002" },
        { 4, TagSelector, 0, core::GetResString(71) },
        { 10, TagSelector, 0, core::GetResString(72) },
        { 11, TagValue3, 6, core::GetResString(70) },
        { 11, TagValue1, 7, inv },
        { 13, TagSelector, 3, "nvoSwitch_4" },
        { 3, TagDelay, 254, "254" },
        { 3, TagFade, 255, inv },
        { 0, TagLength, 2, "4" },
        { 0, TagIndex, 6, "6" },
        { 0, TagHeartbeat, 65534, "65534" },
        { 0, TagHeartbeat, 65535, inv },
    };
    for (const auto &c : both) {
        EXPECT_EQ(
            SpinValueToText(controllerfile::InputKind(c.kind), c.position, c.tag, false), c.text)
            << c.kind << " " << c.tag << " " << c.position;
        EXPECT_EQ(
            TextToSpinValue(controllerfile::InputKind(c.kind), c.text, c.tag, false), c.position)
            << c.kind << " " << c.tag << " " << c.text.toStdString();
    }
    struct
    {
        // Typed texts are converted one way only. Out-of-range numbers give kValueInvalid - 1, -1
        // or -2, depending on kind and tag.
        int kind, tag;
        QString text;
        qint32 position;
    } typed[] = {
        { 0, TagValue1, "2.5", 2 },
        { 0, TagValue1, "100000010", kValueInvalid - 1 },
        // Whole numbers are checked exactly, not as singles.
        { 0, TagValue1, "100000001", kValueInvalid - 1 },
        { 0, TagValue1, "-100000001", kValueInvalid - 1 },
        { 0, TagValue1, "99999999", 99999999 },
        { 0, TagValue1, "-99999999", -99999999 },
        { 0, TagValue1, "100000000", kValueLimit },
        { 0, TagValue1, "100000000.5", kValueInvalid - 1 },
        { 0, TagValue1, "16777217", 16777217 },
        { 0, TagSelector, inv, -1 }, // the unnamed positions are never found
        { 1, TagValue1, "6553.6", 65536 },
        { 1, TagSelector, "nviScene0", -2 },
        { 2, TagSelector, "nviScene0", -1 },
        { 2, TagValue1, "163.84", 32768 },
        { 5, TagValue2, "256", -2 },
        { 5, TagValue1, "learn", -1 },
        { 7, TagValue1, "x", -2 },
        { 8, TagValue1, "131.01", -2 },
        { 10, TagValue1, "255", -1 },
        { 0, TagDelay, "256", 256 },
        { 0, TagLength, "3", -1 },
        { 0, TagLength, "x", -1 },
        { 0, TagIndex, "7", -1 },
        { 0, TagHeartbeat, "x", 65535 },
        { 12, TagSelector, "x", 0 },
        { 0, 11, "5", 0 },
    };
    for (const auto &c : typed)
        EXPECT_EQ(
            TextToSpinValue(controllerfile::InputKind(c.kind), c.text, c.tag, false), c.position)
            << c.kind << " " << c.tag << " " << c.text.toStdString();
    // An unknown tag, or a tag the kind does not show (TagValue1 of TimeOfDay), gives empty text.
    EXPECT_EQ(SpinValueToText(controllerfile::InputKind::Generic, 5, 11, false), "");
    EXPECT_EQ(SpinValueToText(controllerfile::InputKind::TimeOfDay, 5, TagValue1, false), "");

    // The up-down passes over the selectors without a name in the direction of its step.
    EXPECT_EQ(SkipUnnamedSelector(52, 51), 62);
    EXPECT_EQ(SkipUnnamedSelector(61, 62), 51);
    EXPECT_EQ(SkipUnnamedSelector(60, 0), 62); // typed or wrapped: onwards
    EXPECT_EQ(SkipUnnamedSelector(51, 50), 51);
    EXPECT_EQ(SkipUnnamedSelector(65, 0), 65);
    // The name of selector 65 is found again as position 65.
    EXPECT_EQ(FindNvSelector(datapoints::GetNvName(65, false), false), 65);
}

TEST_F(StatePageCodecs, OutputStateByKindAndSource)
{
    using namespace controller::outstate;
    const auto hex = [](controllerfile::OutputKind kind, Controls c) {
        // Every element is encoded with 5 as its first byte. The lambda returns "none" when Encode
        // gives nothing.
        const auto e = Encode(kind, 5, c);
        return e ? e->ToHex() : QString("none");
    };
    Controls set;
    set.function = 3;
    set.setting = 100;
    set.rotation = -500;
    set.hand = true;
    set.delay = 3;
    // Rotation -500 is written as the 16-bit big-endian FE0C, since 65536 - 500 = 65036 = 0xFE0C.
    // Function 3 and setting 100 (0x64) sit in the two bytes before it.
    EXPECT_EQ(hex(controllerfile::OutputKind::Setting, set), "05000364FE0C010003");
    Controls tracking2 = set;
    tracking2.option = 2;
    tracking2.hand = false;
    EXPECT_EQ(hex(controllerfile::OutputKind::Setting, tracking2), "050200000000000103");
    Controls sw;
    sw.value = 200;
    sw.state = 1;
    sw.delay = -1;
    // 200 is C8 and state 1 is 01. A delay of -1 is written as FF.
    EXPECT_EQ(hex(controllerfile::OutputKind::Switch, sw), "0500C80100000000FF");
    Controls learn = sw;
    learn.option = OptLearnScene;
    learn.pickerState = 7;
    // With the learn-scene option, the picked state 7 follows the source byte, in place of value
    // and state.
    EXPECT_EQ(hex(controllerfile::OutputKind::Switch, learn), "0564070000000000FF");
    Controls none = set;
    none.option = OptNoAction;
    EXPECT_EQ(hex(controllerfile::OutputKind::Setting, none), "05FF00000000010003");
    // Kind None writes zeros where a setting would go, even though the controls hold one.
    EXPECT_EQ(hex(controllerfile::OutputKind::None, set), "050000000000010003");
    // Raw: the entry whatever the source; anything but eight hex digits writes nothing.
    Controls raw = tracking2;
    raw.raw = "12ab34cd";
    // The raw text fills the four bytes after the source, in upper case, while source 2 and the
    // delay are kept.
    EXPECT_EQ(hex(controllerfile::OutputKind::Raw, raw), "050212AB34CD000103");
    // The bad texts are seven digits, a non-hex G, empty, nine digits, and a leading space.
    for (const char *bad : { "12AB34C", "12AB34CG", "", "12AB34CD0", " 2AB34CD" }) {
        raw.raw = bad;
        EXPECT_EQ(hex(controllerfile::OutputKind::Raw, raw), "none") << bad;
    }
    EXPECT_TRUE(IsHexText("12AB34cd", 8));
    EXPECT_FALSE(IsHexText("12AB34cd", 7));

    // What a read shows is written back; invalid fields as their invalid codes.
    struct
    {
        controllerfile::OutputKind kind;
        QString read;
        QString written;
    } roundTrips[] = {
        { controllerfile::OutputKind::Setting, "FF0705C9B9E1020007",
            "05FF00000000000007" }, // source 7: none
        { controllerfile::OutputKind::Setting, "0000FFFF4651FF00FF", "0500FFFFB9E10000FF" },
        { controllerfile::OutputKind::Setting, "0002000000000001FE", "05020000000000 01FE" },
        { controllerfile::OutputKind::Switch, "0000C9020000010003", "0500FFFF0000010003" },
        { controllerfile::OutputKind::Raw, "00040102030400 0100", "0504010203040001 00" },
        { controllerfile::OutputKind::Switch, "0064190000000000 00", "05641800000000 0000" },
    };
    for (auto &r : roundTrips) {
        // remove(' ') changes r in place. That is why the loop takes a non-const reference, and
        // why the rows can be spaced for reading.
        const auto e = controllerfile::OutputStateElement::FromHex(r.read.remove(' '));
        ASSERT_TRUE(e) << r.read.toStdString();
        const Shown s = Decode(r.kind, *e);
        Controls c;
        c.option = s.option;
        c.pickerState = s.pickerState;
        // Every control is filled the way the page fills it from the decoded texts, so Encode sees
        // what a user would leave untouched.
        c.function = TextToSpinValue(s.function, TagFunction);
        c.setting = TextToSpinValue(s.setting, TagSetting);
        c.rotation = TextToSpinValue(s.rotation, TagRotation);
        c.value = TextToSpinValue(s.value, TagValue);
        c.state = TextToSpinValue(s.state, TagState);
        c.raw = s.raw;
        c.hand = s.hand;
        c.delay = TextToSpinValue(s.delay, TagDelay);
        EXPECT_EQ(hex(r.kind, c), r.written.remove(' ')) << r.read.toStdString();
    }
}

TEST_F(StatePageCodecs, OutputSpinConversions)
{
    using namespace controller::outstate;
    const QString inv = core::gInvalidText();
    struct
    {
        int tag;
        QString text;
        qint32 position;
    } typed[] = {
        { TagFunction, "SET_UP", 3 },
        { TagFunction, "set_up", -1 },
        { TagFunction, "SET_STATE", 5 },
        { TagSetting, "50.5", 101 },
        { TagSetting, "100.5", -2 },
        { TagSetting, inv, -1 },
        { TagValue, "0.25", 0 }, // halves to even
        { TagRotation, "-10", -500 },
        { TagRotation, "360", 18000 },
        { TagRotation, "360.1", kRotationInvalid - 1 },
        { TagRotation, inv, kRotationInvalid },
        { TagDelay, "254", 254 },
        { TagDelay, "255", -2 },
        { TagDelay, inv, -1 },
        { TagState, "ON", 1 },
        { TagState, "on", -2 },
        { TagState, inv, -1 },
        { 9, "x", 0 },
    };
    for (const auto &c : typed)
        EXPECT_EQ(TextToSpinValue(c.text, c.tag), c.position)
            << c.tag << " " << c.text.toStdString();
    struct
    {
        int tag;
        qint32 position;
        QString text;
    } shown[] = {
        { TagFunction, 0, "SET_OFF" },
        { TagFunction, -1, inv },
        { TagSetting, 101, "50.5" },
        { TagSetting, -1, inv },
        { TagRotation, -17950, "-359" },
        { TagRotation, 1, "0.02" },
        { TagRotation, kRotationInvalid, inv },
        { TagValue, 201, inv },
        { TagState, 0, "OFF" },
        { TagState, 2, inv },
        { TagDelay, -1, inv },
        { 7, 1, "" },
    };
    for (const auto &c : shown)
        EXPECT_EQ(SpinValueToText(c.position, c.tag), c.text) << c.tag << " " << c.position;
}

TEST_F(StatePageCodecs, StatePickerPassesOverUnusedStates)
{
    // States 0 and 2 named; 1 and 3 to 23 unused.
    const auto name = [](int s) { return s == 0 ? QString("Open") : s == 2 ? "Shut" : "255"; };
    EXPECT_EQ(controller::outstate::PickState(1, 0, name), 2);
    // Moving up from 2 finds no named state above, so the result is 24, meaning none.
    EXPECT_EQ(controller::outstate::PickState(3, 2, name), 24); // nothing above: none
    EXPECT_EQ(controller::outstate::PickState(1, 2, name), 0);
    EXPECT_EQ(controller::outstate::PickState(24, 23, name), 24);
    EXPECT_EQ(controller::outstate::PickState(2, 0, name), 2);
    // Down from the lowest named state: it stays there, never below 0.
    const auto high = [](int s) { return s == 5 ? QString("Shut") : QString(); };
    // Stepping down from 5 to 4 finds no named state below, so it stays at 5.
    EXPECT_EQ(controller::outstate::PickState(4, 5, high), 5);
    // Moving from 1 down to 0 finds nothing named at or below 0, so the picker goes to 5, the only
    // named state.
    EXPECT_EQ(controller::outstate::PickState(0, 1, high), 5);
}

} // namespace
