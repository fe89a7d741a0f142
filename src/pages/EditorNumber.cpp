#include "pages/EditorNumber.h"

#include <QLocale>
#include <cmath>

namespace pages {

std::optional<qint32> EditorNumber(const QString &text)
{
    if (text.size() >= 5)
        return std::nullopt;
    bool ok = false;
    const double v = QLocale().toDouble(text, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    // Entries of five or more characters were already refused above.
    return qint32(std::nearbyint(v));
}

QString RangeTooltip(qint32 min, qint32 max, const QString &invalidText)
{
    // Example: min 0, max 10 and "invalid" give "1, 2, ...10, invalid".
    return QStringLiteral("%1, %2, ...%3, %4").arg(min + 1).arg(min + 2).arg(max).arg(invalidText);
}

} // namespace pages
