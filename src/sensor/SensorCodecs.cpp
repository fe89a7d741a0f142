/*
 * Checks and converts the device's hex values and the editors' texts for the sensor and node
 * pages. Hex goes in as exact packed digits or small integers; editor texts go through
 * pages::EditorNumber and range checks. Text-to-hex conversions give "" for any entry they refuse,
 * and the invalid text maps to each quantity's invalid code.
 */
#include "sensor/SensorCodecs.h"

#include "pages/EditorNumber.h"

#include <QLocale>
#include <cctype>
#include <cmath>

namespace sensor {

namespace {

std::optional<quint32> ReadHex(const QString &hex, int maxDigits)
{
    // At most eight digits, so the value always fits in 32 bits.
    if (hex.isEmpty() || hex.size() > maxDigits)
        return std::nullopt;
    bool ok = false;
    const quint32 value = hex.toUInt(&ok, 16);
    // toUInt accepts a "0x" prefix and blanks; a device value must be plain digits.
    for (QChar c : hex)
        if (!std::isxdigit(c.toLatin1()))
            return std::nullopt;
    return ok ? std::optional<quint32>(value) : std::nullopt;
}

} // namespace

std::optional<QByteArray> PackedHexBytes(const QString &hex, qsizetype byteCount)
{
    if (hex.size() != 2 * byteCount)
        return std::nullopt;
    // Characters above 0x7F are refused before toLatin1, so no wide character can pass as a digit.
    for (QChar c : hex)
        if (c.unicode() > 0x7F || !std::isxdigit(c.toLatin1()))
            return std::nullopt;
    return QByteArray::fromHex(hex.toLatin1());
}

QString BytesToPackedHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

std::optional<qint32> ReadEditorValue(
    const QString &text, const QString &invalidText, qint32 low, qint32 high, qint32 invalidStep)
{
    if (text == invalidText)
        return invalidStep;
    const std::optional<qint32> n = pages::EditorNumber(text);
    if (!n || (*n != invalidStep && (*n < low || *n > high)))
        return std::nullopt;
    return n;
}

std::optional<QString> HeartbeatHexToText(const QString &hex, const QString &invalidText)
{
    const std::optional<quint32> n = ReadHex(hex, 8);
    if (!n)
        return std::nullopt;
    // Zero, 0xFF and anything wider than a byte show the invalid text.
    return *n >= 1 && *n <= 254 ? QString::number(*n) : invalidText;
}

QString HeartbeatTextToHex(const QString &text, const QString &invalidText)
{
    if (text == invalidText)
        return QStringLiteral("FF");
    const std::optional<qint32> n = pages::EditorNumber(text);
    if (!n || *n < 1 || *n > 254)
        return {};
    // Entering 10 gives "0A".
    return QStringLiteral("%1").arg(*n, 2, 16, QLatin1Char('0')).toUpper();
}

std::optional<QString> FacadeHexToText(const QString &hex, const QString &invalidText)
{
    const std::optional<quint32> raw = ReadHex(hex, 4);
    if (!raw)
        return std::nullopt;
    // The word is taken as signed 16 bits, so 0x8000 and up are negative and invalid, like 7FFF
    // (32767).
    const qint16 n = qint16(quint16(*raw));
    if (n < 0 || n >= 18000)
        return invalidText;
    // Raw 0x0019 (25) gives 0.5 in the user's locale; seven significant digits show every 0.02
    // step.
    return QLocale().toString(n / 50.0, 'g', 7);
}

QString FacadeTextToHex(const QString &text, const QString &invalidText)
{
    if (text == invalidText)
        return QStringLiteral("7FFF");
    const std::optional<qint32> degrees = pages::EditorNumber(text);
    if (!degrees || *degrees < 0 || *degrees > 359)
        return {};
    // 359 degrees give 17950, "461E".
    return QStringLiteral("%1").arg(*degrees * 50, 4, 16, QLatin1Char('0')).toUpper();
}

bool IsValidSettingHex(const QString &hex)
{
    const std::optional<quint32> value = hex.size() == 8 ? ReadHex(hex, 8) : std::nullopt;
    if (!value)
        return false;
    // The top byte is the function, the next the setting, and the low word the signed rotation.
    const quint32 function = *value >> 24;
    const quint32 setting = (*value >> 16) & 0xFF;
    const qint16 rotation = qint16(quint16(*value & 0xFFFF));
    return (function <= 5 || function == 255) && (setting <= 200 || setting == 255)
        && ((rotation >= -17950 && rotation <= 18000) || rotation == 32767);
}

} // namespace sensor
