#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QToolButton;

namespace datapoints {

class IConvert;

// The status text for an entry a field refused: the field's caption, the text and the values the
// field takes (low to high, and invalidText as well when it is not empty); for an empty box, that
// it is empty.
QString RefusalText(const QString &caption, const QString &text, const QString &low,
    const QString &high, const QString &invalidText = {});

// The up-down of a spin edit: a 32-bit value in Min..Max moved by two arrow buttons ("Up",
// "Down"). With Wrap the buttons pass from one end of the range to the other; without it they
// stop at the end. A value set outside the range is limited to it.
class SpinUpDown : public QWidget
{
    Q_OBJECT

public:
    explicit SpinUpDown(QWidget *parent = nullptr);

    qint32 Value() const { return m_value; }
    // Emits Change when the value really changes.
    void SetValue(qint64 value);
    qint32 Min() const { return m_min; }
    qint32 Max() const { return m_max; }
    // Moving the range limits the value silently; the owner shows the value anew itself.
    void SetMin(qint32 min);
    void SetMax(qint32 max);
    qint32 Increment() const { return m_increment; }
    void SetIncrement(qint32 increment) { m_increment = increment; }
    bool Wrap() const { return m_wrap; }
    void SetWrap(bool wrap) { m_wrap = wrap; }

signals:
    void Change();
    // An arrow button is about to step the value.
    void Stepping();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void Step(int direction);

    QToolButton *m_up;
    QToolButton *m_down;
    qint32 m_value = 0;
    qint32 m_min = 0;
    qint32 m_max = 10;
    qint32 m_increment = 1;
    bool m_wrap = false;
};

// The spin edit of the property pages: caption label `Label1`, text box `Text1` and up-down
// `UpDown1`. The page's converter (IConvert) turns the spin value into the shown text and a typed
// text back into a spin value; the converter tells its controls apart by the dynamic property
// "tag" of this widget (a number, else -1). Lengths passed in are twips.
//
// A text the user types stays as typed until it is committed (Return, leaving the box, an arrow,
// or the page's Write through CommitAll); it is then converted once. A text that does not stand
// for a value in range is refused: it stays shown in red and the spin value keeps what it was.
// A text set by the page (SetText) is converted at once.
class SpinEdit : public QWidget
{
    Q_OBJECT

public:
    explicit SpinEdit(QWidget *parent = nullptr);

    void SetClientReference(IConvert *oConvertInterface);
    void SetText(const QString &strText);
    QString GetTextValue() const;
    void SetTextBold(bool bBold = true);
    qint32 GetSpinValue() const;
    void AlignLabel(qint16 iAlignment, qint16 iLabelWidth = 2200);
    void SetLabel(const QString &strLabel);
    void SetLabelTooltipText(const QString &strTooltipText);
    void SetSpinRange(qint32 lMin, qint32 lMax, qint16 iIncr = 1);
    void SetMaxTextLen(qint16 iMaxLen);
    void SetInvalid(qint32 lInvalid = -1);
    void HasInvalid(bool bHasInvalid = true);
    void SetWrap(bool bWrap = true);
    void SetEditWidth(qint16 iWidth);
    void SetEditHeight(qint16 iHeight);
    void Enable(bool bEnable = true);

    // The text the box shows for its value: its text, but while a typed entry waits in front of
    // a text the page set since (a monitored update), that text. Never the waiting entry.
    QString ShownForValue() const;
    // Converts a typed text still pending; false when the text shown is a refused entry.
    bool Commit();
    bool IsRefused() const { return m_refused; }
    // A typed text waits for its commit.
    bool HasPendingEntry() const { return m_pending; }
    // The status text for the entry shown when it is refused: caption (its own label when
    // empty), text and the values taken.
    QString RefusalText(const QString &caption = {});
    // Commits every spin edit inside root; false when any of them shows a refused entry.
    static bool CommitAll(const QWidget *root);
    // While one lives, SetText leaves an entry the user is typing alone: a monitored update
    // never replaces it.
    class KeepTypedEntries
    {
    public:
        KeepTypedEntries() { ++s_keepTypedEntries; }
        ~KeepTypedEntries() { --s_keepTypedEntries; }
        KeepTypedEntries(const KeepTypedEntries &) = delete;
        KeepTypedEntries &operator=(const KeepTypedEntries &) = delete;
    };

    // The character after the first "&" of the caption; empty when there is none.
    QString AccessKey() const { return m_accessKey; }

    QSize sizeHint() const override { return size(); }

signals:
    void SpinChanged();
    void TextChanged();
    // The user typed into the box; the text waits for its commit.
    void Edited();
    // The first key of an entry over a text the box took, before its Edited; a refused text
    // typed over goes on with its entry.
    void EntryBegun();
    // An emptied box got its last text back: the entry changed nothing.
    void EntryDropped();
    // A committed entry was refused (it stays shown in red).
    void Refused();
    // The last signal of a key of an entry and of its refusal (whose first are Edited and
    // Refused): what they changed is done.
    void EntryStep();
    // The text shown is a valid one again.
    void ShownValid();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    qint16 Tag() const;
    std::optional<qint32> TextToValue(const QString &text);
    QString ValueToText(qint32 value);
    void OnSpinChange();
    void OnTextChange();
    void OnTyped();
    // The box's text, its last character cut off when it is longer than the box takes.
    QString TextCutToLength();
    void Validate();
    void ShowValid(bool valid);
    void PutText(const QString &text);

    QLabel *m_label;
    QLineEdit *m_text;
    SpinUpDown *m_upDown;

    QColor m_savedBackColor;
    QColor m_savedForeColor;
    qint16 m_labelWidth = 0;
    bool m_internalUpdate = false;
    QString m_previousText;
    QString m_invalidValueText;
    bool m_hasInvalidValue = true;
    bool m_invalidSet = false; // SetInvalid gave the invalid value its text
    qint32 m_invalidValue = -1;
    qint32 m_minValue = 0;
    qint32 m_maxValue = 0;
    qint16 m_maxTextLen = 0;
    IConvert *m_client = nullptr;
    bool m_textChanging = false;
    int m_setting = 0; // a text set by the page or the control, not typed
    bool m_pending = false; // a typed text waits for its commit
    bool m_refused = false; // the text shown is a typed entry that was refused
    std::optional<QString> m_setBehindEntry; // set by the page while a typed entry waited
    QString m_accessKey;
    QSize m_alignedSize; // the size AlignLabel gave; a resize to it keeps that layout
    static inline int s_keepTypedEntries = 0;
};

} // namespace datapoints
