/*
 * Checks the hex codecs of a controller block's records: input state elements, transition rows,
 * output state elements and heartbeat reactions. Each is read with FromHex, written back with
 * ToHex and compared with its CP's default element. The field accessors and range checks are
 * tested alongside. Round trips are asserted next to fixed hex texts, so a layout change shows up
 * in both. The one test of the shared transition table expects the controller timer unit still
 * unset, and it leaves the table empty.
 */
#include "controller/AutomatonViewTables.h"
#include "controllerfile/AutomatonCp.h"
#include "controllerfile/HeartbeatReactionRecord.h"
#include "controllerfile/InputStateRecord.h"
#include "controllerfile/OutputStateRecord.h"
#include "controllerfile/TransitConditionRecord.h"

#include <QList>
#include <gtest/gtest.h>

// Lets gtest print a TransitionEntry on a failed comparison as {From, To, Condition} rather than
// as a dump of its bytes.
inline void PrintTo(const controllerfile::TransitionEntry &e, std::ostream *os)
{
    *os << '{' << e.From << ", " << e.To << ", " << e.Condition.toStdString() << '}';
}

namespace {

// Compares through std::string so that a failing EXPECT_EQ prints the hex text itself.
std::string S(const QString &s)
{
    return s.toStdString();
}

// ---- input state record ----

TEST(InputStateRecord, DefaultElementIsSelectorNoneWithZeroValues)
{
    const auto e = controllerfile::InputStateElement::FromHex(
        QString(controllerfile::InputStateCp.DefaultElement));
    ASSERT_TRUE(e);
    // Comparing with a value-initialised element checks every field at once; the ToHex check then
    // makes sure the default text survives a round trip unchanged.
    EXPECT_EQ(*e, controllerfile::InputStateElement {});
    EXPECT_EQ(e->Selector, controllerfile::InputStateElement::SelectorNone);
    EXPECT_EQ(S(e->ToHex()), S(QString(controllerfile::InputStateCp.DefaultElement)));
}

TEST(InputStateRecord, FieldsSitWhereTheLayoutPutsThem)
{
    controllerfile::InputStateElement e;
    e.Selector = 30;
    // The format byte packs the length code in bits 5-7, the signed flag in bit 4 and the field
    // index in bits 0-3: 2<<5 | 0x10 | 6 = 0x56. In the same way, (7, false, 15) gives 0xEF below.
    e.ValueFormat = controllerfile::InputStateElement::MakeValueFormat(2, true, 6);
    e.V1 = 1.0f; // 3F800000
    e.V2 = -2.0f; // C0000000
    e.V3 = 0.5f; // 3F000000
    e.Delay = 254;
    e.Fade = 255;
    e.ReceiveHeartbeat = 0x1234;
    // The mode/units byte holds the mode in the high nibble, the delay unit in bits 2-3 and the
    // fade unit in bits 0-1: 7<<4 | 1<<2 | 0 = 0x74.
    e.ModeUnits = controllerfile::InputStateElement::MakeModeUnits(7, 1, 0);
    // The 38 digits are 19 bytes in order: selector 1E (30), format 56, V1, V2 and V3 as
    // big-endian floats, delay FE, fade FF, heartbeat 1234 and mode/units 74.
    EXPECT_EQ(S(e.ToHex()), "1E563F800000C00000003F000000FEFF123474");
    EXPECT_EQ(controllerfile::InputStateElement::FromHex(e.ToHex()), e);
    EXPECT_EQ(e.LengthCode(), 2);
    EXPECT_TRUE(e.Signed());
    EXPECT_EQ(e.FieldIndex(), 6);
    EXPECT_EQ(e.ModeCode(), 7);
    EXPECT_EQ(e.DelayUnit(), 1);
    EXPECT_EQ(e.FadeUnit(), 0);
}

TEST(InputStateRecord, ModeByteAndInvalidMarkers)
{
    // 0x24: mode 2, delay in minutes, fade in seconds.
    auto e = *controllerfile::InputStateElement::FromHex(
        QStringLiteral("1E400000000000000000000000000000000024"));
    EXPECT_EQ(e.ModeCode(), 2);
    EXPECT_EQ(e.DelayUnit(), controllerfile::InputStateElement::UnitMinutes);
    EXPECT_EQ(e.FadeUnit(), controllerfile::InputStateElement::UnitSeconds);
    // Length code 7 and field index 15 mark an invalid format; 3 and 7 are not valid either.
    struct Case
    {
        int format;
        bool lengthValid, fieldValid;
    };
    // Read with that layout, 0x20 is length 1 field 0, 0x46 is length 2 field 6 and 0x80 is length
    // 4 field 0, and all are valid. 0xEF is 7/15, 0x67 is 3/7 and 0x07 is 0/7, and for these both
    // checks fail.
    for (const Case c : { Case { 0x20, true, true }, Case { 0x46, true, true },
             Case { 0x80, true, true }, Case { 0xEF, false, false }, Case { 0x67, false, false },
             Case { 0x07, false, false } }) {
        e.ValueFormat = quint8(c.format);
        EXPECT_EQ(e.LengthCodeValid(), c.lengthValid) << c.format;
        EXPECT_EQ(e.FieldIndexValid(), c.fieldValid) << c.format;
    }
    EXPECT_EQ(controllerfile::InputStateElement::MakeValueFormat(7, false, 15), 0xEF);
}

TEST(InputStateRecord, TimerUnitIsTheFadeUnitOfTheLastElement)
{
    controllerfile::InputStateElement e;
    e.ModeUnits = 0x01;
    // TimerUnitOf takes bits 0-1 of ModeUnits: 0x01 gives 1, and 0x5C (binary 0101 1100) gives 0
    // even though its higher bits are set.
    EXPECT_EQ(controllerfile::TimerUnitOf(e), 1);
    e.ModeUnits = 0x5C;
    EXPECT_EQ(controllerfile::TimerUnitOf(e), 0);
}

TEST(InputStateRecord, RefusesTextsOfAnotherLength)
{
    // Empty, short and over-long texts, and a text with non-hex digits, must all give an empty
    // optional.
    for (const char *text : { "", "FF", "FF00000000000000000000000000000000000000",
             "GG000000000000000000000000000000000000", "FF00000000000000000000000000000000000" })
        EXPECT_FALSE(controllerfile::InputStateElement::FromHex(QString::fromLatin1(text))) << text;
}

TEST(InputStateRecord, KindsFixTheirFields)
{
    struct Case
    {
        int kind, shared;
        int selector, format, modeUnits; // -1: not fixed
    };
    // Each row gives the kind, the shared value passed in, then the selector, format and
    // mode/units the kind fixes. Kinds 0 and 14 fix none of them, and only the three kinds with
    // selector 0x3E also fix the mode/units byte.
    const Case cases[] = { { 0, 0, -1, -1, -1 }, { 1, 1, 31, 0x40, -1 }, { 2, 0, 36, 0x40, -1 },
        { 3, 1, 37, 0x40, -1 }, { 4, 0, 0x3E, 0x00, 0x16 }, { 5, 0, 32, 0x40, -1 },
        { 6, 1, 33, 0x40, -1 }, { 7, 1, 35, 0x40, -1 }, { 8, 0, 28, 0x40, -1 },
        { 9, 0, 0x3E, 0x00, 0x50 }, { 10, 0, 0x64, 0x16, -1 }, { 11, 0, 0x3E, 0x00, 0x40 },
        { 12, 0, 0xFE, 0x00, -1 }, { 13, 3, 7, 0x40, -1 }, { 14, 0, -1, -1, -1 } };
    for (const Case &c : cases) {
        const controllerfile::InputKindFixedFields f
            = controllerfile::FixedFieldsOfKind(controllerfile::InputKind(c.kind), c.shared);
        EXPECT_EQ(f.Selector ? int(*f.Selector) : -1, c.selector) << c.kind;
        EXPECT_EQ(f.ValueFormat ? int(*f.ValueFormat) : -1, c.format) << c.kind;
        EXPECT_EQ(f.ModeUnits ? int(*f.ModeUnits) : -1, c.modeUnits) << c.kind;
    }
}

TEST(InputStateRecord, TimeOfDayChoices)
{
    // Equal start and end mean Always. An end exactly ten seconds after the start, wrapping at
    // 86400, means a point in time, and any other pair is a range. 86395 + 10 = 86405, less 86400,
    // is 5, so (86395, 5) is a point while (3600, 3611) is a range.
    EXPECT_EQ(controllerfile::DecodeTimeChoice(0, 0), controllerfile::TimeChoice::Always);
    EXPECT_EQ(controllerfile::DecodeTimeChoice(3600, 3600), controllerfile::TimeChoice::Always);
    EXPECT_EQ(
        controllerfile::DecodeTimeChoice(3600, 3610), controllerfile::TimeChoice::PointInTime);
    EXPECT_EQ(controllerfile::DecodeTimeChoice(86395, 5), controllerfile::TimeChoice::PointInTime);
    EXPECT_EQ(controllerfile::DecodeTimeChoice(3600, 3611), controllerfile::TimeChoice::TimeRange);
    EXPECT_EQ(controllerfile::DecodeTimeChoice(80000, 100), controllerfile::TimeChoice::TimeRange);
    // PointInTimeEnd adds ten seconds and wraps at 86400: 86390 gives 0 and 86389 gives 86399.
    EXPECT_EQ(controllerfile::PointInTimeEnd(3600), 3610);
    EXPECT_EQ(controllerfile::PointInTimeEnd(86395), 5);
    EXPECT_EQ(controllerfile::PointInTimeEnd(86390), 0);
    EXPECT_EQ(controllerfile::PointInTimeEnd(86389), 86399);
}

// ---- transition condition record ----

TEST(TransitConditionRecord, RowLayout)
{
    struct Case
    {
        const char *hex;
        int from, to;
        QList<QPair<int, int>> conditions; // input, value; every other input 0
    };
    // A row is eight bytes: From, then six condition bytes holding the 24 inputs at two bits each
    // (input 0 in the top bits of the first byte), then To. In the third row, 1B = 00 01 10 11
    // gives inputs 0-3 the values 0, 1, 2 and 3. C0 in the fifth condition byte gives input 16 the
    // value 3, and 02 in the sixth gives input 23 the value 2.
    const Case cases[] = {
        { "0540000000000003", 5, 3, { { 0, 1 } } },
        { "0000000000000307", 0, 7, { { 23, 3 } } },
        { "0A1B000000C00217", 10, 23, { { 1, 1 }, { 2, 2 }, { 3, 3 }, { 16, 3 }, { 23, 2 } } },
    };
    for (const Case &c : cases) {
        const auto row = controllerfile::TransitionRow::FromHex(QString::fromLatin1(c.hex));
        ASSERT_TRUE(row) << c.hex;
        EXPECT_EQ(row->From, c.from);
        EXPECT_EQ(row->To, c.to);
        std::array<quint8, 24> expected {};
        for (const auto &[input, value] : c.conditions)
            expected[input] = quint8(value);
        EXPECT_EQ(row->Conditions, expected) << c.hex;
        EXPECT_EQ(S(row->ToHex()), c.hex);

        // DecodeTransitionEntry must agree with TransitionRow on From, To and every input, and
        // must keep the condition bytes as ConditionHex gives them.
        const controllerfile::TransitionEntry entry
            = controllerfile::DecodeTransitionEntry(QString::fromLatin1(c.hex));
        EXPECT_EQ(entry.From, c.from);
        EXPECT_EQ(entry.To, c.to);
        EXPECT_EQ(S(entry.Condition), S(row->ConditionHex()));
        for (int n = 0; n < 24; ++n)
            EXPECT_EQ(controllerfile::ConditionOf(entry, n), expected[n])
                << c.hex << " input " << n;
    }
}

TEST(TransitConditionRecord, DefaultRowIsEmptyAndTabFormReadsTheSame)
{
    const auto row = controllerfile::TransitionRow::FromHex(
        QString(controllerfile::TransitConditionCp.DefaultElement));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->IsEmpty());
    EXPECT_EQ(*row, controllerfile::TransitionRow {});
    // A From byte of FF reads as 255, the value an empty row carries.
    EXPECT_EQ(controllerfile::DecodeTransitionEntry(QStringLiteral("FF00000000000009")).From, 255);

