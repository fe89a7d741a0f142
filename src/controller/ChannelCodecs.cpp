/*
 * Converts the shared inputs' spin positions to text and back, choosing range and scale by the
 * control's tag. It also turns positions and texts into the hex the device block takes. Text to
 * position goes through Scaled, which keeps the invalid text apart from a refused text by giving
 * each its own sentinel position. Encoding relies on the datapoints hex helpers.
 */
#include "controller/ChannelCodecs.h"

#include "datapoints/HexText.h"
#include "datapoints/ValueCodecs.h"
#include "pages/SettingCodecs.h"

#include <cmath>

namespace controller {

using pages::NumberText;
using pages::ReadSingleNumber;
using pages::SingleText;

namespace {

// A typed number within low..high (single precision) times scale, rounded; refused otherwise.
qint32 Scaled(const QString &text, const QString &invalidText, float low, float high, float scale,
    qint32 invalid, qint32 refused)
{
    // The invalid text is matched before parsing, so it maps to its own position even though it is
    // not a number.
    if (text == invalidText)
        return invalid;
    const std::optional<float> v = pages::ReadSingleNumber(text);
    // The bounds are compared as single precision, so each limit acts as the float nearest to it.
    if (!v || *v < low || *v > high)
        return refused;
    // Example: terminal load 1.5 times 200 gives position 300. nearbyint follows the current
    // rounding mode, which by default rounds halves to even.
    return qint32(std::nearbyint(*v * scale));
}

std::optional<quint32> HexField(const QString &hex, int from, int digits)
{
    const QString part = hex.mid(from, digits);
    bool ok = false;
    const quint32 v = part.toUInt(&ok, 16);
    // The size check refuses a piece cut short by the end of the text. The hex check refuses
    // anything toUInt accepts beyond plain hex digits.
    if (!ok || part.size() != digits || !datapoints::IsHexString(part.toUpper()))
        return std::nullopt;
    return v;
}

} // namespace

QString ChannelSpinToText(qint16 tag, qint32 position, const QString &invalidText)
{
    switch (tag) {
    case TagWind0:
    case TagWind1:
        // Wind positions are whole m/s and are shown without scaling.
        return position >= 0 && position <= 200 ? QString::number(position) : invalidText;
    case TagOcc0:
    case TagOcc1:
        return position == -1 ? invalidText : datapoints::GetOccupancyName(qint16(position));
    case TagTermLoad0:
    case TagTermLoad1:
        if (position == 32767)
            return invalidText;
        // Steps of 0.005 %: position 300 shows as 1.5. A position outside 16 bits is shown as the
        // bare number.
        return position >= -32768 && position <= 32766 ? pages::NumberText(position / 200.0)
                                                       : QString::number(position);
    case TagLux0:
    case TagLux1:
        // Brightness is in 2-lux steps shown as klx, 500 positions per klx; position 65534 shows
        // as 131.068.
        return position >= 0 && position <= 65534 ? pages::SingleText(float(position) / 500.0f)
                                                  : invalidText;
    case TagElev0:
    case TagAzi0:
    case TagElev1:
    case TagAzi1:
        // Angles are in 0.02-degree steps: position 4500 shows as 90.
        return position >= -17999 && position <= 18000 ? pages::NumberText(position / 50.0)
                                                       : invalidText;
    default:
        return {};
    }
}

qint32 ChannelTextToSpin(qint16 tag, const QString &text, const QString &invalidText)
{
    switch (tag) {
    case TagWind0:
    case TagWind1:
        // The invalid and refused positions per kind are: wind -1 and -2, terminal load 32767 and
        // 32768, brightness -1 and -2, angles 18001 and 18002.
        return Scaled(text, invalidText, 0.0f, 200.0f, 1.0f, -1, -2);
    case TagOcc0:
    case TagOcc1:
        return datapoints::GetOccupancyCode(text);
    case TagTermLoad0:
    case TagTermLoad1:
        // 163.83 times 200 gives 32766, the top position shown as a number; -163.84 gives -32768.
        return Scaled(text, invalidText, -163.84f, 163.83f, 200.0f, 32767, 32768);
    case TagLux0:
    case TagLux1:
        return Scaled(text, invalidText, 0.0f, 131.07f, 500.0f, -1, -2);
    case TagElev0:
    case TagAzi0:
    case TagElev1:
    case TagAzi1:
        // The limits -359.98 and 360 times 50 give exactly -17999 and 18000, the ends of the range
        // ChannelSpinToText shows.
        return Scaled(text, invalidText, -359.98f, 360.0f, 50.0f, 18001, 18002);
    default:
        return 0;
    }
}

QString EncodeWind(qint32 position, const QString &lastHex)
{
    // Position -1 is the invalid wind and is written as FFFF.
    if (position == -1)
        return QStringLiteral("FFFF");
    if (position < 0 || position > 200)
        return {};
    // The read tenths are kept. Example: read hex 0041 is 65 tenths, and 65 / 10 = 6, so position
    // 6 rewrites 0041 rather than the hex of 60.
    if (const auto raw = HexField(lastHex, 0, 4);
        raw && lastHex.size() == 4 && *raw / 10 == quint32(position))
        return lastHex.toUpper();
    return datapoints::ToHex4(position * 10);
}

QString EncodeOccupancy(qint32 position)
{
    return position >= 0 && position <= 3 ? datapoints::ToHex2(qint16(position))
                                          : QStringLiteral("FF");
}

QString EncodeTerminalLoad(qint32 position)
{
    return datapoints::ToHex4(position == 32767 ? 32767 : position);
}

QString EncodeLuxAstro(const QString &lux, const QString &elevation, const QString &azimuth)
{
    const QString l = datapoints::EncodeBrightness(lux);
    const QString e = datapoints::EncodeAngle(elevation);
    const QString a = datapoints::EncodeAngle(azimuth);
    // If any helper gives an empty text, the whole result is empty, so no partial text is
    // returned.
    if (l.isEmpty() || e.isEmpty() || a.isEmpty())
        return {};
    return l + e + a;
}

std::optional<QString> EncodeScene(const QString &text)
{
    if (!datapoints::IsValidSceneText(text))
        return std::nullopt; // the user's entry, not the channel's: nothing to throw about
    return datapoints::MapSNVTsceneToHex(text);
}

std::optional<qint32> SceneTail(const QString &text)
{
    qsizetype start = text.size();
    // Only ASCII digits are walked back over. Example: "SC_RECALL 12" stops at the blank and gives
    // 12. When start stays at the end there are no digits; when it reaches 0 the whole text is a
    // number.
    while (start > 0 && text.at(start - 1).isDigit() && text.at(start - 1).unicode() < 128)
        --start;
    if (start == text.size() || start == 0)
        return std::nullopt;
    return text.mid(start).toInt();
}

} // namespace controller
