#pragma once

#include <QString>
#include <optional>

namespace pages {

// The texts of the one-number editor every page may carry; no widgets.

// A text box entry as a whole number: fewer than 5 characters, numeric in the user's locale,
// rounded half to even. Nothing for anything else.
std::optional<qint32> EditorNumber(const QString &text);

// Tooltip of an editor's value label: "min+1, min+2, ...max, <invalid>".
QString RangeTooltip(qint32 min, qint32 max, const QString &invalidText);

} // namespace pages
