#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

// The device clock and its daylight-saving rule, without widgets.
namespace sensor {

// The clock NV, 7 bytes: year (16 bits, big-endian), month, day, hour, minute, second.
struct TimestampRecord
{
    QDate date;
    QTime time;
    bool notSet = false; // fourteen zero digits: the device clock has not been set

    // Nothing for a text that is not 14 hex digits or not a real date and time.
    static std::optional<TimestampRecord> Decode(const QString &packedHex);
    // 14 upper-case hex digits; "" when the date or time is not valid, so nothing is written.
    static QString Encode(const QDate &date, const QTime &time);
};

enum class RuleEdge { Begin, End };
// The parts of a rule edge's date word.
enum class DateField { DayNumber, Month, Week, Weekday };

// The daylight-saving rule CP, 15 bytes: shift in seconds (32 bits), rule type, and for begin and
// end a time of day (hour, minute, second) and a date word. The bytes read are kept; only what is
// set with a different value changes, so a rule is written back as read unless edited (an unknown
// type and a shift that is no whole number of minutes included).
class DaylightSavingRule
{
public:
    static constexpr int kByteLength = 15;
    static constexpr quint8 kDayNumbers = 0; // date word = day of the year
    static constexpr quint8 kMonthWeekDay = 2; // date word = month, week, weekday
    static constexpr int kLastWeek = 5; // week 5 is the last such weekday of the month
    static constexpr int kMaxShiftMinutes = 6000;
    static constexpr int kMaxDayNumber = 366;

    DaylightSavingRule(); // all zero, the CP's default

    // Nothing for a text that is not 30 hex digits.
    static std::optional<DaylightSavingRule> Decode(const QString &hex);
    // 60 minutes; 02:00:00 on the last Sunday of March to 02:00:00 on the last Sunday of October.
    static DaylightSavingRule FactoryPreset();
    // 30 upper-case hex digits; "" when a date word that was edited (or whose type was switched)
    // is not valid for the rule type (Fault), so nothing is written.
    QString Encode() const;
    struct DateFault
    {
        RuleEdge edge;
        DateField field;
    };
    // The first date field that keeps Encode from giving the rule; nothing when it gives it.
    std::optional<DateFault> Fault() const;

    qint32 shiftSeconds() const;
    // Seconds / 60, halves to the even neighbour.
    qint32 shiftMinutes() const;
    // 0 to kMaxShiftMinutes; false (nothing changes) otherwise.
    bool setShiftMinutes(qint32 minutes);

    quint8 type() const;
    bool isKnownType() const { return type() == kDayNumbers || type() == kMonthWeekDay; }
    // kDayNumbers or kMonthWeekDay; false otherwise.
    bool setType(quint8 type);

    // Invalid when the bytes are no time of day.
    QTime time(RuleEdge edge) const;
    bool setTime(RuleEdge edge, const QTime &time);

    // The date word read both ways, whatever the type.
    qint32 dayNumber(RuleEdge edge) const;
    qint32 month(RuleEdge edge) const;
    qint32 week(RuleEdge edge) const; // the week digit / 2, halves to even
    qint32 weekday(RuleEdge edge) const; // 0 Sunday ... 6 Saturday
    // 1 to kMaxDayNumber, 1 to 12, 1 to kLastWeek, 0 to 6; false (nothing changes) otherwise.
    bool setDayNumber(RuleEdge edge, qint32 day);
    bool setMonth(RuleEdge edge, qint32 month);
    bool setWeek(RuleEdge edge, qint32 week);
    bool setWeekday(RuleEdge edge, qint32 weekday);

private:
    int offset(RuleEdge edge) const { return edge == RuleEdge::Begin ? 5 : 10; }
    quint16 dateWord(RuleEdge edge) const;
    void setMonthWeekDay(RuleEdge edge, qint32 month, qint32 week, qint32 weekday);
    std::optional<DateField> dateFaultForType(RuleEdge edge) const;

    QByteArray m_bytes;
    bool m_checkDate[2] = { false, false };
};

} // namespace sensor
