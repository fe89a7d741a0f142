/*
 * Converts the input and output state elements of a controller type between their stored form and
 * the texts and positions of the state pages' controls. For inputs, the element's InputKind
 * decides what the selector and the three values mean. SpinValueToText and TextToSpinValue convert
 * one control, chosen by its tag. Decode builds all shown texts from an element. Encode builds an
 * element from the control positions and keeps parts of the element that was read. Outputs work
 * the same way by option and tag, and their raw kind is edited as eight hex digits.
 */
#include "controller/StatePageCodecs.h"

#include "core/BaseRes.h"
#include "datapoints/DeviceLayout.h"
#include "datapoints/SmallTables.h"
#include "datapoints/ValueCodecs.h"

#include <QLocale>
#include <cctype>
#include <cmath>

namespace controller {

namespace {

constexpr qint32 kSecondsPerDay = 86400;

// Shortest decimal text of the value in the user's format.
QString NumberText(double value)
{
    QLocale loc;
    loc.setNumberOptions(loc.numberOptions() | QLocale::OmitGroupSeparator);
    // FloatingPointShortest gives the fewest digits that read back as the same double, so 0.1
    // shows as 0.1.
    return loc.toString(value, 'f', QLocale::FloatingPointShortest);
}

// A number as the user writes it, as a single; nothing for a non-number.
std::optional<float> ReadNumber(const QString &text)
{
    bool ok = false;
    const double v = QLocale().toDouble(text.trimmed(), &ok);
    // Values beyond the single-precision range are refused, so narrowing never produces infinity.
    if (!ok || !std::isfinite(v) || std::fabs(v) > 3.4e38)
        return std::nullopt;
    return float(v);
}

qint32 Round(double v)
{
    // nearbyint follows the current rounding mode, which by default rounds halves to even: 2.5
    // gives 2.
    return qint32(std::nearbyint(v));
}

// The position of a number within low..high (compared as singles), times factor and rounded;
// `outside` for a number outside, `invalidPos` for the invalid text.
qint32 ScaledPosition(
    const QString &text, float low, float high, double factor, qint32 invalidPos, qint32 outside)
{
    if (text == core::gInvalidText())
        return invalidPos;
    const std::optional<float> n = ReadNumber(text);
    if (!n || *n < low || *n > high)
        return outside;
    // Example: wind 12.3 with factor 10 gives 123.
    return Round(double(*n) * factor);
}

// Generic inputs' whole numbers: compared with their range exactly, not as singles, so a number
// just outside is refused and one just inside keeps its digits.
qint32 WholePosition(const QString &text)
{
    if (text == core::gInvalidText())
        return instate::kValueInvalid;
    bool ok = false;
    const double v = QLocale().toDouble(text.trimmed(), &ok);
    // kValueInvalid - 1 is the refused position, one below the invalid one.
    if (!ok || !std::isfinite(v) || v < -instate::kValueLimit || v > instate::kValueLimit)
        return instate::kValueInvalid - 1;
    return Round(v);
}

} // namespace

namespace instate {

// Each shared input kind has two NV names, at base and base + 1, chosen by selector position 0 or
// 1. A kind without shared inputs gets -1.
int SharedInputBase(controllerfile::InputKind kind)
{
    switch (kind) {
    case controllerfile::InputKind::WindSpeed:
        return 30;
    case controllerfile::InputKind::TerminalLoad:
    case controllerfile::InputKind::TerminalLoadB:
        return 36;
    case controllerfile::InputKind::Scene:
    case controllerfile::InputKind::SceneB:
        return 32;
    case controllerfile::InputKind::Occupancy:
        return 34;
    case controllerfile::InputKind::Brightness:
        return 28;
    default:
        return -1;
    }
}

qint32 FindNvSelector(const QString &text, bool altNames)
{
    // Positions in the unnamed gap are skipped, so no text ever matches there. The first position
    // whose NV name matches wins.
    for (qint32 n = 0; n < kSelectorPositions; ++n)
        if (n < kFirstUnnamedSelector || n > kLastUnnamedSelector)
            if (datapoints::GetNvName(qint16(n), altNames) == text)
                return n;
    return -1;
}

qint32 SkipUnnamedSelector(qint32 position, qint32 last)
{
    if (position < kFirstUnnamedSelector || position > kLastUnnamedSelector)
        return position;
    // Moves a spin out of the unnamed gap in the direction it was going. Coming up from below, it
    // jumps past the gap; coming down from above, it goes to just below the gap.
    return position > last ? kLastUnnamedSelector + 1 : kFirstUnnamedSelector - 1;
}

qint32 ModeToCode(qint32 position)
{
    // Mode positions 0 to 3 stand for codes 0, 2, 3 and 7; CodeToMode is the inverse and gives -1
    // for a code with no position.
    switch (position) {
    case 0:
        return 0;
    case 1:
        return 2;
    case 2:
        return 3;
    case 3:
        return 7;
    default:
        return 255;
    }
}

qint32 CodeToMode(qint32 code)
{
    switch (code) {
    case 0:
        return 0;
    case 2:
        return 1;
    case 3:
        return 2;
    case 7:
        return 3;
    default:
        return -1;
    }
}

QString ModeCodeText(qint32 code)
{
    switch (code) {
    case 0:
        return core::GetResString(57);
    case 2:
        return core::GetResString(59);
    case 3:
        return core::GetResString(60);
    case 7:
        return core::GetResString(63);
    default:
        return core::gInvalidText();
    }
}

qint32 FindModeCode(const QString &text)
{
    // Codes 0 to 254 are tried in order, so the first code whose text matches wins. A text
    // matching none gives 255.
    for (qint32 code = 0; code < 255; ++code)
        if (ModeCodeText(code) == text)
            return code;
    return 255;
}

QString FloatValueText(double value)
{
    // Whole numbers 0 to 6 take resource texts 64 to 70, one per day. Fractions and any other
    // value show as invalid.
    if (value >= 0 && value <= 6 && value == std::floor(value))
        return core::GetResString(64 + int(value));
    return core::gInvalidText();
}

qint32 TextToFloatValue(const QString &text)
{
    for (int day = 0; day <= 6; ++day)
        if (text == core::GetResString(64 + day))
            return day;
    // 255 means no day; TextToSpinValue turns it into position 7.
    return 255;
}

QString UnitText(int unit)
{
    if (unit == controllerfile::InputStateElement::UnitSeconds)
        return core::GetResString(16);
    if (unit == controllerfile::InputStateElement::UnitMinutes)
        return core::GetResString(17);
    return core::gInvalidText();
}

qint32 SecondsOfDay(const QTime &time)
{
    return time.hour() * 3600 + time.minute() * 60 + time.second();
}

QTime TimeOfSeconds(double seconds)
{
    const qint32 s = Round(seconds);
    // A time outside one day (0 to 86399 seconds) falls back to midnight.
    if (s < 0 || s >= kSecondsPerDay)
        return QTime(0, 0, 0);
    // Example: 3725 seconds gives 01:02:05.
    return QTime(s / 3600, (s % 3600) / 60, s % 60);
}

qint32 TimePickersToSeconds(qint32 t1, qint32 t2)
{
    const qint32 d = t2 - t1;
    // Keeps the end at least 11 seconds after the start, across midnight too. Start 36000 with end
    // 36005 gives 36011. Start 86395 with end 2 (d = -86393) wraps round to 86395 - 86389 = 6.
    if ((d > 0 && d < 11) || -d > kSecondsPerDay - 11)
        return t1 >= kSecondsPerDay - 11 ? t1 - (kSecondsPerDay - 11) : t1 + 11;
    return t2;
}

QString SpinValueToText(controllerfile::InputKind kind, qint32 p, int tag, bool altNames)
{
    switch (tag) {
    case TagSelector: {
        // Generic selector positions are NV numbers, clamped to -1 to 255 before the lookup.
        if (kind == controllerfile::InputKind::Generic)
            return datapoints::GetNvName(qint16(qBound(-1, p, 255)), altNames);
        // Shared inputs look up base and base + 1 by their primary names, whatever altNames says.
        if (const int base = SharedInputBase(kind); base >= 0)
            return p == 0 || p == 1 ? datapoints::GetNvName(qint16(base + p), false)
                                    : core::gInvalidText();
        if (kind == controllerfile::InputKind::TimeOfDay
            || kind == controllerfile::InputKind::TimerTime
            || kind == controllerfile::InputKind::Weekdays)
            return p == 0 ? datapoints::GetNvName(62, altNames) : core::gInvalidText();
        if (kind == controllerfile::InputKind::Pseudo100)
            return p == 0 ? datapoints::GetNvName(100, altNames) : core::gInvalidText();
        if (kind == controllerfile::InputKind::WindowState)
            return p >= 0 && p <= 3 ? datapoints::GetNvName(qint16(4 + p), false)
                                    : core::gInvalidText();
        // Other kinds have no selector text.
        return {};
    }
    case TagValue1:
    case TagValue2:
    case TagValue3:
        // Only Generic and Weekdays use the third value.
        if (tag == TagValue3 && kind != controllerfile::InputKind::Generic
            && kind != controllerfile::InputKind::Weekdays)
            return {};
        switch (kind) {
        case controllerfile::InputKind::Generic:
            return p == kValueInvalid ? core::gInvalidText() : QString::number(p);
        case controllerfile::InputKind::WindSpeed:
            // Wind positions are tenths of m/s: 123 shows as 12.3, and 65535 is invalid.
            return p == 65535 ? core::gInvalidText() : NumberText(p / 10.0);
        case controllerfile::InputKind::TerminalLoad:
        case controllerfile::InputKind::TerminalLoadB:
            // Terminal load is in 0.005 % steps: 300 shows as 1.5.
            return p == 32767 ? core::gInvalidText() : NumberText(p / 200.0);
        case controllerfile::InputKind::Scene:
        case controllerfile::InputKind::SceneB:
            if (tag == TagValue1)
                return p == 0 ? QStringLiteral("Recall")
                    : p == 1  ? QStringLiteral("Learn")
                              : core::gInvalidText();
            return p == -1 ? core::gInvalidText() : QString::number(p);
        case controllerfile::InputKind::Occupancy:
            return p == -1 ? core::gInvalidText() : datapoints::GetOccupancyName(qint16(p));
        case controllerfile::InputKind::Brightness:
            // Brightness is in 2-lux steps shown as klx: 500 positions make 1.
            return p == -1 ? core::gInvalidText() : NumberText(p / 500.0);
        case controllerfile::InputKind::Pseudo100:
            return p == -1 ? core::gInvalidText() : QString::number(p);
        case controllerfile::InputKind::Weekdays:
            return p == 7 ? core::gInvalidText() : FloatValueText(p);
        default:
            return {};
        }
    case TagFade:
    case TagDelay:
        return p == controllerfile::InputStateElement::InvalidTime ? core::gInvalidText()
                                                                   : QString::number(p);
    case TagLength:
        // A length position is an index, shown as the bit count MapIndexToBit gives for it.
        return p == -1 ? core::gInvalidText() : QString::number(datapoints::MapIndexToBit(p));
    case TagIndex:
        return p == -1 ? core::gInvalidText() : QString::number(datapoints::LimitWeekday(p));
    case TagMode:
        return p == -1 ? core::gInvalidText() : ModeCodeText(ModeToCode(p));
    case TagHeartbeat:
        return p == controllerfile::InputStateElement::InvalidHeartbeat ? core::gInvalidText()
                                                                        : QString::number(p);
    default:
        return {};
    }
}

qint32 TextToSpinValue(controllerfile::InputKind kind, const QString &text, int tag, bool altNames)
{
    switch (tag) {
    case TagSelector: {
        // Each branch gives -1 for a text it does not know. Only wind speed sets a foreign text
        // (-2) apart from the invalid text (-1).
        if (kind == controllerfile::InputKind::Generic)
            return FindNvSelector(text, altNames);
        if (const int base = SharedInputBase(kind); base >= 0) {
            if (text == datapoints::GetNvName(qint16(base), false))
                return 0;
            if (text == datapoints::GetNvName(qint16(base + 1), false))
                return 1;
            return kind == controllerfile::InputKind::WindSpeed && text != core::gInvalidText()
                ? -2
                : -1;
        }
        if (kind == controllerfile::InputKind::TimeOfDay
            || kind == controllerfile::InputKind::TimerTime
            || kind == controllerfile::InputKind::Weekdays)
            return text == datapoints::GetNvName(62, altNames) ? 0 : -1;
        if (kind == controllerfile::InputKind::Pseudo100)
            return text == datapoints::GetNvName(100, altNames) ? 0 : -1;
        if (kind == controllerfile::InputKind::WindowState) {
            for (int s = 0; s <= 3; ++s)
                if (text == datapoints::GetNvName(qint16(4 + s), false))
                    return s;
            return -1;
        }
        // Kinds without a selector always give 0.
        return 0;
    }
    case TagValue1:
    case TagValue2:
    case TagValue3:
        if (tag == TagValue3 && kind != controllerfile::InputKind::Generic
            && kind != controllerfile::InputKind::Weekdays)
            return 0;
        switch (kind) {
        case controllerfile::InputKind::Generic:
            return WholePosition(text);
        case controllerfile::InputKind::WindSpeed:
            // Wind goes up to 6553.5 m/s, stored in tenths; invalid is 65535, refused is 65536.
            return ScaledPosition(text, 0, 6553.5f, 10, 65535, 65536);
        case controllerfile::InputKind::TerminalLoad:
        case controllerfile::InputKind::TerminalLoadB:
            return ScaledPosition(text, -163.84f, 163.83f, 200, 32767, 32768);
        case controllerfile::InputKind::Scene:
        case controllerfile::InputKind::SceneB:
            if (tag == TagValue1)
                return text == QLatin1String("Learn") ? 1
                    : text == QLatin1String("Recall") ? 0
                                                      : -1;
            // Scene numbers 0 to 255 are stored unscaled.
            return ScaledPosition(text, 0, 255, 1, -1, -2);
        case controllerfile::InputKind::Occupancy:
            return datapoints::GetOccupancyCode(text);
        case controllerfile::InputKind::Brightness:
            if (text == core::gInvalidText())
                return -1;
            if (const std::optional<float> n = ReadNumber(text)) {
                const float scaled = *n * 500.0f;
                // The number is scaled before the range test: 131 klx gives 65500, the highest
                // accepted position.
                if (scaled >= 0 && scaled <= 65500)
                    return Round(scaled);
            }
            return -2;
        case controllerfile::InputKind::Pseudo100: {
            const std::optional<float> n = ReadNumber(text);
            // Pseudo100 values are 0 to 254, unscaled; anything else gives -1.
            return n && *n >= 0 && *n <= 254 ? Round(*n) : -1;
        }
        case controllerfile::InputKind::Weekdays: {
            const qint32 day = TextToFloatValue(text);
            // Day 255 (no day) becomes position 7, which SpinValueToText shows as invalid.
            return day == 255 ? 7 : day;
        }
        default:
            return 0;
        }
    case TagFade:
    case TagDelay:
        // Fade and delay are 0 to 255; 256 is the refused position.
        return ScaledPosition(text, 0, 255, 1, controllerfile::InputStateElement::InvalidTime, 256);
    case TagLength: {
        const std::optional<float> n = ReadNumber(text);
        // MapBitToIndex turns the typed bit count back into a length index.
        return n ? datapoints::MapBitToIndex(Round(*n)) : -1;
    }
    case TagIndex: {
        const std::optional<float> n = ReadNumber(text);
        return n && Round(*n) >= 0 && Round(*n) <= 6 ? Round(*n) : -1;
    }
    case TagMode:
        // Text becomes a code, and the code becomes a position, so an unnamed text gives 255 and
        // then -1.
        return CodeToMode(FindModeCode(text));
    case TagHeartbeat: {
        const std::optional<float> n = ReadNumber(text);
        // Heartbeat is 0 to 65534; anything else, the invalid text included, becomes
        // InvalidHeartbeat.
        return n && Round(*n) >= 0 && Round(*n) <= 65534
            ? Round(*n)
            : controllerfile::InputStateElement::InvalidHeartbeat;
    }
    default:
        return 0;
    }
}

Shown Decode(
    controllerfile::InputKind kind, const controllerfile::InputStateElement &e, bool altNames)
{
    Shown s;
    // A selector the kind cannot offer as a choice shows as invalid and is written as none.
    s.selector = datapoints::GetNvName(e.Selector, altNames);
    // A kind without a selector passes this test with any name, because TextToSpinValue gives 0
    // for it.
    if (TextToSpinValue(kind, s.selector, TagSelector, altNames) < 0)
        s.selector = core::gInvalidText();
    s.length = e.LengthCodeValid() ? QString::number(e.LengthCode()) : core::gInvalidText();
    s.index = e.FieldIndexValid() ? QString::number(e.FieldIndex()) : core::gInvalidText();
    s.isSigned = e.Signed();
    s.delay = SpinValueToText(kind, e.Delay, TagDelay, altNames);
    s.fade = SpinValueToText(kind, e.Fade, TagFade, altNames);
    // A unit code above 1 shows as -1, meaning no unit is selected.
    s.delayUnit = e.DelayUnit() <= 1 ? e.DelayUnit() : -1;
    s.fadeUnit = e.FadeUnit() <= 1 ? e.FadeUnit() : -1;
    s.mode = ModeCodeText(e.ModeCode());
    const std::array<float, 3> v { e.V1, e.V2, e.V3 };
    // The values are stored as singles; rounding them once here lets each kind test its range on
    // whole numbers.
    const std::array<double, 3> rounded { std::nearbyint(double(e.V1)),
        std::nearbyint(double(e.V2)), std::nearbyint(double(e.V3)) };
    // A whole number as the value of a spin edit, or the invalid text beyond its range.
    const auto whole = [&](int i, double low, double high, int tag) {
        // Example: a brightness value of 1000 is within 0 to 65500 and shows as 2 klx; 70000 shows
        // as invalid.
        return rounded[i] >= low && rounded[i] <= high
            ? SpinValueToText(kind, qint32(rounded[i]), tag, altNames)
            : core::gInvalidText();
    };
    const int tags[3] = { TagValue1, TagValue2, TagValue3 };
    switch (kind) {
    case controllerfile::InputKind::Generic:
        for (int i = 0; i < 3; ++i)
            s.values[i] = std::fabs(double(v[i])) <= kValueLimit ? NumberText(double(v[i]))
                                                                 : core::gInvalidText();
        break;
    case controllerfile::InputKind::WindSpeed:
        for (int i = 0; i < 2; ++i)
            s.values[i] = whole(i, 0, 65535, tags[i]);
        s.unit = QStringLiteral("m/s");
        break;
    case controllerfile::InputKind::TerminalLoad:
    case controllerfile::InputKind::TerminalLoadB:
        for (int i = 0; i < 2; ++i)
            s.values[i] = whole(i, -32768, 32767, tags[i]);
        s.unit = QStringLiteral("%");
        break;
    case controllerfile::InputKind::TimeOfDay:
    case controllerfile::InputKind::TimerTime:
        for (int i = 0; i < 3; ++i)
            s.times[i] = TimeOfSeconds(v[i]);
        // The time choice is derived from the rounded first two values.
        s.choice = controllerfile::DecodeTimeChoice(Round(v[0]), Round(v[1]));
        break;
    case controllerfile::InputKind::Scene:
    case controllerfile::InputKind::SceneB: {
        const qint32 f1 = rounded[0] >= 0 && rounded[0] <= 65535 ? qint32(rounded[0]) : -1;
        const qint32 f2 = rounded[1] >= 0 && rounded[1] <= 65535 ? qint32(rounded[1]) : -1;
        // Encode stores V1 and V2 as function * 256 + number. The function is taken from the high
        // byte of V1 and the number from the low byte of V2, with 255 meaning none. Example: 261
        // gives Learn and 5.
        const int function = f1 < 0 ? -1 : (f1 >> 8);
        s.values[0] = function == 0 || function == 1
            ? SpinValueToText(kind, function, TagValue1, altNames)
            : core::gInvalidText();
        s.values[1]
            = f2 < 0 || (f2 & 0xFF) == 255 ? core::gInvalidText() : QString::number(f2 & 0xFF);
        break;
    }
    case controllerfile::InputKind::Occupancy:
        s.values[0] = whole(0, 0, 3, TagValue1);
        break;
    case controllerfile::InputKind::Brightness:
        for (int i = 0; i < 2; ++i)
            s.values[i] = whole(i, 0, 65500, tags[i]);
        s.unit = QStringLiteral("klx");
        break;
    case controllerfile::InputKind::Weekdays:
        for (int i = 0; i < 3; ++i)
            s.values[i] = FloatValueText(double(v[i]));
        break;
    case controllerfile::InputKind::WindowState:
        // Window state only records whether both values are zero.
        s.windowZero = e.V1 == 0 && e.V2 == 0;
        break;
    default:
        break;
    }
    return s;
}

std::optional<controllerfile::InputStateElement> Encode(controllerfile::InputKind kind,
    const Controls &c, const controllerfile::InputStateElement &read)
{
    // Kinds that KindHandled refuses give no element.
    if (!KindHandled(kind))
        return std::nullopt;
    controllerfile::InputStateElement e;
    // The receive heartbeat is carried over from the element that was read; no control edits it.
    e.ReceiveHeartbeat = read.ReceiveHeartbeat;
    // Unit flags: delay in minutes adds 4 and fade in minutes adds 1, so both together give 5.
    const int units = (c.delayMinutes ? 4 : 0) | (c.fadeMinutes ? 1 : 0);
    // The read mode code sits in the high nibble. The shared inputs, window state, Pseudo100 and
    // Fixed write it back unchanged.
    const quint8 keptMode = quint8(read.ModeCode() << 4);
    // Positions are cut to their low byte, so -1 becomes 255.
    const auto byteOf = [](qint32 p) { return quint8(p & 0xFF); };
    // Delay, fade and units as edited, the mode kept.
    const auto edited = [&] {
        e.Delay = byteOf(c.delay);
        e.Fade = byteOf(c.fade);
        e.ModeUnits = quint8(keptMode | units);
    };
    const auto shared = [&](int base) {
        // A selector position other than 0 or 1 writes SelectorNone.
        e.Selector = c.selector == 0 || c.selector == 1
            ? quint8(base + c.selector)
            : quint8(controllerfile::InputStateElement::SelectorNone);
        e.ValueFormat = 0x40;
        edited();
    };
    const auto fixed = [&](quint8 selector) {
        e.Selector
            = c.selector == 0 ? selector : quint8(controllerfile::InputStateElement::SelectorNone);
    };
    switch (kind) {
    case controllerfile::InputKind::Generic: {
        const qint32 p = c.selector;
        // Selector positions 0 to 51 are NV numbers written as they are. 62 stands for the timer,
        // and 63 to 65 for three selectors starting at SelectorPseudo100. Any other position
        // leaves Selector as constructed.
        if (p >= 0 && p <= 51)
            e.Selector = quint8(p);
        else if (p == 62)
            e.Selector = controllerfile::InputStateElement::SelectorTimer;
        else if (p >= 63 && p <= 65)
            e.Selector = quint8(controllerfile::InputStateElement::SelectorPseudo100 + (p - 63));
        e.ValueFormat = quint8(datapoints::MapIndexToBit(c.length) * 32 + (c.isSigned ? 16 : 0)
            + datapoints::LimitWeekday(c.index));
        float *values[3] = { &e.V1, &e.V2, &e.V3 };
        for (int i = 0; i < 3; ++i)
            *values[i] = c.values[i] == kValueInvalid ? kValueInvalidSingle : float(c.values[i]);
        e.Delay = byteOf(c.delay);
        e.Fade = byteOf(c.fade);
        // Generic takes its mode from its control rather than from the element that was read.
        e.ModeUnits = quint8(((ModeToCode(c.mode) << 4) | units) & 0xFF);
        break;
    }
    case controllerfile::InputKind::WindSpeed:
    case controllerfile::InputKind::TerminalLoad:
    case controllerfile::InputKind::TerminalLoadB:
    case controllerfile::InputKind::Brightness:
        shared(SharedInputBase(kind));
        // Brightness -1, its invalid position, is stored as 65535; the other kinds store their
        // positions unchanged.
        e.V1 = float(kind == controllerfile::InputKind::Brightness && c.values[0] == -1
                ? 65535
                : c.values[0]);
        e.V2 = float(kind == controllerfile::InputKind::Brightness && c.values[1] == -1
                ? 65535
                : c.values[1]);
        break;
    case controllerfile::InputKind::TimeOfDay: {
        fixed(controllerfile::InputStateElement::SelectorTimer);
        const qint32 t1 = SecondsOfDay(c.times[0]);
        // A time range stores the start and an end at least 11 seconds later. A point in time
        // stores the start and the end PointInTimeEnd derives from it. Any other choice leaves V1
        // and V2 as constructed.
        if (c.choice == controllerfile::TimeChoice::TimeRange) {
            e.V1 = float(t1);
            e.V2 = float(TimePickersToSeconds(t1, SecondsOfDay(c.times[1])));
        } else if (c.choice == controllerfile::TimeChoice::PointInTime) {
            e.V1 = float(t1);
            e.V2 = float(controllerfile::PointInTimeEnd(t1));
        }
        e.V3 = float(SecondsOfDay(c.times[2]));
        e.ModeUnits = 0x16;
        break;
    }
    case controllerfile::InputKind::Scene:
    case controllerfile::InputKind::SceneB: {
        shared(SharedInputBase(kind));
        const int function = c.values[0] == 0 || c.values[0] == 1 ? c.values[0] : 255;
        const int number = c.values[1] >= 0 && c.values[1] <= 255 ? c.values[1] : 255;
        // Both values hold function * 256 + number, and an unknown function or number becomes 255
        // in its byte. Example: Learn with scene 5 gives 261.
        e.V1 = e.V2 = float(function * 256 + number);
        break;
    }
    case controllerfile::InputKind::Occupancy:
        shared(SharedInputBase(kind));
        e.V1 = float(c.values[0] >= 0 && c.values[0] <= 3 ? c.values[0] : 255);
        break;
    case controllerfile::InputKind::TimerTime:
        fixed(controllerfile::InputStateElement::SelectorTimer);
        e.V3 = float(SecondsOfDay(c.times[2]));
        e.ModeUnits = 0x50;
        break;
    case controllerfile::InputKind::Pseudo100:
        fixed(controllerfile::InputStateElement::SelectorPseudo100);
        e.ValueFormat = 0x16;
        e.V1 = 255;
        e.ModeUnits = keptMode;
        break;
    case controllerfile::InputKind::Weekdays:
        fixed(controllerfile::InputStateElement::SelectorTimer);
        e.V1 = float(c.values[0]);
        e.V2 = float(c.values[1]);
        e.V3 = float(c.values[2]);
        // Weekday positions are stored as they are; 7 is the invalid day.
        e.ModeUnits = 0x40;
        break;
    case controllerfile::InputKind::Fixed:
        e.Selector = controllerfile::InputStateElement::SelectorFixed;
        // Fixed keeps the mode that was read and takes only the fade-unit flag from the controls.
        e.ModeUnits = quint8(keptMode | (c.fadeMinutes ? 1 : 0));
        break;
    case controllerfile::InputKind::WindowState:
        e.Selector = c.selector >= 0 && c.selector <= 3
            ? quint8(4 + c.selector)
            : quint8(controllerfile::InputStateElement::SelectorNone);
        e.ValueFormat = 0x40;
        edited();
        // Window-state zero writes 0 and 0, otherwise 65535 and 1; Decode only checks whether both
        // are zero.
        e.V1 = c.windowZero ? 0 : 65535;
        e.V2 = c.windowZero ? 0 : 1;
        break;
    default:
        break;
    }
    return e;
}

} // namespace instate

namespace outstate {

int OptionOfSource(quint8 source)
{
    // Drive command and learn scene have options of their own, and a tracking source is its own
    // option number. Any other source shows as no action.
    if (source == controllerfile::OutputStateElement::SourceDriveCommand)
        return OptDriveCommand;
    if (controllerfile::OutputStateElement::IsTracking(source))
        return source;
    if (source == controllerfile::OutputStateElement::SourceLearnScene)
        return OptLearnScene;
    return OptNoAction;
}

quint8 SourceOfOption(int option)
{
    if (option == OptLearnScene)
        return controllerfile::OutputStateElement::SourceLearnScene;
    // Options from OptTrackingFirst up to OptDriveCommand are tracking sources, written as their
    // own number.
    if (option >= OptTrackingFirst && option < OptDriveCommand)
        return quint8(option);
    if (option == OptDriveCommand)
        return controllerfile::OutputStateElement::SourceDriveCommand;
    return controllerfile::OutputStateElement::SourceNoAction;
}

QString SpinValueToText(qint32 p, int tag)
{
    switch (tag) {
    case TagFunction:
        return p < 0 ? core::gInvalidText() : datapoints::GetSettingFunctionName(qint16(p));
    case TagSetting:
        // Settings are in half-percent steps: 101 shows as 50.5.
        return p == -1 ? core::gInvalidText() : NumberText(p / 2.0);
    case TagRotation:
        // Rotation is in 0.02-degree steps: 4500 shows as 90.
        return p == kRotationInvalid ? core::gInvalidText() : NumberText(p / 50.0);
    case TagDelay:
        return p == -1 ? core::gInvalidText() : QString::number(p);
    case TagValue:
        // Values 0 to 200 are half-percent steps covering 0 to 100 %.
        return p < 0 || p > 200 ? core::gInvalidText() : NumberText(p / 2.0);
    case TagState:
        return p == 0 ? QStringLiteral("OFF")
            : p == 1  ? QStringLiteral("ON")
                      : core::gInvalidText();
    default:
        return {};
    }
}

qint32 TextToSpinValue(const QString &text, int tag)
{
    switch (tag) {
    case TagFunction:
        for (qint16 f = 0; f <= 5; ++f)
            if (text == datapoints::GetSettingFunctionName(f))
                return f;
        return -1;
    case TagSetting:
    case TagValue:
        // 0 to 100 % is stored times 2; invalid is -1, refused is -2.
        return ScaledPosition(text, 0, 100, 2, -1, -2);
    case TagRotation:
        // -359 to 360 degrees is stored times 50; kRotationInvalid - 1 is the refused position.
        return ScaledPosition(text, -359, 360, 50, kRotationInvalid, kRotationInvalid - 1);
    case TagDelay:
        return ScaledPosition(text, 0, 254, 1, -1, -2);
    case TagState:
        return text == QLatin1String("OFF") ? 0
            : text == QLatin1String("ON")   ? 1
            : text == core::gInvalidText()  ? -1
                                            : -2;
    default:
        return 0;
    }
}

bool IsHexText(const QString &text, int n)
{
    if (text.size() != n)
        return false;
    for (QChar c : text)
        if (!std::isxdigit(c.unicode() < 128 ? int(c.unicode()) : 0))
            return false;
    return true;
}

int PickState(int value, int last, const std::function<QString(int)> &name)
{
    // A state counts when its name is neither empty nor "255". A value above 23 is tested by the
    // invalid text instead.
    const auto counts = [&](int s) {
        const QString t = s > 23 ? core::gInvalidText() : name(s);
        return !t.isEmpty() && t != QLatin1String("255");
    };
    if (counts(value))
        return value;
    // When moving down (value below last), the search goes downward first. Example: with states 3
    // and 7 named and 5 unnamed, moving from 6 to 5 gives 3, and moving from 4 to 5 gives 7.
    if (value < last)
        for (int c = value - 1; c >= 0; --c)
            if (counts(c))
                return c;
    // Up, or no named state below: the next named state above (24 counts as none).
    for (int c = value + 1; c < 24; ++c)
        if (counts(c))
            return c;
    return 24;
}

Shown Decode(controllerfile::OutputKind kind, const controllerfile::OutputStateElement &e)
{
    Shown s;
    s.option = OptionOfSource(e.Source);
    // States above 23 go to picker position 24, which means none.
    s.pickerState = e.P1 > 23 ? 24 : e.P1;
    s.function = controllerfile::SettingFunctionValid(e.P1)
        ? datapoints::GetSettingFunctionName(e.P1)
        : core::gInvalidText();
    s.setting = controllerfile::PercentStepsValid(e.P2) ? SpinValueToText(e.P2, TagSetting)
                                                        : core::gInvalidText();
    s.rotation = controllerfile::RotationValid(e.Rotation())
        ? SpinValueToText(e.Rotation(), TagRotation)
        : core::gInvalidText();
    s.value = controllerfile::PercentStepsValid(e.P1) ? SpinValueToText(e.P1, TagValue)
                                                      : core::gInvalidText();
    s.state = SpinValueToText(e.P2, TagState);
    // These are digits 4 to 11 of the element's hex, the eight that the raw kind edits.
    s.raw = e.ToHex().mid(4, 8);
    s.hand = e.ManualAllowed();
    s.delay = e.Delay < controllerfile::OutputStateElement::InvalidDelay ? QString::number(e.Delay)
                                                                         : core::gInvalidText();
    Q_UNUSED(kind);
    return s;
}

std::optional<controllerfile::OutputStateElement> Encode(
    controllerfile::OutputKind kind, int iState, const Controls &c)
{
    controllerfile::OutputStateElement e;
    e.State = quint8(iState);
    e.Source = SourceOfOption(c.option);
    // Tracking is derived from the chosen source.
    e.Tracking = controllerfile::OutputStateElement::TrackingFor(e.Source);
    e.Hand = c.hand ? 1 : 0;
    e.Delay = quint8(c.delay & 0xFF);
    // Only learn scene stores the picker's state in P1.
    if (c.option == OptLearnScene)
        e.P1 = quint8(c.pickerState & 0xFF);
    if (c.option == OptDriveCommand && kind == controllerfile::OutputKind::Setting) {
        e.P1 = quint8(c.function & 0xFF);
        e.P2 = quint8(c.setting & 0xFF);
        // ClampAngleToHex gives the rotation as hex, which is read back as a 16-bit number.
        e.P3 = quint16(datapoints::ClampAngleToHex(c.rotation).toUShort(nullptr, 16));
    } else if (c.option == OptDriveCommand && kind == controllerfile::OutputKind::Switch) {
        e.P1 = quint8(c.value & 0xFF);
        e.P2 = quint8(c.state & 0xFF);
    }
    if (kind == controllerfile::OutputKind::Raw) {
        // A raw text that is not exactly eight hex digits gives no element.
        if (!IsHexText(c.raw, 8))
            return std::nullopt;
        const QString hex = e.ToHex();
        // The raw digits replace digits 4 to 11 of the hex built from the controls, and the result
        // is parsed back into an element.
        return controllerfile::OutputStateElement::FromHex(
            hex.left(4) + c.raw.toUpper() + hex.mid(12));
    }
    return e;
}

} // namespace outstate

} // namespace controller
