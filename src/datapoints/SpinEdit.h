#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

class IConvert;
class QLabel;
class QLineEdit;
class QToolButton;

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

    // The character after the first "&" of the caption; empty when there is none.
    QString AccessKey() const { return m_accessKey; }

    QSize sizeHint() const override { return size(); }

signals:
    void SpinChanged();
    void TextChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    qint16 Tag() const;
    std::optional<qint32> TextToValue(const QString &text);
    QString ValueToText(qint32 value);
    void OnSpinChange();
    void OnTextChange();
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
    qint32 m_invalidValue = -1;
    qint32 m_minValue = 0;
    qint32 m_maxValue = 0;
    qint16 m_maxTextLen = 0;
    IConvert *m_client = nullptr;
    bool m_textChanging = false;
    QString m_accessKey;
    QSize m_alignedSize; // the size AlignLabel gave; a resize to it keeps that layout
};
