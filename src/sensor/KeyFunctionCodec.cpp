/*
 * Reads and edits one key-function command kept as four raw bytes: function code, setting and a
 * signed big-endian rotation. The getters turn bytes into list indexes and editor texts; each
 * setter writes only when what the row would show changes, so bytes that read the same, such as an
 * odd setting, survive a round trip through the editors.
 */
#include "sensor/KeyFunctionCodec.h"

#include "sensor/SensorCodecs.h"

#include <cmath>

namespace sensor {

namespace {

constexpr quint8 kInvalidFunction = 0xFE;
constexpr quint8 kSetNul = 0xFF;
constexpr quint8 kInvalidSetting = 0xFF;
constexpr qint16 kInvalidRotation = 0x7FFF;

} // namespace

KeyFunctionRow::KeyFunctionRow()
    : m_bytes(QByteArray::fromHex("FFFF7FFF"))
{
}

QStringList KeyFunctionRow::FunctionNames()
{
    return { QStringLiteral("SET_OFF"), QStringLiteral("SET_ON"), QStringLiteral("SET_DOWN"),
        QStringLiteral("SET_UP"), QStringLiteral("SET_STOP"), QStringLiteral("SET_STATE"),
        QStringLiteral("SET_NUL") };
}

std::optional<KeyFunctionRow> KeyFunctionRow::Decode(const QString &hex)
{
    const std::optional<QByteArray> b = PackedHexBytes(hex, 4);
    if (!b)
        return std::nullopt;
    KeyFunctionRow row;
    row.m_bytes = *b;
    return row;
}

QString KeyFunctionRow::Encode() const
{
    return BytesToPackedHex(m_bytes);
}

int KeyFunctionRow::functionIndex() const
{
    const quint8 code = quint8(m_bytes.at(0));
    // Codes 0 to 5 are their own index; 0xFF is SET_NUL, and every other code shows as the invalid
    // entry.
    if (code <= 5)
        return code;
    return code == kSetNul ? kSetNulIndex : kInvalidIndex;
}

bool KeyFunctionRow::setFunctionIndex(int index)
{
    if (index < 0 || index > kInvalidIndex)
        return false;
    // With a code such as 0x10 already showing the invalid entry, choosing that entry again keeps
    // 0x10 instead of writing FE.
    if (index != functionIndex()) {
        m_bytes[0] = char(index <= 5 ? index : index == kSetNulIndex ? kSetNul : kInvalidFunction);
    }
    return true;
}

QString KeyFunctionRow::settingText(const QString &invalidText) const
{
    const quint8 raw = quint8(m_bytes.at(1));
    const double percent = std::nearbyint(raw / 2.0);
    // Raw 5 gives 2.5, shown as 2; raw 201 and up, 255 included, exceed 100 percent and show the
    // invalid text.
    return raw / 2.0 <= kSettingHigh ? QString::number(qint32(percent)) : invalidText;
}

QString KeyFunctionRow::rotationText(const QString &invalidText) const
{
    const qint16 raw = qint16((quint8(m_bytes.at(2)) << 8) | quint8(m_bytes.at(3)));
    // The range holds for the device's value, before it is rounded to whole degrees.
    const double degrees = raw / 50.0;
    // Raw 6325 is 126.5 degrees, over 126, so it shows the invalid text although it would round to
    // 126; 7FFF, 655.34 degrees, is always invalid.
    return degrees >= kRotationLow && degrees <= kRotationHigh
        ? QString::number(qint32(std::nearbyint(degrees)))
        : invalidText;
}

bool KeyFunctionRow::setSettingText(const QString &text, const QString &invalidText)
{
    const std::optional<qint32> v
        = ReadEditorValue(text, invalidText, kSettingLow, kSettingHigh, kSettingInvalidStep);
    if (!v)
        return false;
    const QString shown = *v == kSettingInvalidStep ? invalidText : QString::number(*v);
    // Raw 5 shows "2", so entering "2" keeps 5; a different value writes twice the percent, and
    // the invalid entry writes 0xFF.
    if (shown != settingText(invalidText))
        m_bytes[1] = char(*v == kSettingInvalidStep ? kInvalidSetting : *v * 2);
    return true;
}

bool KeyFunctionRow::setRotationText(const QString &text, const QString &invalidText)
{
    const std::optional<qint32> v
        = ReadEditorValue(text, invalidText, kRotationLow, kRotationHigh, kRotationInvalidStep);
    if (!v)
        return false;
    const QString shown = *v == kRotationInvalidStep ? invalidText : QString::number(*v);
    if (shown != rotationText(invalidText)) {
        // Entering -128 writes -6400, bytes E7 00; the invalid entry writes 7FFF.
        const quint16 raw = quint16(*v == kRotationInvalidStep ? kInvalidRotation : *v * 50);
        m_bytes[2] = char(raw >> 8);
        m_bytes[3] = char(raw & 0xFF);
    }
    return true;
}

} // namespace sensor