    // Bytes separated by tabs must parse the same as the packed text, for both readers.
    const QString tabs = QStringLiteral("05\t40\t00\t00\t00\t00\t00\t03");
    EXPECT_EQ(controllerfile::TransitionRow::FromHex(tabs),
        controllerfile::TransitionRow::FromHex(QStringLiteral("0540000000000003")));
    EXPECT_EQ(controllerfile::DecodeTransitionEntry(tabs),
        controllerfile::DecodeTransitionEntry(QStringLiteral("0540000000000003")));
    // Not hex: an empty row rather than a made-up state.
    EXPECT_EQ(controllerfile::DecodeTransitionEntry(QStringLiteral("ZZ000000000000ZZ")).From, 255);
    // Fourteen digits, one byte short of a row, are refused.
    EXPECT_FALSE(controllerfile::TransitionRow::FromHex(QStringLiteral("05400000000003")));
}

TEST(AutomatonViewTables, DuplicatesAreMarkedOnTheLaterRowsOnly)
{
    // The timer unit is held process-wide, so this check holds only while no earlier test in the
    // same run has set it.
    EXPECT_EQ(shell::ControllerTimerUnit(), -1); // nothing has set it yet
    // TransitionTable is shared state, so it is emptied first and again at the end to keep rows
    // set here from reaching other tests.
    controller::TransitionTable().fill(controllerfile::TransitionEntry {});
    controller::TransitionTable()[0]
        = controllerfile::DecodeTransitionEntry(QStringLiteral("0100000000000002"));
    controller::TransitionTable()[1]
        = controllerfile::DecodeTransitionEntry(QStringLiteral("0240000000000001"));
    // Row 5 has the same From and To as row 0 and differs only in input 0 (0x80 gives value 2). It
    // is the later of the two, so it is the one marked.
    controller::TransitionTable()[5]
        = controllerfile::DecodeTransitionEntry(QStringLiteral("0180000000000002"));
    controller::TransitionTable()[6]
        = controllerfile::DecodeTransitionEntry(QStringLiteral("FF00000000000002"));
    controller::TransitionTable()[7]
        = controllerfile::DecodeTransitionEntry(QStringLiteral("FF00000000000002"));
    controller::MarkDuplicateTransitions();
    EXPECT_FALSE(controller::TransitionTable()[0].Duplicate);
    EXPECT_FALSE(controller::TransitionTable()[1].Duplicate);
    EXPECT_TRUE(controller::TransitionTable()[5].Duplicate);
    // Rows 6 and 7 are identical, but they start from 255, so neither one is marked.
    EXPECT_FALSE(controller::TransitionTable()[7].Duplicate); // empty rows never count
    controller::TransitionTable().fill(controllerfile::TransitionEntry {});
}

