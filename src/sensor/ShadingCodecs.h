#pragma once

#include <QByteArray>
#include <QDate>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <array>
#include <bitset>
#include <optional>

// The controller's two shading tables, without widgets: the slat-tracking tables (sun angle
// ranges and the position taken in them) and the annual shading table (sunlit quarter-hours).
namespace sensor {

// One slat-tracking table, 10 rows of 4 bytes: sun angle begin and end (0 to 90 degrees, FF
// none), length (percent x 2, FF none), slat angle (signed degrees, 7F none). The bytes read are
// kept; a cell set to the text it already shows changes nothing, so rows the user did not edit
// are written back byte for byte.
class SlatTrackingTable
{
public:
    static constexpr int kRows = 10;
    static constexpr int kColumns = 4;
    enum Column { SunBegin, SunEnd, Length, SlatAngle };

    // The editor range of a column; the up-down position invalidStep stands for "no value".
    struct Range
    {
        qint32 low;
        qint32 high;
        qint32 invalidStep;
    };
    static Range ColumnRange(int column);

    SlatTrackingTable(); // all zero

    // One element (row) as 8 hex digits; false (row unchanged) for another text or row.
    bool setElementHex(int row, const QString &hex);
    QString elementHex(int row) const;

    // A whole number or the invalid text.
    QString cellText(int row, int column, const QString &invalidText) const;
    // An editor text (ReadEditorValue with the column's range); false refuses it, nothing changes.
    bool setCellText(int row, int column, const QString &text, const QString &invalidText);

private:
    quint8 byte(int row, int column) const { return quint8(m_bytes.at(row * kColumns + column)); }
    QByteArray m_bytes;
};

// The annual shading table: 12 periods of 96 quarter-hour flags (set = sunlit), shown as 24
// half-month rows of a year without 29 February; row r and row 23 - r are the same period
// (January 1-15 and December 16-31 are period 1, June 16-30 and July 1-15 period 12).
class AnnualShadingTable
{
public:
    static constexpr int kPeriods = 12;
    static constexpr int kRows = 24;
    static constexpr int kQuarters = 96;
    static constexpr int kHexLength = kPeriods * kQuarters / 4; // 288

    explicit AnnualShadingTable(bool sunlit = false);

    // Nothing for a text that is not 288 hex digits.
    static std::optional<AnnualShadingTable> FromHex(const QString &hex);
    // Period 1 first, quarter-hour 0 the most significant bit; upper case.
    QString toHex() const;

    // Period 1 to 12 of row 0 to 23.
    static int PeriodOfRow(int row);
    // First and last day of a row's half-month (year 2001, no 29 February).
    static QDate RowFirstDay(int row);
    static QDate RowLastDay(int row);

    bool sunlit(int row, int quarter) const;
    // Sets the cell and its mirror row.
    void setSunlit(int row, int quarter, bool sunlit);
    void setAll(bool sunlit);

    bool operator==(const AnnualShadingTable &other) const = default;

private:
    std::array<std::bitset<kQuarters>, kPeriods> m_periods;
};

// The cell under a point of the diagram, which shows all 24 rows and 48 quarter-hour columns
// from the first visible quarter-hour on, over an area of the given size. Nothing outside it.
struct ShadingCell
{
    int row;
    int quarter;
};
std::optional<ShadingCell> ShadingCellAt(
    const QPointF &point, const QSizeF &area, int firstQuarter);

} // namespace sensor
