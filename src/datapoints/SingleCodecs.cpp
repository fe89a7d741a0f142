/*
 * Converts floats to and from 8 hex digits through their raw IEEE bits, and turns a line of
 * "start-end;" time ranges into a 96-bit quarter-hour mask. ReadZbRanges splits the line and
 * parses each time with SecondsOfDay, which tries the locale's separator before ":". ZbRangesToHex
 * then marks the covered quarters and packs them, inverted, into six 16-bit words. EncodeZb chains
 * the two and gives an empty string when any range is unreadable.
 */
#include "datapoints/SingleCodecs.h"

#include "datapoints/CodecSupport.h"
#include "datapoints/HexText.h"

#include <QLocale>
#include <QTime>
#include <bit>
#include <bitset>
#include <optional>

namespace datapoints {

using codecsupport::ParseHex;
using platform::VbError;

namespace {

// Four quarters for each of 24 hours, packed as six 16-bit words of four hex digits each.
constexpr int kQuarters = 96;

// The separator the user's locale puts between hours and minutes.
QString TimeSeparator()
{
    // The separator is the first letter after the leading h/H run, as in "HH:mm" giving ':'. A
    // format that starts with another letter, or holds only h's, falls back to ":".
    const QString format = QLocale().timeFormat(QLocale::ShortFormat);
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format.at(i) != u'h' && format.at(i) != u'H') {
            if (i > 0)
                return format.at(i);
            break;
        }
    }
    return QStringLiteral(":");
}

// A 24-hour time of day, hours with or without a leading zero; with seconds when asked.
std::optional<int> SecondsOfDay(const QString &text, bool withSeconds)
{
    const QString sep = TimeSeparator();
    QString format = QStringLiteral("H") + sep + QStringLiteral("mm");
    if (withSeconds)
        format += sep + QStringLiteral("ss");
    QTime time = QTime::fromString(text, format);
    // Files write "hh:mm" whatever the locale.
    if (!time.isValid() && sep != u":")
        time = QTime::fromString(text, QString(format).replace(sep, QStringLiteral(":")));
    if (!time.isValid())
        return std::nullopt;
    // Milliseconds are dropped by the integer division.
    return time.msecsSinceStartOfDay() / 1000;
}

} // namespace

QString SingleToHex(float sValue)
{
    // Negative zero also compares equal to 0.0f, so it gives 00000000 rather than 80000000.
    if (sValue == 0.0f)
        return QStringLiteral("00000000");
    // The raw bits go out unchanged, so 1.0f gives 3F800000.
    return ToHex8(qint32(std::bit_cast<quint32>(sValue)));
}

float HexToSingle(const QString &strHex)
{
    if (strHex == u"00000000")
        return 0.0f;
    quint32 bits = 0;
    // Four digit pairs are read, most significant first, so "3F800000" gives 0x3F800000, which is
    // 1.0f.
    for (int i = 0; i < 4; ++i)
        bits = (bits << 8) | ParseHex(QStringView(strHex).mid(2 * i, 2));
    // An exponent field of all ones, which is infinity or NaN, is refused.
    if (((bits >> 23) & 0xFF) == 0xFF)
        throw VbError::Overflow();
    return std::bit_cast<float>(bits);
}

std::optional<QList<ZbRange>> ReadZbRanges(const QString &strRanges, QString *badRange)
{
    QList<ZbRange> ranges;
    // Each pass reads one range, starting just after the previous ';'. An empty line leaves the
    // loop at once and gives an empty list.
    qsizetype position = -1; // index of the ";" that ended the previous range
    while (position + 1 < strRanges.size()) {
        const qsizetype dash = strRanges.indexOf(u'-', position + 1);
        const qsizetype semi = dash < 0 ? -1 : strRanges.indexOf(u';', dash);
        // The text runs up to and including the ';', or to the end of the line when no ';' follows
        // the dash.
        const QString text = strRanges.mid(position + 1, semi < 0 ? -1 : semi - position);
        const auto fail = [&] {
            if (badRange)
                *badRange = text;
            return std::nullopt;
        };
        // A missing dash or closing ';' makes the whole line unreadable, and so does trailing text
        // after the last ';'.
        if (semi < 0)
            return fail();
        const QString startText = strRanges.mid(position + 1, dash - position - 1);
        const QString endText = strRanges.mid(dash + 1, semi - dash - 1);
        position = semi;

        // Seconds of a start are dropped; "24:00" ends with the day's last minute.
        std::optional<int> from = SecondsOfDay(startText, true);
        if (!from)
            from = SecondsOfDay(startText, false);
        std::optional<int> to;
        if (endText == u"24:00")
            to = 24 * 3600 - 60;
        else
            to = SecondsOfDay(endText, false);
        if (!from || !to)
            return fail();
        // The ranges are stored in minutes, so "8:00-12:30;" gives start 480 and end 750.
        ranges.append({ *from / 60, *to / 60, text });
    }
    return ranges;
}

QString ZbRangesToHex(const QList<ZbRange> &ranges)
{
    std::bitset<kQuarters> inside;
    for (const ZbRange &r : ranges) {
        // Quarter 0 goes with any range from midnight; the others only when wholly inside.
        if (r.start == 0)
            inside.set(0);
        // Quarter k covers minutes 15k to 15k+14. For 480-750 this sets quarters 32 to 49, since
        // 15·50+14 = 764 is more than 750.
        for (int k = 1; k < kQuarters && 15 * k + 14 <= r.end; ++k) {
            if (r.start <= 15 * k)
                inside.set(k);
        }
    }
    QString hex;
    // Bit 0 of each group goes in 0x8000, and the bits left unset are the inside quarters. With no
    // ranges every word is FFFF; quarter 32 clears 0x8000 of the third word.
    for (int g = 0; g < kQuarters / 16; ++g) {
        qint32 word = 0;
        for (int bit = 0; bit < 16; ++bit) {
            if (!inside.test(16 * g + bit))
                word |= 0x8000 >> bit;
        }
        hex += ToHex4(word);
    }
    return hex;
}

QString EncodeZb(const QString &strRanges)
{
    const std::optional<QList<ZbRange>> ranges = ReadZbRanges(strRanges);
    return ranges ? ZbRangesToHex(*ranges) : QString();
}

} // namespace datapoints