// ---- output state record ----

TEST(OutputStateRecord, WorkedExamples)
{
    controllerfile::OutputStateElement drive; // SET_UP at 50 %, -10 degrees, manual, delay 3
    drive.State = 5;
    drive.Source = controllerfile::OutputStateElement::SourceDriveCommand;
    drive.P1 = 3;
    drive.P2 = 100;
    drive.P3 = quint16(qint16(-500));
    drive.Hand = 1;
    // Tracking is derived from the source: TrackingFor gives 0 for a drive command and 1 for
    // source 2, as the second example's 01 shows.
    drive.Tracking = controllerfile::OutputStateElement::TrackingFor(drive.Source);
    drive.Delay = 3;
    // The nine bytes are: State 05, Source 00, P1 03, P2 64 (100), P3 FE0C (-500 as a big-endian
    // signed 16-bit value), Hand 01, Tracking 00 and Delay 03.
    EXPECT_EQ(S(drive.ToHex()), "05000364FE0C010003");

    controllerfile::OutputStateElement tracking; // slat tracking table 2, no manual operation
    tracking.State = 5;
    tracking.Source = 2;
    tracking.Tracking = controllerfile::OutputStateElement::TrackingFor(tracking.Source);
    tracking.Delay = 3;
    EXPECT_EQ(S(tracking.ToHex()), "050200000000000103");

    for (const controllerfile::OutputStateElement &e : { drive, tracking })
        EXPECT_EQ(controllerfile::OutputStateElement::FromHex(e.ToHex()), e);
    const auto back
        = *controllerfile::OutputStateElement::FromHex(QStringLiteral("05000364FE0C010003"));
    EXPECT_EQ(back.Rotation(), -500);
    EXPECT_TRUE(back.ManualAllowed());
}

