/*
 * Converts between the texts the property controls show and the hex texts of device values. It
 * covers plain numbers scaled by 10, 500 or 50, a 12-digit record of one brightness and two
 * angles, and the named SNVT_setting, SNVT_scene and SNVT_occupancy structures. Encoders read text
 * through ReadNumber or ReadSingle and build hex with ToHex2 and ToHex4; decoders read hex with
 * ParseHex. The name tables here serve both directions, so an entry's index or code is its device
 * code.
 */
#include "datapoints/ValueCodecs.h"

#include "core/BaseRes.h"
#include "datapoints/CodecSupport.h"
#include "datapoints/HexText.h"

#include <array>

namespace datapoints {

using codecsupport::ParseHex;
using codecsupport::PlainLocale;
using codecsupport::ReadNumber;
using codecsupport::ReadSingle;
using codecsupport::RoundEven;
using platform::VbError;

namespace {

const QString kInvalid16 = QStringLiteral("FFFF");
const QString kInvalidAngle = QStringLiteral("7FFF");

// Indexed by function code: entry i is function i, so the six names cover codes 0 to 5.
const std::array<QString, 6> kSettingNames = {
    QStringLiteral("SET_OFF"),
    QStringLiteral("SET_ON"),
    QStringLiteral("SET_DOWN"),
    QStringLiteral("SET_UP"),
    QStringLiteral("SET_STOP"),
    QStringLiteral("SET_STATE"),
};

struct NamedCode
{
    QString name;
    int code;
};

// Each name carries its device code; SC_NUL stands for code 255, not for its index.
const std::array<NamedCode, 3> kSceneNames = { {
    { QStringLiteral("SC_RECALL"), 0 },
    { QStringLiteral("SC_LEARN"), 1 },
    { QStringLiteral("SC_NUL"), 255 },
} };

// Indexed by occupancy code 0 to 3; GetOccupancyCode returns the index it finds.
const std::array<QString, 4> kOccupancyNames = {
    QStringLiteral("OCCUPIED"),
    QStringLiteral("UNOCCUPIED"),
    QStringLiteral("BYPASS"),
    QStringLiteral("STANDBY"),
};

// Up to 7 significant digits, no trailing zeros, as a single-precision value is shown.
QString SingleText(float value)
{
    return PlainLocale().toString(double(value), 'g', 7);
}

QString DecodeRecordAngle(const QString &strRecord, int offset)
{
    // A record of any length other than 12 reads as invalid, so a short record never yields a
    // partial angle.
    if (strRecord.size() != 12)
        return core::gInvalidText();
    const QString h = strRecord.mid(offset, 4).toUpper();
    if (h == kInvalidAngle)
        return core::gInvalidText();
    const quint32 raw = ParseHex(h);
    // The four digits are a signed 16-bit count of fiftieths: "FF9C" is 65436, as qint16 -100,
    // shown as "-2".
    const float v = float(qint16(quint16(raw))) / 50.0f;
    if (v >= -359.98f && v <= 360.0f)
        return SingleText(v);
    // A value outside the range shows as the unsigned raw number: 30000 (600 degrees) shows
    // "30000".
    return QString::number(raw);
}

// The scene number after a name and one separator character, rounded; nothing when not numeric.
std::optional<double> SceneNumber(const QString &strValue, const QString &name)
{
    // Skips the name and exactly one character of any kind, so "SC_LEARN 7" and "SC_LEARN,7" both
    // read 7.
    const std::optional<double> v = ReadNumber(strValue.mid(name.size() + 1));
    if (!v)
        return std::nullopt;
    return RoundEven(*v);
}

} // namespace

QString EncodeTenths(const QString &strValue)
{
    // The number is rounded to a whole number first: "17" gives the hex of 170. A number outside
    // 0..200 falls through to the invalid check and gives "".
    if (const std::optional<double> v = ReadNumber(strValue)) {
        const double whole = RoundEven(*v);
        if (whole >= 0 && whole <= 200)
            return ToHex4(qint32(whole) * 10);
    }
    return strValue == core::gInvalidText() ? kInvalid16 : QString();
}

QString DecodeTenths(const QString &strHex)
{
    const quint32 raw = ParseHex(strHex);
    // Integer division drops the last digit, so raw 2009 still shows "200". FFFF (65535) fails
    // this test and reaches the invalid check.
    if (raw / 10 <= 200)
        return QString::number(raw / 10);
    if (strHex == kInvalid16)
        return core::gInvalidText();
    // Any other raw value above 2009 shows as its raw number.
    return QString::number(raw);
}

QString EncodeBrightness(const QString &strValue)
{
    if (const std::optional<float> number = ReadSingle(strValue)) {
        const float v = *number;
        // "1.5" gives the hex of 750; nearbyint rounds in the current rounding mode.
        if (v >= 0.0f && v <= 131.07f)
            return ToHex4(qint32(std::nearbyint(v * 500.0f)));
    }
    return strValue == core::gInvalidText() ? kInvalid16 : QString();
}

QString EncodeAngle(const QString &strValue)
{
    if (const std::optional<float> number = ReadSingle(strValue)) {
        const float v = *number;
        // The lower end is open: -360 is refused, while -359.98 gives -17999. The negative count
        // goes to ToHex4 as it is.
        if (v > -360.0f && v <= 360.0f)
            return ToHex4(qint32(std::nearbyint(v * 50.0f)));
    }
    return strValue == core::gInvalidText() ? kInvalidAngle : QString();
}

QString DecodeRecordBrightness(const QString &strRecord)
{
    if (strRecord.size() != 12)
        return core::gInvalidText();
    // Brightness is the first four digits, compared after upper-casing so "ffff" is invalid too.
    const QString h = strRecord.left(4).toUpper();
    if (h == kInvalid16)
        return core::gInvalidText();
    // "02EE" is 750, shown as "1.5".
    return SingleText(float(ParseHex(h)) / 500.0f);
}

QString DecodeRecordAngle1(const QString &strRecord)
{
    return DecodeRecordAngle(strRecord, 4);
}

QString DecodeRecordAngle2(const QString &strRecord)
{
    return DecodeRecordAngle(strRecord, 8);
}

QString ClampAngleToHex(qint32 lRaw)
{
    // Limits raw to -17999..18000 but lets 32767 through unchanged: 20000 becomes 18000 and -20000
    // becomes -17999.
    if (lRaw < -17999)
        lRaw = -17999;
    else if (lRaw > 18000 && lRaw != 32767)
        lRaw = 18000;
    return ToHex4(lRaw);
}

QString AngleToHexOrInvalid(qint32 lRaw)
{
    // Unlike ClampAngleToHex, an out-of-range raw value is not limited but replaced by 32767.
    return ToHex4(lRaw < -17999 || lRaw > 18000 ? 32767 : lRaw);
}

QString MapHexToSNVTsetting(const QString &strHex)
{
    // Digits 0-1 hold the function, 2-3 the setting in halves and 4-7 the signed rotation in
    // fiftieths. For example, "01C8FF9C" gives "SET_ON 100.0 -2.00". Function codes 6 and above,
    // 255 included, show as SET_NUL.
    const quint32 function = ParseHex(QStringView(strHex).mid(0, 2));
    const double setting = ParseHex(QStringView(strHex).mid(2, 2)) / 2.0;
    const double rotation = qint16(quint16(ParseHex(QStringView(strHex).mid(4, 4)))) / 50.0;
    const QString name
        = function < kSettingNames.size() ? kSettingNames[function] : QStringLiteral("SET_NUL");
    const QLocale loc = PlainLocale();
    return name + QLatin1Char(' ') + loc.toString(setting, 'f', 1) + QLatin1Char(' ')
        + loc.toString(rotation, 'f', 2);
}

QString GetSettingFunctionName(qint16 iCode)
{
    // Code 255 shows the invalid text; other codes outside 0..5 show as their number.
    if (iCode >= 0 && iCode < qint16(kSettingNames.size()))
        return kSettingNames[iCode];
    return iCode == 255 ? core::gInvalidText() : QString::number(iCode);
}

std::optional<QString> MapSNVTsettingToHex(const QString &strValue)
{
    struct Candidate
    {
        QString name;
        int function;
    };
    // Tried in this order; the first name the text begins with, in any case, decides, because
    // every path after a match returns.
    static const std::array<Candidate, 7> candidates = { {
        { kSettingNames[0], 0 },
        { kSettingNames[1], 1 },
        { kSettingNames[2], 2 },
        { kSettingNames[3], 3 },
        { kSettingNames[4], 4 },
        { kSettingNames[5], 5 },
        { QStringLiteral("SET_NUL"), 255 },
    } };
    for (const Candidate &c : candidates) {
        if (!strValue.startsWith(c.name, Qt::CaseInsensitive))
            continue;
        if (strValue.size() <= c.name.size())
            return std::nullopt;
        // Whatever character follows the name separates the fields.
        const QChar sep = strValue.at(c.name.size());
        const QString rest = strValue.mid(c.name.size() + 1);
        // The same character must appear again between setting and rotation: "SET_ON 100 -2"
        // splits into "100" and "-2".
        const qsizetype p = rest.indexOf(sep, 0, Qt::CaseInsensitive);
        if (p < 0)
            return std::nullopt;
        const std::optional<float> setting = ReadSingle(rest.left(p));
        const std::optional<float> rotation = ReadSingle(rest.mid(p + 1));
        if (!setting || !rotation)
            return std::nullopt;
        // Halves are rounded and limited to 0..200, with 255 kept: 100 gives 200, and 150 gives
        // 300 and then 200.
        float s = std::nearbyint(*setting * 2.0f);
        if (s < 0)
            s = 0;
        else if (s > 200 && s != 255)
            s = 200;
        const float r = std::nearbyint(*rotation * 50.0f);
        // A rotation that does not fit in signed 16 bits fails the whole text instead of being
        // limited: 700 degrees would be 35000.
        if (r < -32768.0f || r > 32767.0f)
            return std::nullopt;
        // "SET_ON 100 -2" becomes ToHex2(1) + ToHex2(200) + ToHex4(-100).
        return ToHex2(qint16(c.function)) + ToHex2(qint16(s)) + ToHex4(qint32(r));
    }
    return std::nullopt;
}

bool IsValidSceneText(const QString &strValue)
{
    for (const NamedCode &scene : kSceneNames) {
        if (!strValue.startsWith(scene.name, Qt::CaseInsensitive))
            continue;
        const std::optional<double> number = SceneNumber(strValue, scene.name);
        // Only a number that is 0..255 once rounded is accepted after the name.
        return number && *number >= 0 && *number <= 255;
    }
    return false;
}

QString MapHexToSNVTscene(const QString &strHex)
{
    const QString first = strHex.left(2);
    QString text;
    // The code digits are compared exactly, so only upper-case "FF" shows SC_NUL and other codes
    // show as their number. For example, "0105" gives "SC_LEARN 5".
    if (first == u"00")
        text = kSceneNames[0].name;
    else if (first == u"01")
        text = kSceneNames[1].name;
    else if (first == u"FF")
        text = kSceneNames[2].name;
    else
        text = QString::number(ParseHex(first));
    // The scene number is the last two digits of the text, whatever its length.
    return text + QLatin1Char(' ') + QString::number(ParseHex(strHex.right(2)));
}

QString MapSNVTsceneToHex(const QString &strValue)
{
    for (const NamedCode &scene : kSceneNames) {
        if (!strValue.startsWith(scene.name, Qt::CaseInsensitive))
            continue;
        const std::optional<double> number = SceneNumber(strValue, scene.name);
        // Unlike IsValidSceneText, a bad number is reported by throwing: TypeMismatch when it is
        // not numeric, Overflow outside 0..255. "SC_NUL 3" becomes ToHex2(255) + ToHex2(3); a text
        // with no scene name gives "".
        if (!number)
            throw VbError::TypeMismatch();
        if (*number < 0 || *number > 255)
            throw VbError::Overflow();
        return ToHex2(qint16(scene.code)) + ToHex2(qint16(*number));
    }
    return QString();
}

QString GetOccupancyName(qint16 iCode)
{
    if (iCode >= 0 && iCode < qint16(kOccupancyNames.size()))
        return kOccupancyNames[iCode];
    return iCode == 255 ? core::gInvalidText() : QString::number(iCode);
}

qint16 GetOccupancyCode(const QString &strValue)
{
    for (qsizetype i = 0; i < qsizetype(kOccupancyNames.size()); ++i) {
        // The match is exact and case-sensitive, unlike the setting and scene parsers.
        if (strValue == kOccupancyNames[i])
            return qint16(i);
    }
    return strValue == core::gInvalidText() ? -1 : -2;
}

} // namespace datapoints
