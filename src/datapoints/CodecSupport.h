#pragma once

// Helpers shared by the codec files of this folder; not part of their interface.

#include "platform/VbError.h"

#include <QLocale>
#include <QString>
#include <cmath>
#include <limits>
#include <optional>

namespace datapoints {

namespace codecsupport {

// Unsigned value of a hex digit text in either case. Strict on purpose: no sign, prefix or blank,
// so a damaged value cannot pass as a number.
inline quint32 ParseHex(QStringView digits)
{
    if (digits.isEmpty())
        throw platform::VbError::TypeMismatch();
    quint64 value = 0;
    for (QChar c : digits) {
        const char16_t u = c.unicode();
        const int d = (u >= '0' && u <= '9') ? u - '0'
            : (u >= 'A' && u <= 'F')         ? u - 'A' + 10
            : (u >= 'a' && u <= 'f')         ? u - 'a' + 10
                                             : -1;
        if (d < 0)
            throw platform::VbError::TypeMismatch();
        value = value * 16 + quint64(d);
        if (value > 0xFFFFFFFFu)
            throw platform::VbError::Overflow();
    }
    return quint32(value);
}

// A number as the user writes it (locale decimal separator); nothing for a non-number,
// infinity or NaN.
inline std::optional<double> ReadNumber(const QString &text)
{
    bool ok = false;
    const double v = QLocale().toDouble(text, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// A number as a single-precision value; nothing beyond the single range (an overflow).
inline std::optional<float> ReadSingle(const QString &text)
{
    const std::optional<double> v = ReadNumber(text);
    if (!v || std::fabs(*v) > double(std::numeric_limits<float>::max()))
        return std::nullopt;
    return float(*v);
}

// Whole number, halves to the even neighbour (the default rounding mode).
inline double RoundEven(double v)
{
    return std::nearbyint(v);
}

// A number as the user writes it, rounded to a 32-bit whole number; nothing for a non-number or
// one outside the 32-bit range.
inline std::optional<qint32> ReadWholeNumber(const QString &text)
{
    const std::optional<double> number = ReadNumber(text.trimmed());
    if (!number)
        return std::nullopt;
    const double whole = RoundEven(*number);
    if (whole < std::numeric_limits<qint32>::min() || whole > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(whole);
}

// Number text in the user's format without group separators.
inline QLocale PlainLocale()
{
    QLocale loc;
    loc.setNumberOptions(loc.numberOptions() | QLocale::OmitGroupSeparator);
    return loc;
}

} // namespace codecsupport

} // namespace datapoints
