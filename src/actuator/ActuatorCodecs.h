#pragma once

#include <QString>
#include <optional>
#include <utility>

// Conversions of the actuator channel pages (timing, blind parameters, SMI settings) between the
// device's hex values, the editors' positions (steps) and the texts shown. No widgets; the
// invalid text is passed in. Numbers follow the user's locale; a typed number is checked against
// the bounds the page shows, then rounded to the nearest step with halves to the even neighbour.
namespace actuator {

// Exactly `digits` hex digits of either case; nothing otherwise.
std::optional<quint32> ReadHexDigits(const QString &hex, int digits);
// The low `digits` hex digits of value, upper case, with leading zeros.
QString HexDigits(quint32 value, int digits);

enum class ActuatorField {
    Time, // one byte of 0.15 s steps: 0 to 254 (0 to 38.1 s); FF invalid
    ShortPulses, // one byte, a count 0 to 255
    Angle, // two bytes, signed 0.02 degree: -17999 to 18000 (-359.98 to 360); 7FFF invalid
    Pulses, // two bytes, a count 0 to 65535
    DeltaLength, // one byte 0 to 100; FF invalid
    DeltaAngle, // one byte 0 to 126; FF invalid
};

// The editor range of a field. invalidStep is the position that stands for the invalid code
// (the spin edit's invalid value), kept apart from the range; none for the counts.
struct FieldRange
{
    qint32 low;
    qint32 high;
    std::optional<qint32> invalidStep;
    int hexDigits;
};
FieldRange RangeOf(ActuatorField field);

// A step in range as its text (seconds, degrees or a count), the invalid step as invalidText,
// anything else "".
QString StepToText(ActuatorField field, qint32 step, const QString &invalidText);
// A typed text: a number within the bounds shown gives its step, invalidText the invalid step.
// Nothing for anything else (too large, negative, not a number), so the page shows the entry as
// invalid and writes nothing; a time above 38.1 s is refused, never turned into the invalid code.
std::optional<qint32> TextToStep(
    ActuatorField field, const QString &text, const QString &invalidText);
// The device value as a step, the invalid code as the invalid step; a value outside the range
// stays as it is (an angle of 18001 then looks like the invalid step, so pages write back through
// ShownValue). Nothing for a text that is not the field's width of hex digits.
std::optional<qint32> HexToStep(ActuatorField field, const QString &hex);
// A step in range or the invalid step as the device value; "" (not written) otherwise.
QString StepToHex(ActuatorField field, qint32 step);
// The device value as shown: StepToText in range or for the invalid code; a value outside the
// range as it is (its plain number). Nothing for a text that is not hex of the field's width.
std::optional<QString> HexToText(
    ActuatorField field, const QString &hex, const QString &invalidText);

// One value of a page as read and shown. Until its text is edited, the value read is written back
// byte for byte, so an out-of-range device value survives a Write of the other items.
class ShownValue
{
public:
    explicit ShownValue(ActuatorField field)
        : m_field(field)
    {
    }
    // The text for a device value; nothing, and nothing kept, for a text that is not hex.
    std::optional<QString> Show(const QString &hex, const QString &invalidText);
    // What to write for the control's text: the value read while the text is still the one shown,
    // else the text converted; nothing when the text is refused.
    std::optional<QString> Hex(const QString &text, const QString &invalidText) const;

private:
    ActuatorField m_field;
    QString m_hex;
    QString m_text;
};

// Send-on-delta: length byte, then angle byte. Nothing for a text that is not 4 hex digits.
std::optional<std::pair<QString, QString>> SplitSendOnDelta(const QString &hex);

// Timing page: "00" is off, any other byte on (a 02 read shows ticked); written as 00 or 01.
bool AmericanModeFromHex(const QString &hex);
QString AmericanModeToHex(bool on);

// The factory presets of the timing page: t1 0.3 s, t2 2.4 s, t Pause 0.45 s, 10 short pulses,
// American mode on.
struct TimingPresets
{
    static constexpr qint32 kDelay = 2;
    static constexpr qint32 kHold = 16;
    static constexpr qint32 kBreak = 3;
    static constexpr qint32 kShortPulses = 10;
    static constexpr bool kAmerican = true;
};

// SMI settings page. A set of SMI lines (bit 1 line 1, 2 line 2, 4 line 3) as "1,2,3"; 0 gives
// "", a digit 8 to F is shown as that hex digit.
QString LineSetText(int digit);
// A SmiLineMap byte as the lines read from (high digit) and written to (low digit).
std::optional<std::pair<QString, QString>> LineMapTexts(const QString &hex);
// The reference motor's slot as a decimal number; FF (none) gives "".
std::optional<QString> ReferenceMotorText(const QString &hex);
// The numbers (0 to 15) of the set bits of a MotorMask, ascending, joined by ","; 0000 gives "".
std::optional<QString> MotorMaskSlots(const QString &hex);
// The channel (0 to 5) of an actuator block by its 0-based LonMark index; -1 for another object.
qint16 ActuatorChannel(qint16 lonMarkIndex);

} // namespace actuator
