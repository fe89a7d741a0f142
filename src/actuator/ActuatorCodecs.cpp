/*
 * Converts each actuator field between three forms: the device's hex value, the spin editor's
 * integer step and the text shown. RangeOf gives a field's step range, invalid step and hex width.
 * BoundsOf gives the shown limits and the scale between text and step. ReadDeviceValue turns hex
 * into a signed or unsigned number and flags the invalid code. ShownValue keeps the last hex and
 * text shown, so an unedited value is written back unchanged.
 */
#include "actuator/ActuatorCodecs.h"

#include "datapoints/DeviceLayout.h"

#include <QLocale>
#include <QStringList>
#include <cmath>

namespace actuator {

namespace {

QString DecimalText(double value)
{
    // Shortest round-trip form, so a time of 3 steps shows as 0.45 and not as a long binary
    // expansion.
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', QLocale::FloatingPointShortest);
}

// The shown bounds of a typed number; steps = number x perUnit / units (3 steps are 0.45 s).
struct TypedBounds
{
    // The limits are floats so that TextToStep compares a typed number at single precision, where
    // float(38.1) equals the top exactly.
    float low;
    float high;
    double perUnit;
    double units;
};

// Time: 20 steps per 3 s, so one step is 0.15 s and 254 steps are 254 x 3 / 20 = 38.1. Angle: 50
// steps per degree, so -17999 steps are -359.98. Other fields use their step range directly at
// scale 1.
TypedBounds BoundsOf(ActuatorField field)
{
    switch (field) {
    case ActuatorField::Time:
        return { 0.0f, 38.1f, 20.0, 3.0 };
    case ActuatorField::Angle:
        return { -359.98f, 360.0f, 50.0, 1.0 };
    default: {
        const FieldRange range = RangeOf(field);
        return { float(range.low), float(range.high), 1.0, 1.0 };
    }
    }
}

// The device value as a number (signed for angles); invalidCode for the field's invalid code.
struct DeviceValue
{
    qint32 value;
    bool invalidCode;
};

std::optional<DeviceValue> ReadDeviceValue(ActuatorField field, const QString &hex)
{
    const FieldRange range = RangeOf(field);
    // ReadHexDigits enforces the field's exact width, so "7F" is refused for a four-digit angle.
    const std::optional<quint32> raw = ReadHexDigits(hex, range.hexDigits);
    if (!raw)
        return std::nullopt;
    if (field == ActuatorField::Angle)
        return DeviceValue { qint32(qint16(quint16(*raw))), *raw == 0x7FFF };
    // FF is the invalid code only for fields that have an invalid step. For ShortPulses, FF is the
    // count 255.
    return DeviceValue { qint32(*raw), range.invalidStep && *raw == 0xFF };
}

bool InRange(const FieldRange &range, qint32 step)
{
    return step >= range.low && step <= range.high;
}

} // namespace

std::optional<quint32> ReadHexDigits(const QString &hex, int digits)
{
    // Eight digits at most, so every accepted value fits in a quint32.
    if (hex.size() != digits || digits > 8)
        return std::nullopt;
    for (QChar c : hex) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f')))
            return std::nullopt;
    }
    return hex.toUInt(nullptr, 16);
}

