/*
 * Maps small coded numbers to resource texts and back, and keeps two wrapping sequence counters.
 * The counters live in a SequenceState part of core::CurrentSession, so they are read and written
 * through the current session, and ResetSequenceCounters sets both back to 0. GetLocaleTimeFormat
 * passes the locale's long format through WindowsTimePicture, then strips seconds and renames the
 * AM/PM marker.
 */
#include "datapoints/SmallTables.h"

#include "core/BaseRes.h"
#include "core/Session.h"
#include "datapoints/HexText.h"

#include <QLocale>

namespace datapoints {

namespace {

struct SequenceState : core::SessionPart
{
    // Each field holds the value last handed out.
    qint16 low = 0;
    qint16 high = 0;
};

SequenceState &Sequence()
{
    return core::CurrentSession().part<SequenceState>();
}

int WeekdayTextNumber(int iWeekday)
{
    // Weekday 0 maps to text 70, and weekdays 1 to 6 map to texts 64 to 69.
    return iWeekday == 0 ? 70 : 63 + iWeekday;
}

// Qt's time format in the Windows picture letters: AM/PM as "tt", no time zone.
QString WindowsTimePicture(const QString &qtFormat)
{
    QString picture;
    for (qsizetype i = 0; i < qtFormat.size(); ++i) {
        const QChar c = qtFormat.at(i);
        // An unclosed quote copies the rest of the format.
        if (c == u'\'') { // quoted literal, copied with its quotes
            const qsizetype end = qtFormat.indexOf(u'\'', i + 1);
            const qsizetype stop = end < 0 ? qtFormat.size() : end + 1;
            picture += QStringView(qtFormat).mid(i, stop - i);
            i = stop - 1;
        } else if (c == u'A' || c == u'a') {
            picture += QStringLiteral("tt");
            if (i + 1 < qtFormat.size() && qtFormat.at(i + 1).toUpper() == u'P')
                ++i;
        } else if (c == u't') {
            while (picture.endsWith(u' '))
                picture.chop(1);
        } else {
            picture += c;
        }
    }
    return picture.trimmed();
}

} // namespace

QString GetWeekdayName(qint16 iWeekday)
{
    if (iWeekday < 0 || iWeekday > 6)
        return core::gInvalidText();
    return core::GetResString(WeekdayTextNumber(iWeekday));
}

qint16 GetWeekdayIndex(const QString &strText)
{
    for (qint16 weekday = 0; weekday <= 6; ++weekday) {
        if (core::GetResString(WeekdayTextNumber(weekday)) == strText)
            return weekday;
    }
    // 255 is returned when no weekday text matches.
    return 255;
}

QString GetItemNumberText(qint16 iNumber)
{
    if (iNumber >= 1 && iNumber <= 4)
        return core::GetResString(165) + QLatin1Char(' ') + QString::number(iNumber);
    return iNumber == 5 ? core::GetResString(169) : core::gInvalidText();
}

QString GetMotorManufacturerName(qint32 lNumber)
{
    switch (lNumber) {
    case 0:
        return QStringLiteral("Alle Hersteller");
    case 1:
        return QStringLiteral("Alcatel SEL AG");
    case 2:
        return QStringLiteral("Becker Antriebe GmbH");
    case 3:
        return QStringLiteral("elero GmbH");
    case 4:
        return QStringLiteral("Selve GmbH & Co.KG");
    case 5:
        return QStringLiteral("Stehle GmbH");
    default:
        return QStringLiteral("Unbekannt Nr. ") + QString::number(lNumber);
    }
}

QString NextSequenceLow()
{
    qint16 &low = Sequence().low;
    // The counter advances only from 0 to 13, so from 0 it runs 1 to 14 and then back to 0.
    low = (low >= 0 && low <= 13) ? low + 1 : 0;
    return ToHex2(low);
}

QString NextSequenceHigh()
{
    qint16 &high = Sequence().high;
    // Any value outside 16 to 31, including the start value 0, restarts at 16. After a reset the
    // first call therefore gives "10", and 32 ("20") is followed by "10".
    high = (high >= 16 && high <= 31) ? high + 1 : 16;
    return ToHex2(high);
}

void ResetSequenceCounters()
{
    Sequence() = {};
}

QString GetLocaleTimeFormat()
{
    QString format = WindowsTimePicture(QLocale().timeFormat(QLocale::LongFormat));
    if (format.isEmpty())
        return QString();
    // ":s" goes first so "HH:mm:ss" passes through "HH:mms" to "HH:mm". "tt" goes before "t" so
    // the marker becomes "AMPM" and not "PP"; "h:mm:ss tt" gives "h:mm AMPM".
    format.replace(QStringLiteral(":s"), QString());
    format.replace(QStringLiteral("s"), QString());
    format.replace(QStringLiteral("tt"), QStringLiteral("AMPM"));
    format.replace(QStringLiteral("t"), QStringLiteral("P"));
    return format;
}

qint32 MapIndexToBit(qint32 lIndex)
{
    switch (lIndex) {
    case 0:
        return 1;
    case 1:
        return 2;
    case 2:
        return 4;
    default:
        // The value 7 has all three bits set.
        return 7;
    }
}

qint32 MapBitToIndex(qint32 lBit)
{
    switch (lBit) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 4:
        return 2;
    default:
        return -1;
    }
}

qint16 MapCodeToBit(qint16 iCode)
{
    // Codes 1 to 3 shift 1 left by code−1, giving 1, 2 and 4.
    return iCode >= 1 && iCode <= 3 ? qint16(1 << (iCode - 1)) : 7;
}

qint32 LimitWeekday(qint32 lWeekday)
{
    return lWeekday >= 0 && lWeekday <= 6 ? lWeekday : 15;
}

} // namespace datapoints
