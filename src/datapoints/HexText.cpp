#include "datapoints/HexText.h"

#include "datapoints/CodecSupport.h"

#include <algorithm>

namespace datapoints {

using codecsupport::ParseHex;
using platform::VbError;

namespace {

// Text positions are 16-bit numbers; a longer text fails.
constexpr qsizetype kMaxTextLength = 32767;

QString HexDigits(quint32 value, int width)
{
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')).toUpper().right(width);
}

// The walk shared by the two TAB list writers: one field per digit pair, a pair with a leading
// "0" reduced to its second digit, an odd last digit dropped. `append` adds a field to the list in
// place: a service exchange writes such a list twice, so no field is a string of its own.
template <typename Append> QString PairsToTabList(const QString &strHex, Append append)
{
    const QString hex = strHex.toLower();
    if (hex.size() < 2)
        return hex;
    QString list;
    list.reserve(hex.size() / 2 * 4);
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        const QStringView pair = QStringView(hex).mid(i, 2);
        if (i > 0)
            list += QLatin1Char('\t');
        append(list, pair.startsWith(u'0') ? pair.mid(1) : pair);
    }
    return list;
}

quint16 ReadHex16(const QString &strHex)
{
    quint32 value = ParseHex(strHex);
    if (value > 0xFFFF)
        throw VbError::Overflow();
    return quint16(value);
}

} // namespace

QString ByteArrayToHex(const QByteArray &arrBytes)
{
    return arrBytes.size() < 2 ? QString() : QString::fromLatin1(arrBytes.mid(1).toHex().toUpper());
}

QByteArray HexToByteArray(const QString &strHex)
{
    const qsizetype n = strHex.size() / 2;
    if (n == 0)
        throw VbError::SubscriptOutOfRange();
    QByteArray bytes(n, '\0');
    for (qsizetype i = 0; i < n; ++i)
        bytes[i] = char(ParseHex(QStringView(strHex).mid(2 * i, 2)));
    return bytes;
}

QString TabListToHex(const QString &strList)
{
    if (strList.size() > kMaxTextLength)
        return QStringLiteral("Error");
    // Written in place: two digits a field, upper case.
    QString hex(2 * (strList.count(QLatin1Char('\t')) + 1), Qt::Uninitialized);
    QChar *out = hex.data();
    for (qsizetype start = 0;;) {
        const qsizetype tab = strList.indexOf(QLatin1Char('\t'), start);
        const QStringView field
            = QStringView(strList).mid(start, (tab < 0 ? strList.size() : tab) - start).right(2);
        for (qsizetype digits = field.size(); digits < 2; ++digits)
            *out++ = u'0';
        for (QChar c : field) {
            const char16_t u = c.unicode();
            *out++ = u >= 'a' && u <= 'z' ? QChar(u - ('a' - 'A')) : u < 128 ? c : c.toUpper();
        }
        if (tab < 0)
            break;
        start = tab + 1;
    }
    return hex;
}

QString HexToTabList(const QString &strHex)
{
    return PairsToTabList(strHex, [](QString &list, QStringView digits) { list += digits; });
}

QString BytesToTabList(const QByteArray &bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    // Written in place: at most two digits and a TAB a byte.
    QString list(bytes.size() * 3, Qt::Uninitialized);
    QChar *out = list.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const quint8 byte = quint8(bytes[i]);
        if (i > 0)
            *out++ = u'\t';
        if (byte >= 16)
            *out++ = QLatin1Char(kDigits[byte >> 4]);
        *out++ = QLatin1Char(kDigits[byte & 15]);
    }
    list.truncate(out - list.constData());
    return list;
}

QString HexToDecimalTabList(const QString &strHex)
{
    // An empty value must not turn into an empty write.
    if (strHex.isEmpty())
        throw VbError::TypeMismatch();
    return PairsToTabList(strHex,
        [](QString &list, QStringView digits) { list += QString::number(ParseHex(digits)); });
}

bool IsThirdFieldZero(const QString &strText)
{
    QString rest = strText;
    for (int step = 0; step < 2; ++step) {
        const qsizetype comma = rest.indexOf(QLatin1Char(','));
        if (comma >= 0)
            rest = rest.mid(comma + 1);
    }
    if (rest.isEmpty() || rest.at(0) < u'0' || rest.at(0) > u'9')
        throw VbError::TypeMismatch();
    return rest.at(0) == u'0';
}

QString GetDelimitedField(const QString &strText, qint16 iField, const QString &strDelimiter)
{
    qsizetype start = 0;
    for (int count = 1;; ++count) {
        const qsizetype p = strDelimiter.isEmpty() ? start : strText.indexOf(strDelimiter, start);
        if (p >= kMaxTextLength)
            return QString();
        if (p <= start) // an empty field or no further delimiter ends the scan
            return QString();
        const QString field = strText.mid(start, p - start);
        start = p + strDelimiter.size();
        if (start >= kMaxTextLength)
            return QString();
        if (count == iField)
            return field;
    }
}

QString PadNumber3(qint16 iNumber)
{
    return (QStringLiteral("000") + QString::number(iNumber)).right(3);
}

QString ToHex2(qint16 iNumber)
{
    return HexDigits(quint8(iNumber), 2);
}

QString ToHex4(qint32 lNumber)
{
    return HexDigits(quint16(lNumber), 4);
}

QString ToHex8(qint32 lNumber)
{
    return HexDigits(quint32(lNumber), 8);
}

bool IsHexString(const QString &strText)
{
    return std::all_of(strText.begin(), strText.end(),
        [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'); });
}

bool HasBits18(const QString &strHex)
{
    return (ReadHex16(strHex) & 0x18) == 0x18;
}

bool HasNoBitsFF18(const QString &strHex)
{
    return (ReadHex16(strHex) & 0xFF18) == 0;
}

} // namespace datapoints