QString HexDigits(quint32 value, int digits)
{
    // The mask keeps only the low digits of a negative step, so -1 at 4 digits gives FFFF. Eight
    // digits skip the mask, because a 32-bit shift is undefined.
    if (digits < 8)
        value &= (1u << (4 * digits)) - 1;
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

FieldRange RangeOf(ActuatorField field)
{
    // The invalid step sits just outside the range: 255 above Time's 254, 18001 above the angle's
    // 18000, and -1 below the deltas' 0. The counts have none.
    switch (field) {
    case ActuatorField::Time:
        return { 0, 254, 255, 2 };
    case ActuatorField::ShortPulses:
        return { 0, 255, std::nullopt, 2 };
    case ActuatorField::Angle:
        return { -17999, 18000, 18001, 4 };
    case ActuatorField::Pulses:
        return { 0, 65535, std::nullopt, 4 };
    case ActuatorField::DeltaLength:
        return { 0, 100, -1, 2 };
    case ActuatorField::DeltaAngle:
        return { 0, 126, -1, 2 };
    }
    // Fallback for a value outside the enum: an empty range, so every step other than 0 is out of
    // range.
    return { 0, 0, std::nullopt, 2 };
}

QString StepToText(ActuatorField field, qint32 step, const QString &invalidText)
{
    const FieldRange range = RangeOf(field);
    // An empty optional never equals a step, so the counts skip this check.
    if (range.invalidStep == step)
        return invalidText;
    if (!InRange(range, step))
        return {};
    const TypedBounds bounds = BoundsOf(field);
    // Counts and deltas show their step as a plain integer.
    if (bounds.perUnit == 1.0)
        return QString::number(step);
    return DecimalText(step * bounds.units / bounds.perUnit);
}

std::optional<qint32> TextToStep(
    ActuatorField field, const QString &text, const QString &invalidText)
{
    const FieldRange range = RangeOf(field);
    // The invalid text is tried first. For a count it is then just a text that fails to parse.
    if (range.invalidStep && text == invalidText)
        return range.invalidStep;
    bool ok = false;
    const double number = QLocale().toDouble(text, &ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    const TypedBounds bounds = BoundsOf(field);
    const float single = float(number);
    // The negated test also refuses NaN. For example, 38.1 equals float(38.1) and passes, while
    // 38.12 is refused.
    if (!(single >= bounds.low && single <= bounds.high))
        return std::nullopt;
    // For example, 0.2 s gives 0.2 x 20 / 3 = 1.33, which rounds to step 1 (0.15 s).
    return qint32(std::nearbyint(number * bounds.perUnit / bounds.units));
}

std::optional<qint32> HexToStep(ActuatorField field, const QString &hex)
{
    const std::optional<DeviceValue> raw = ReadDeviceValue(field, hex);
    if (!raw)
        return std::nullopt;
    // invalidCode is only set for fields with an invalid step, so the dereference always has a
    // value.
    return raw->invalidCode ? *RangeOf(field).invalidStep : raw->value;
}

QString StepToHex(ActuatorField field, qint32 step)
{
    const FieldRange range = RangeOf(field);
    // The angle is the only four-digit field with an invalid step.
    if (range.invalidStep == step)
        return range.hexDigits == 4 ? QStringLiteral("7FFF") : QStringLiteral("FF");
    if (!InRange(range, step))
        return {};
    return HexDigits(quint32(step), range.hexDigits);
}

std::optional<QString> HexToText(
    ActuatorField field, const QString &hex, const QString &invalidText)
{
    const std::optional<DeviceValue> raw = ReadDeviceValue(field, hex);
    if (!raw)
        return std::nullopt;
    if (raw->invalidCode)
        return invalidText;
    if (InRange(RangeOf(field), raw->value))
        return StepToText(field, raw->value, invalidText);
    // An out-of-range value shows as its raw number: angle 4651 shows "18001" and delta length 65
    // shows "101".
    return QString::number(raw->value);
}

std::optional<QString> ShownValue::Show(const QString &hex, const QString &invalidText)
{
    const std::optional<QString> text = HexToText(m_field, hex, invalidText);
    // A refused hex leaves the previous hex and text in place.
    if (text) {
        m_hex = hex.toUpper();
        m_text = *text;
    }
    return text;
}

std::optional<QString> ShownValue::Hex(const QString &text, const QString &invalidText) const
{
    // An empty m_hex means nothing has been shown yet, so the text is always converted.
    if (!m_hex.isEmpty() && text == m_text)
        return m_hex;
    const std::optional<qint32> step = TextToStep(m_field, text, invalidText);
    if (!step)
        return std::nullopt;
    return StepToHex(m_field, *step);
}

std::optional<std::pair<QString, QString>> SplitSendOnDelta(const QString &hex)
{
    if (!ReadHexDigits(hex, 4))
        return std::nullopt;
    return std::make_pair(hex.left(2).toUpper(), hex.mid(2).toUpper());
}

bool AmericanModeFromHex(const QString &hex)
{
    return hex != QLatin1String("00");
}

QString AmericanModeToHex(bool on)
{
    return on ? QStringLiteral("01") : QStringLiteral("00");
}

QString LineSetText(int digit)
{
    static const char *const kSets[] = { "", "1", "2", "1,2", "3", "1,3", "2,3", "1,2,3" };
    if (digit >= 0 && digit < 8)
        return QString::fromLatin1(kSets[digit]);
    return digit < 16 && digit >= 0 ? QString::number(digit, 16).toUpper() : QString();
}

std::optional<std::pair<QString, QString>> LineMapTexts(const QString &hex)
{
    const std::optional<quint32> byte = ReadHexDigits(hex, 2);
    if (!byte)
        return std::nullopt;
    // High digit first: byte 35 gives ("1,2", "1,3").
    return std::make_pair(LineSetText(int(*byte >> 4)), LineSetText(int(*byte & 0xF)));
}

std::optional<QString> ReferenceMotorText(const QString &hex)
{
    const std::optional<quint32> slot = ReadHexDigits(hex, 2);
    if (!slot)
        return std::nullopt;
    return *slot == 0xFF ? QString() : QString::number(*slot);
}

std::optional<QString> MotorMaskSlots(const QString &hex)
{
    const std::optional<quint32> mask = ReadHexDigits(hex, 4);
    if (!mask)
        return std::nullopt;
    QStringList numbers;
    // Bit 0 is slot 0: mask 0005 gives "0,2".
    for (int bit = 0; bit < 16; ++bit)
        if ((*mask >> bit) & 1)
            numbers << QString::number(bit);
    return numbers.join(u',');
}

qint16 ActuatorChannel(qint16 lonMarkIndex)
{
    const qint16 channel = lonMarkIndex - datapoints::DeviceLayout::FirstActuator;
    // The channel is counted from the first actuator block. An index outside the BlockCount blocks
    // gives -1.
    return channel >= 0 && channel < datapoints::DeviceLayout::BlockCount ? channel : qint16(-1);
}

} // namespace actuator
