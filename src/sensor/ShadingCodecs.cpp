/*
 * Converts the controller's shading tables between device bytes, hex text and editor cells.
 * SlatTrackingTable keeps the raw bytes and translates single cells through ColumnRange, writing a
 * byte only when the edited text differs from what the cell shows. AnnualShadingTable holds one
 * bit set per period and maps rows onto periods through PeriodOfRow, so reads and writes of a row
 * and its mirror row reach the same bits. ShadingCellAt turns a diagram point into a row and
 * quarter-hour.
 */
#include "sensor/ShadingCodecs.h"

#include "sensor/SensorCodecs.h"

#include <cmath>

namespace sensor {

namespace {

constexpr quint8 kNoAngle = 0xFF; // sun angle and length
constexpr quint8 kNoSlatAngle = 0x7F;
// Columns the diagram shows at once, half of the 96 quarter-hours.
constexpr int kVisibleQuarters = 48;

} // namespace

SlatTrackingTable::Range SlatTrackingTable::ColumnRange(int column)
{
    // The invalidStep lies just outside each range: -1 below 0, or 127 above 126, the signed value
    // of the 7F byte.
    switch (column) {
    case Length:
        return { 0, 100, -1 };
    case SlatAngle:
        return { -128, 126, 127 };
    default:
        return { 0, 90, -1 };
    }
}

SlatTrackingTable::SlatTrackingTable()
    : m_bytes(kRows * kColumns, '\0')
{
}

bool SlatTrackingTable::setElementHex(int row, const QString &hex)
{
    const std::optional<QByteArray> b = PackedHexBytes(hex, kColumns);
    if (!b || row < 0 || row >= kRows)
        return false;
    m_bytes.replace(row * kColumns, kColumns, *b);
    return true;
}

QString SlatTrackingTable::elementHex(int row) const
{
    return BytesToPackedHex(m_bytes.mid(row * kColumns, kColumns));
}

QString SlatTrackingTable::cellText(int row, int column, const QString &invalidText) const
{
    const quint8 raw = byte(row, column);
    // Length bytes hold half percent: raw 74 shows 37, raw 75 gives 37.5, which nearbyint rounds
    // to 38 in the default rounding mode, and FF gives 128, beyond 100, so the invalid text; an FF
    // sun angle (255) and a 7F slat angle (127) fall outside their ranges the same way.
    qint32 value = raw;
    if (column == Length)
        value = qint32(std::nearbyint(raw / 2.0));
    else if (column == SlatAngle)
        value = qint8(raw);
    const Range r = ColumnRange(column);
    return value >= r.low && value <= r.high ? QString::number(value) : invalidText;
}

bool SlatTrackingTable::setCellText(
    int row, int column, const QString &text, const QString &invalidText)
{
    if (row < 0 || row >= kRows || column < 0 || column >= kColumns)
        return false;
    const Range r = ColumnRange(column);
    const std::optional<qint32> v
        = ReadEditorValue(text, invalidText, r.low, r.high, r.invalidStep);
    if (!v)
        return false;
    const bool none = *v == r.invalidStep;
    // Example: a Length byte of 75 shows 38; entering 38 returns here and keeps 75 instead of
    // writing 76.
    if ((none ? invalidText : QString::number(*v)) == cellText(row, column, invalidText))
        return true;
    // Sun angles are stored as they are; a Length of 37 becomes 74, a slat angle of -10 the byte
    // F6.
    quint8 raw = quint8(*v);
    if (column == SlatAngle)
        raw = none ? kNoSlatAngle : quint8(qint8(*v));
    else if (none)
        raw = kNoAngle;
    else if (column == Length)
        raw = quint8(*v * 2);
    m_bytes[row * kColumns + column] = char(raw);
    return true;
}

AnnualShadingTable::AnnualShadingTable(bool sunlit)
{
    setAll(sunlit);
}

std::optional<AnnualShadingTable> AnnualShadingTable::FromHex(const QString &hex)
{
    const std::optional<QByteArray> b = PackedHexBytes(hex, kHexLength / 2);
    if (!b)
        return std::nullopt;
    AnnualShadingTable table;
    // Bits run from the most significant one: byte 13 belongs to period 2 (13 / 12 = 1), and its
    // top bit is quarter 8.
    for (int i = 0; i < b->size(); ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            const int quarter = (i % 12) * 8 + bit;
            table.m_periods[i / 12][quarter] = (quint8(b->at(i)) >> (7 - bit)) & 1;
        }
    }
    return table;
}

QString AnnualShadingTable::toHex() const
{
    QByteArray bytes(kHexLength / 2, '\0');
    for (int p = 0; p < kPeriods; ++p) {
        for (int q = 0; q < kQuarters; ++q) {
            if (m_periods[p][q])
                bytes[p * 12 + q / 8] = char(quint8(bytes[p * 12 + q / 8]) | (0x80 >> (q % 8)));
        }
    }
    return BytesToPackedHex(bytes);
}

int AnnualShadingTable::PeriodOfRow(int row)
{
    return row < kPeriods ? row + 1 : kRows - row;
}

QDate AnnualShadingTable::RowFirstDay(int row)
{
    return QDate(2001, row / 2 + 1, row % 2 == 0 ? 1 : 16);
}

QDate AnnualShadingTable::RowLastDay(int row)
{
    const QDate first = RowFirstDay(row);
    // Even rows end 14 days after the 1st, on the 15th; odd rows at the month's end, so row 3 ends
    // on 28 February of non-leap 2001.
    return row % 2 == 0 ? first.addDays(14) : QDate(2001, first.month(), first.daysInMonth());
}

bool AnnualShadingTable::sunlit(int row, int quarter) const
{
    return m_periods[PeriodOfRow(row) - 1][quarter];
}

void AnnualShadingTable::setSunlit(int row, int quarter, bool sunlit)
{
    m_periods[PeriodOfRow(row) - 1][quarter] = sunlit;
}

void AnnualShadingTable::setAll(bool sunlit)
{
    for (auto &period : m_periods) {
        if (sunlit)
            period.set();
        else
            period.reset();
    }
}

std::optional<ShadingCell> ShadingCellAt(const QPointF &point, const QSizeF &area, int firstQuarter)
{
    if (area.isEmpty() || point.x() < 0 || point.y() < 0 || point.x() >= area.width()
        || point.y() >= area.height())
        return std::nullopt;
    // The division gives fractional cell sizes; qMin keeps rounding at the last pixel inside row
    // 23 and column 47. Example: width 480, x 125 gives column 12, which is quarter 52 when
    // firstQuarter is 40.
    const int row = qMin(int(point.y() / (area.height() / AnnualShadingTable::kRows)),
        AnnualShadingTable::kRows - 1);
    const int column
        = qMin(int(point.x() / (area.width() / kVisibleQuarters)), kVisibleQuarters - 1);
    const int quarter = firstQuarter + column;
    if (quarter < 0 || quarter >= AnnualShadingTable::kQuarters)
        return std::nullopt;
    return ShadingCell { row, quarter };
}

} // namespace sensor
