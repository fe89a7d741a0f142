#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <utility>

class QObject;

namespace datapoints {
class DisplayedCpItem;
class DisplayedNvItem;
} // namespace datapoints

namespace pages {

// The texts of the one-number editor every page may carry; no widgets.

// A text box entry as a whole number: fewer than 5 characters, numeric in the user's locale,
// rounded half to even. Nothing for anything else.
std::optional<qint32> EditorNumber(const QString &text);

// Tooltip of an editor's value label: "min+1, min+2, ...max, <invalid>".
QString RangeTooltip(qint32 min, qint32 max, const QString &invalidText);

// How a page stands as far as an entry in one of its boxes can change it: whether Write is
// offered, the items marked changed, the page's count of Write offers so far (every edit of
// the page offers Write), and the fields it counts as edited when it writes only those.
struct EntryMarks
{
    bool writeOffered = false;
    QList<datapoints::DisplayedCpItem *> cps;
    QList<datapoints::DisplayedNvItem *> nvs;
    quint64 offers = 0;
    QSet<const QObject *> editedFields;
};

// What a box last took and the entry typed over it. An entry begins with the first key after a
// taken text and keeps how the page stood then; a refused text does not end it, a taken one does.
// An emptied box gets the taken text back, and the page how it stood, as if nothing had been
// typed, unless something else on the page was edited since: that edit stays.
class EditorEntry
{
public:
    // The text read, set by the page, or committed by the user.
    const QString &Committed() const { return m_committed; }
    // Keys changed the text since it was taken.
    bool Open() const { return m_open; }
    // How the page stood when the last entry began.
    const EntryMarks &Began() const { return m_before; }

    // The box took `text`: the entry ends.
    void Taken(const QString &text)
    {
        m_committed = text;
        m_open = false;
    }
    // A step of the entry begins (a key changed the text, or it is refused): the first of an
    // entry keeps how the page stood; a later one notes whether the page was edited otherwise
    // since the entry's last step.
    void Typed(const EntryMarks &page)
    {
        if (!m_open) {
            m_before = page;
            m_stepped = page.offers;
            m_otherEdits = false;
        } else if (page.offers != m_stepped) {
            m_otherEdits = true;
        }
        m_open = true;
    }
    // The page has taken the step, with `offers` Write offers so far: what it changed in the
    // step is the entry's own.
    void Stepped(quint64 offers) { m_stepped = offers; }

    enum class End {
        Taken, // the text is taken
        Refused, // the text is refused; the entry goes on
        Restore, // the box is empty: it gets Committed() back, then Restored()
        Empty, // the box is empty with nothing to go back to: refused as empty
    };
    // Ends the entry with the box's text, which `takes` judges (Return, leaving the box, an
    // arrow, Write).
    End Take(const QString &text, bool takes)
    {
        if (!text.isEmpty()) {
            if (!takes)
                return End::Refused;
            Taken(text);
            return End::Taken;
        }
        return m_committed.isEmpty() ? End::Empty : End::Restore;
    }
    // The box shows Committed() again: the entry ends. How the page stood when it began, to be
    // put back; nothing when no entry was open, or when the page was edited otherwise while it
    // was (`offers` is the page's count now).
    std::optional<EntryMarks> Restored(quint64 offers)
    {
        const bool open = std::exchange(m_open, false);
        if (!open || m_otherEdits || offers != m_stepped)
            return std::nullopt;
        return m_before;
    }

private:
    QString m_committed;
    bool m_open = false;
    EntryMarks m_before;
    quint64 m_stepped = 0;
    bool m_otherEdits = false; // the page was edited otherwise between two steps
};

} // namespace pages
