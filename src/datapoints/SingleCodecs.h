#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace datapoints {

// IEEE 754 single-precision values as 8 hex digits (sign, exponent, fraction; most significant
// byte first), and the quarter-hour mask of one line of an annual shading file.

// Either zero gives 00000000.
QString SingleToHex(float sValue);
// Throws platform::VbError: TypeMismatch on digits that are not hex, Overflow on an all-ones
// exponent (infinity, NaN).
float HexToSingle(const QString &strHex);
// Ranges "start-end;" (times h:mm in the user's locale, end "24:00" for the end of the day) to the
// 96 quarter-hour bits of a day, 1 outside every range, quarter 0 in the most significant bit of
// the first of six 16-bit words: 24 hex digits. "" when a range cannot be read.
QString EncodeZb(const QString &strRanges);

// One range of such a line in whole minutes of the day; end is the range's last minute ("24:00"
// is 23:59), so a range over midnight has start > end. text is the range as written.
struct ZbRange
{
    int start;
    int end;
    QString text;
};
// The ranges as EncodeZb reads them; nothing when one can't be read, and *badRange gets it.
std::optional<QList<ZbRange>> ReadZbRanges(const QString &strRanges, QString *badRange = nullptr);
// The 24 hex digits EncodeZb gives for ranges.
QString ZbRangesToHex(const QList<ZbRange> &ranges);

} // namespace datapoints