TEST(OutputStateRecord, DefaultsSourcesAndInvalidMarkers)
{
    const auto fresh = *controllerfile::OutputStateElement::FromHex(
        QString(controllerfile::OutputStateCp.DefaultElement));
    // The default element reads as State FF with a drive-command source and equals a
    // default-constructed element.
    EXPECT_EQ(fresh.State, 0xFF);
    EXPECT_EQ(fresh.Source, controllerfile::OutputStateElement::SourceDriveCommand);
    EXPECT_EQ(fresh, controllerfile::OutputStateElement {});

    struct Case
    {
        int source, known, tracking;
    };
    // KnownSource keeps sources 0, 1, 4 and 100 and maps 5, 7 and 255 to 255. TrackingFor is 1 for
    // sources 1 and 4 and 0 for the others listed here.
    for (const Case c : { Case { 0, 0, 0 }, Case { 1, 1, 1 }, Case { 4, 4, 1 }, Case { 5, 255, 0 },
             Case { 7, 255, 0 }, Case { 100, 100, 0 }, Case { 255, 255, 0 } }) {
        controllerfile::OutputStateElement e;
        e.Source = quint8(c.source);
        EXPECT_EQ(e.KnownSource(), c.known) << c.source;
        EXPECT_EQ(controllerfile::OutputStateElement::TrackingFor(e.Source), c.tracking)
            << c.source;
    }
    // Hand reads as allowed only when it is exactly 01.
    for (const auto &[hand, allowed] :
        { std::pair { 0, false }, { 1, true }, { 2, false }, { 255, false } }) {
        controllerfile::OutputStateElement e;
        e.Hand = quint8(hand);
        EXPECT_EQ(e.ManualAllowed(), allowed) << hand;
    }
    // 0xB9E1 as a signed 16-bit value is -17951, one below the lowest accepted rotation of -17950.
    // The upper end is 18000.
    EXPECT_FALSE(controllerfile::RotationValid(qint16(0xB9E1))); // -17951
    EXPECT_TRUE(controllerfile::RotationValid(-17950));
    EXPECT_TRUE(controllerfile::RotationValid(18000));
    EXPECT_FALSE(controllerfile::RotationValid(18001));
    EXPECT_TRUE(controllerfile::SettingFunctionValid(5));
    EXPECT_FALSE(controllerfile::SettingFunctionValid(0xFF));
    EXPECT_TRUE(controllerfile::PercentStepsValid(200));
    EXPECT_FALSE(controllerfile::PercentStepsValid(201));
    EXPECT_TRUE(controllerfile::SwitchStateValid(1));
    EXPECT_FALSE(controllerfile::SwitchStateValid(0xFF));
}

