/*
 * Converts a setting's three fields (function, setting, rotation) between up-down positions,
 * display texts and an eight-digit hex form. Function positions 0 to 5 map to names, setting
 * positions count half steps and rotation positions fiftieths. DecodeSetting reads two hex bytes
 * and a signed 16-bit word into texts, and EncodeSetting packs positions back. In the hex form,
 * 255 or 32767 marks a field as invalid.
 */
#include "pages/SettingCodecs.h"

#include <QLocale>
#include <array>
#include <cmath>

namespace pages {

namespace {

// The index is the function position; SettingTextToPosition finds the position by matching these
// names in order.
const std::array<const char *, 6> kFunctions
    = { "SET_OFF", "SET_ON", "SET_DOWN", "SET_UP", "SET_STOP", "SET_STATE" };

QLocale Plain()
{
    QLocale loc;
    loc.setNumberOptions(loc.numberOptions() | QLocale::OmitGroupSeparator);
    return loc;
}

std::optional<quint32> Hex(const QString &hex, qsizetype from, qsizetype digits)
{
    bool ok = false;
    const QString part = hex.mid(from, digits);
    const quint32 v = part.toUInt(&ok, 16);
    // toUInt alone would take a sign or a short tail from mid, so exactly `digits` unsigned hex
    // digits are required; for example, "1A2" asked for 4 digits is refused.
    if (!ok || part.size() != digits || part.startsWith('+') || part.startsWith('-'))
        return std::nullopt;
    return v;
}

QString Hex2(qint32 v)
{
    return QStringLiteral("%1").arg(quint32(v) & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

QString Hex4(qint32 v)
{
    return QStringLiteral("%1").arg(quint32(v) & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString NumberText(double value)
{
    return Plain().toString(value, 'g', QLocale::FloatingPointShortest);
}

QString SingleText(float value)
{
    // Seven significant digits, the precision a float holds.
    return Plain().toString(double(value), 'g', 7);
}

std::optional<float> ReadSingleNumber(const QString &text)
{
    bool ok = false;
    const double v = QLocale().toDouble(text.trimmed(), &ok);
    // Values beyond about 3.4e38 are refused so the cast to float stays finite.
    if (!ok || !std::isfinite(v) || std::fabs(v) > 3.4e38)
        return std::nullopt;
    return float(v);
}

SettingRange RangeOf(SettingField field)
{
    switch (field) {
    case SettingField::Function:
        return { 0, 5, -1, -2 };
    case SettingField::Setting:
        return { 0, 200, -1, -2 };
    case SettingField::Rotation:
        break;
    }
    return { -17999, 18000, 18001, 18002 };
}

QString SettingPositionToText(SettingField field, qint32 position, const QString &invalidText)
{
    switch (field) {
    case SettingField::Function:
        if (position >= 0 && position < qint32(kFunctions.size()))
            return QLatin1String(kFunctions[position]);
        // 255 is the invalid byte of the hex form, and -1 is the up-down's invalid position.
        return position == 255 || position == -1 ? invalidText : QString::number(position);
    case SettingField::Setting:
        return position == -1 ? invalidText : NumberText(position / 2.0);
    case SettingField::Rotation:
        break;
    }
    // For example, position 9000 gives "180" and -17999 gives "-359.98".
    return position == 18001 ? invalidText : SingleText(float(position) / 50.0f);
}

qint32 SettingTextToPosition(SettingField field, const QString &text, const QString &invalidText)
{
    const SettingRange range = RangeOf(field);
    if (text == invalidText)
        return range.invalid;
    if (field == SettingField::Function) {
        for (qsizetype i = 0; i < qsizetype(kFunctions.size()); ++i)
            if (text == QLatin1String(kFunctions[i]))
                return qint32(i);
        // "SET_NUL" is also read as the invalid value; any other unknown name is refused.
        return text == u"SET_NUL" ? range.invalid : range.refused;
    }
    const std::optional<float> v = ReadSingleNumber(text);
    if (!v)
        return range.refused;
    const float scale = field == SettingField::Setting ? 2.0f : 50.0f;
    const float low = field == SettingField::Setting ? 0.0f : -359.98f;
    const float high = field == SettingField::Setting ? 100.0f : 360.0f;
    if (*v < low || *v > high)
        return range.refused;
    // For example, rotation "45.5" gives 2275 and setting "37.5" gives 75.
    return qint32(std::nearbyint(*v * scale));
}

std::optional<SettingTexts> DecodeSetting(
    const QString &hex, bool strict, const QString &invalidText)
{
    if (hex.size() != 8)
        return std::nullopt;
    const auto f = Hex(hex, 0, 2);
    const auto s = Hex(hex, 2, 2);
    const auto r16 = Hex(hex, 4, 4);
    if (!f || !s || !r16)
        return std::nullopt;
    // The word is sign-extended: "FFFF" gives -1, while "7FFF" gives 32767, the invalid marker.
    const qint32 r = qint16(quint16(*r16));
    SettingTexts t;
    t.function = SettingPositionToText(SettingField::Function, qint32(*f), invalidText);
    if (*s <= 200)
        t.setting = NumberText(*s / 2.0);
    else
        t.setting = strict || *s == 255 ? invalidText : QString::number(*s);
    if (r >= -17999 && r <= 18000)
        t.rotation = SingleText(float(r) / 50.0f);
    else
        t.rotation = strict || r == 32767 ? invalidText : QString::number(r);
    t.valid = (*f <= 5 || *f == 255) && (*s <= 200 || *s == 255)
        && ((r >= -17999 && r <= 18000) || r == 32767);
    return t;
}

QString EncodeSetting(qint32 function, qint32 setting, qint32 rotation)
{
    // For example, (1, 75, 2275) gives "014B08E3", and rotation -1 gives "FFFF".
    return Hex2(function >= 0 && function <= 255 ? function : 255)
        + Hex2(setting >= 0 && setting <= 200 ? setting : 255)
        + Hex4(rotation >= -17999 && rotation <= 18000 ? rotation : 32767);
}

} // namespace pages
