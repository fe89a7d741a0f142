/*
 * Converts the device clock and the daylight-saving rule between packed hex and Qt dates, times
 * and numbers. TimestampRecord decodes and encodes its seven bytes directly. A DaylightSavingRule
 * keeps the fifteen bytes it was decoded from: each setter writes only when the value it would
 * show changes. Each setter that rewrites a date word marks that edge, and setType marks both.
 * Encode then refuses the rule while Fault finds a marked edge whose date word does not fit a
 * known type, so an unedited rule is written back exactly as read.
 */
#include "sensor/ClockCodecs.h"

#include "sensor/SensorCodecs.h"

#include <cmath>

namespace sensor {

namespace {

quint8 Byte(const QByteArray &bytes, int i)
{
    return quint8(bytes.at(i));
}

} // namespace

std::optional<TimestampRecord> TimestampRecord::Decode(const QString &packedHex)
{
    const std::optional<QByteArray> b = PackedHexBytes(packedHex, 7);
    if (!b)
        return std::nullopt;
    // Fourteen zero digits mean the clock was never set; the record then has an invalid date and
    // time with notSet true, rather than failing as an impossible date.
    if (b->count('\0') == 7)
        return TimestampRecord { {}, {}, true };
    // The year is big-endian: bytes 0x01 and 0x02 give 0x0102, year 258.
    const QDate date((Byte(*b, 0) << 8) | Byte(*b, 1), Byte(*b, 2), Byte(*b, 3));
    const QTime time(Byte(*b, 4), Byte(*b, 5), Byte(*b, 6));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return TimestampRecord { date, time, false };
}

QString TimestampRecord::Encode(const QDate &date, const QTime &time)
{
    // A valid QDate may have a negative year or one beyond 16 bits, and neither fits the two year
    // bytes.
    if (!date.isValid() || !time.isValid() || date.year() < 0 || date.year() > 0xFFFF)
        return {};
    QByteArray b(7, '\0');
    b[0] = char(date.year() >> 8);
    b[1] = char(date.year() & 0xFF);
    b[2] = char(date.month());
    b[3] = char(date.day());
    b[4] = char(time.hour());
    b[5] = char(time.minute());
    b[6] = char(time.second());
    return BytesToPackedHex(b);
}

DaylightSavingRule::DaylightSavingRule()
    : m_bytes(kByteLength, '\0')
{
}

std::optional<DaylightSavingRule> DaylightSavingRule::Decode(const QString &hex)
{
    const std::optional<QByteArray> b = PackedHexBytes(hex, kByteLength);
    if (!b)
        return std::nullopt;
    DaylightSavingRule rule;
    rule.m_bytes = *b;
    return rule;
}

DaylightSavingRule DaylightSavingRule::FactoryPreset()
{
    return *Decode(QStringLiteral("00000e10020200003a00020000aa00"));
}

QString DaylightSavingRule::Encode() const
{
    // Any Fault empties the text, and callers then write nothing.
    return Fault() ? QString() : BytesToPackedHex(m_bytes);
}

std::optional<DaylightSavingRule::DateFault> DaylightSavingRule::Fault() const
{
    for (RuleEdge edge : { RuleEdge::Begin, RuleEdge::End }) {
        // A rule as decoded has no marked edge, so its date words are never judged; an unknown
        // type is never judged either, so it stays writable as read.
        if (!m_checkDate[int(edge)] || !isKnownType())
            continue;
        if (const std::optional<DateField> field = dateFaultForType(edge))
            return DateFault { edge, *field };
    }
    return std::nullopt;
}

qint32 DaylightSavingRule::shiftSeconds() const
{
    // The first byte goes through quint32 because shifting a byte of 0x80 or more left by 24 would
    // overflow a signed int.
    return qint32((quint32(Byte(m_bytes, 0)) << 24) | (Byte(m_bytes, 1) << 16)
        | (Byte(m_bytes, 2) << 8) | Byte(m_bytes, 3));
}

qint32 DaylightSavingRule::shiftMinutes() const
{
    // nearbyint in the default rounding mode rounds halves to even: 90 seconds give 2 minutes, 150
    // seconds also 2.
    return qint32(std::nearbyint(shiftSeconds() / 60.0));
}

bool DaylightSavingRule::setShiftMinutes(qint32 minutes)
{
    if (minutes < 0 || minutes > kMaxShiftMinutes)
        return false;
    // A shift of 3610 seconds reads as 60 minutes, so setting 60 keeps the 3610 bytes untouched.
    if (minutes == shiftMinutes())
        return true;
    // At most 6000 x 60 = 360000 seconds, written big-endian into bytes 0 to 3.
    const quint32 seconds = quint32(minutes * 60);
    for (int i = 0; i < 4; ++i)
        m_bytes[i] = char(seconds >> (24 - 8 * i));
    return true;
}

quint8 DaylightSavingRule::type() const
{
    return Byte(m_bytes, 4);
}

bool DaylightSavingRule::setType(quint8 type)
{
    if (type != kDayNumbers && type != kMonthWeekDay)
        return false;
    if (type != this->type()) {
        m_bytes[4] = char(type);
        // The date words now mean something else: they have to fit the new type.
        m_checkDate[0] = m_checkDate[1] = true;
    }
    return true;
}

QTime DaylightSavingRule::time(RuleEdge edge) const
{
    const int o = offset(edge);
    return QTime(Byte(m_bytes, o), Byte(m_bytes, o + 1), Byte(m_bytes, o + 2));
}

bool DaylightSavingRule::setTime(RuleEdge edge, const QTime &time)
{
    if (!time.isValid())
        return false;
    // An equal time keeps the bytes as read.
    if (time == this->time(edge))
        return true;
    const int o = offset(edge);
    m_bytes[o] = char(time.hour());
    m_bytes[o + 1] = char(time.minute());
    m_bytes[o + 2] = char(time.second());
    return true;
}

quint16 DaylightSavingRule::dateWord(RuleEdge edge) const
{
    const int o = offset(edge) + 3;
    return quint16((Byte(m_bytes, o) << 8) | Byte(m_bytes, o + 1));
}

qint32 DaylightSavingRule::dayNumber(RuleEdge edge) const
{
    return dateWord(edge);
}

qint32 DaylightSavingRule::month(RuleEdge edge) const
{
    return dateWord(edge) >> 12;
}

qint32 DaylightSavingRule::week(RuleEdge edge) const
{
    // Week digits 3 and 5 both give week 2 (1.5 and 2.5 round to even), so odd digits cannot be
    // told apart here; dateFaultForType flags them.
    return qint32(std::nearbyint(((dateWord(edge) >> 8) & 0xF) / 2.0));
}

qint32 DaylightSavingRule::weekday(RuleEdge edge) const
{
    return dateWord(edge) & 0xFF;
}

bool DaylightSavingRule::setDayNumber(RuleEdge edge, qint32 day)
{
    if (day < 1 || day > kMaxDayNumber)
        return false;
    if (day != dayNumber(edge)) {
        const int o = offset(edge) + 3;
        m_bytes[o] = char(day >> 8);
        m_bytes[o + 1] = char(day & 0xFF);
        // Only this edge is marked, so Fault now judges its date word.
        m_checkDate[int(edge)] = true;
    }
    return true;
}

void DaylightSavingRule::setMonthWeekDay(RuleEdge edge, qint32 month, qint32 week, qint32 weekday)
{
    const int o = offset(edge) + 3;
    // The high byte holds the month in its top four bits and twice the week below: month 4, week 2
    // give 0x44.
    m_bytes[o] = char(((month & 0xF) << 4) | ((week * 2) & 0xF));
    m_bytes[o + 1] = char(weekday);
    m_checkDate[int(edge)] = true;
}

bool DaylightSavingRule::setMonth(RuleEdge edge, qint32 month)
{
    if (month < 1 || month > 12)
        return false;
    // The week and weekday read back from the bytes are written again with the new month.
    if (month != this->month(edge))
        setMonthWeekDay(edge, month, week(edge), weekday(edge));
    return true;
}

bool DaylightSavingRule::setWeek(RuleEdge edge, qint32 week)
{
    if (week < 1 || week > kLastWeek)
        return false;
    if (week != this->week(edge))
        setMonthWeekDay(edge, month(edge), week, weekday(edge));
    return true;
}

bool DaylightSavingRule::setWeekday(RuleEdge edge, qint32 weekday)
{
    if (weekday < 0 || weekday > 6)
        return false;
    if (weekday != this->weekday(edge))
        setMonthWeekDay(edge, month(edge), week(edge), weekday);
    return true;
}

std::optional<DateField> DaylightSavingRule::dateFaultForType(RuleEdge edge) const
{
    if (type() == kDayNumbers) {
        if (dayNumber(edge) < 1 || dayNumber(edge) > kMaxDayNumber)
            return DateField::DayNumber;
        return std::nullopt;
    }
    // The raw digit is needed because week() rounds it and would hide an odd digit.
    const qint32 weekDigit = (dateWord(edge) >> 8) & 0xF;
    if (month(edge) < 1 || month(edge) > 12)
        return DateField::Month;
    if (weekDigit % 2 != 0 || week(edge) < 1 || week(edge) > kLastWeek)
        return DateField::Week;
    if (weekday(edge) > 6)
        return DateField::Weekday;
    return std::nullopt;
}

} // namespace sensor