// ---- heartbeat reaction record ----

TEST(HeartbeatReactionRecord, Elements)
{
    struct Case
    {
        const char *hex;
        std::optional<int> minutes, state;
    };
    // The first byte is 255 minus the minutes, with FF meaning none, so FE is 1, F0 is 15 and 00
    // is 255. The second byte is a state from 0 to 23. A value of 24 or more reads as none but
    // keeps its byte on write-back (F018).
    const Case cases[] = {
        { "FFFF", std::nullopt, std::nullopt }, // the default
        { "00FF", 255, std::nullopt }, { "FE03", 1, 3 }, { "FF00", std::nullopt, 0 },
        { "F017", 15, 23 }, { "F018", 15, std::nullopt }, // above 23: no state
    };
    for (const Case &c : cases) {
        const auto r = controllerfile::HeartbeatReaction::FromHex(QString::fromLatin1(c.hex));
        ASSERT_TRUE(r) << c.hex;
        EXPECT_EQ(r->Minutes(), c.minutes) << c.hex;
        EXPECT_EQ(r->State(), c.state) << c.hex;
        EXPECT_EQ(S(r->ToHex()), c.hex);
    }
    // Make(255, 0) writes 0000. Minutes of 256, and states of -1 or 24, leave FF in their byte.
    // Minutes of 0 also give FF, which reads back as none.
    EXPECT_EQ(S(controllerfile::HeartbeatReaction::Make(255, 0).ToHex()), "0000");
    EXPECT_EQ(S(controllerfile::HeartbeatReaction::Make(1, 23).ToHex()), "FE17");
    EXPECT_EQ(S(controllerfile::HeartbeatReaction::Make(0, 24).ToHex()), "FFFF");
    EXPECT_EQ(S(controllerfile::HeartbeatReaction::Make(256, -1).ToHex()), "FFFF");
    EXPECT_EQ(S(controllerfile::HeartbeatReaction::Make(std::nullopt, 7).ToHex()), "FF07");
    // Three digits are not a whole number of bytes and are refused.
    EXPECT_FALSE(controllerfile::HeartbeatReaction::FromHex(QStringLiteral("FFF")));
}

} // namespace
