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

// What an editor's box last took, and how the page stood when the user began to type over it:
// an emptied box gets that text back, and the page its state, as if nothing had been typed.
struct EditorEntry
{
    QString committed; // the text read, set by the page, or committed by the user
    bool typing = false; // keys changed the text since
    bool changedBefore = false; // the item's Changed flag when the keys began
    bool writeBefore = false; // whether Write was offered then

    // A key changed the text; the first of an entry keeps the page's state.
    void Typed(bool changed, bool writeOffered)
    {
        if (!typing) {
            changedBefore = changed;
            writeBefore = writeOffered;
        }
        typing = true;
    }
    void Taken(const QString &text)
    {
        committed = text;
        typing = false;
    }
};

} // namespace pages
