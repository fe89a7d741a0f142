#include "datapoints/SpinEdit.h"

#include "core/BaseRes.h"
#include "core/Guard.h"
#include "datapoints/CodecSupport.h"
#include "datapoints/IConvert.h"
#include "platform/Geometry.h"
#include "platform/Timing.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <algorithm>

namespace datapoints {

using platform::PixelsToTwips;
using platform::TwipsToPixels;

namespace {

qint32 Limit(qint64 value, qint32 min, qint32 max)
{
    return qint32(std::max<qint64>(min, std::min<qint64>(max, value)));
}

bool HasSeparatorAtEnd(const QString &text)
{
    auto separator = [](QChar c) { return c == QLatin1Char(',') || c == QLatin1Char('.'); };
    return !text.isEmpty() && (separator(text.front()) || separator(text.back()));
}

bool IsNumeric(const QString &text)
{
    return codecsupport::ReadNumber(text.trimmed()).has_value();
}

} // namespace

QString RefusalText(const QString &caption, const QString &text, const QString &low,
    const QString &high, const QString &invalidText)
{
    if (text.isEmpty())
        return core::GetResString(
            1438, { QStringLiteral("%1"), QString(caption).remove(QLatin1Char('&')) });
    // The typed text goes in last, so nothing in it is taken for a placeholder.
    QStringList values { QStringLiteral("%1"), QString(caption).remove(QLatin1Char('&')),
        QStringLiteral("%3"), low, QStringLiteral("%4"), high };
    if (!invalidText.isEmpty())
        values << QStringLiteral("%5") << invalidText;
    values << QStringLiteral("%2") << text;
    return core::GetResString(invalidText.isEmpty() ? 1429 : 1428, values);
}

SpinUpDown::SpinUpDown(QWidget *parent)
    : QWidget(parent)
    , m_up(new QToolButton(this))
    , m_down(new QToolButton(this))
{
    m_up->setObjectName(QStringLiteral("Up"));
    m_down->setObjectName(QStringLiteral("Down"));
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton *button : { m_up, m_down }) {
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
    }
    connect(m_up, &QToolButton::clicked, this, [this] {
        emit Stepping();
        Step(+1);
    });
    connect(m_down, &QToolButton::clicked, this, [this] {
        emit Stepping();
        Step(-1);
    });
}

void SpinUpDown::SetValue(qint64 value)
{
    const qint32 limited = Limit(value, m_min, std::max(m_min, m_max));
    if (limited == m_value)
        return;
    m_value = limited;
    emit Change();
}

void SpinUpDown::SetMin(qint32 min)
{
    m_min = min;
    m_value = Limit(m_value, m_min, std::max(m_min, m_max));
}

void SpinUpDown::SetMax(qint32 max)
{
    m_max = max;
    m_value = Limit(m_value, m_min, std::max(m_min, m_max));
}

void SpinUpDown::Step(int direction)
{
    qint64 value = qint64(m_value) + qint64(direction) * m_increment;
    if (value > m_max)
        value = m_wrap ? m_min : m_max;
    else if (value < m_min)
        value = m_wrap ? m_max : m_min;
    SetValue(value);
}

void SpinUpDown::resizeEvent(QResizeEvent *)
{
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    m_down->setGeometry(0, half, width(), height() - half);
}

SpinEdit::SpinEdit(QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(QStringLiteral("Label1"), this))
    , m_text(new QLineEdit(this))
    , m_upDown(new SpinUpDown(this))
{
    m_label->setObjectName(QStringLiteral("Label1"));
    m_text->setObjectName(QStringLiteral("Text1"));
    m_upDown->setObjectName(QStringLiteral("UpDown1"));

    m_label->setGeometry(0, 0, TwipsToPixels(1335), TwipsToPixels(195));
    m_text->setGeometry(TwipsToPixels(1320), 0, TwipsToPixels(1000), TwipsToPixels(315));
    m_upDown->setGeometry(TwipsToPixels(2280), 0, TwipsToPixels(240), TwipsToPixels(315));
    m_alignedSize = QSize(TwipsToPixels(2520), TwipsToPixels(315));
    resize(m_alignedSize);
    // In a layout it keeps the size its alignment gives it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_savedBackColor = m_text->palette().color(QPalette::Base);
    m_savedForeColor = m_text->palette().color(QPalette::Text);
    m_minValue = m_upDown->Min();
    m_maxValue = m_upDown->Max();

    m_text->installEventFilter(this);
    connect(m_text, &QLineEdit::textChanged, this, &SpinEdit::OnTextChange);
    connect(m_upDown, &SpinUpDown::Change, this, &SpinEdit::OnSpinChange);
    // A click on an arrow leaves the box being typed in, whichever it is (the arrows never take
    // the focus); this control then steps from its typed value when that is taken.
    connect(m_upDown, &SpinUpDown::Stepping, this, [this] {
        if (parentWidget())
            CommitAll(parentWidget());
        Commit();
    });
}

void SpinEdit::SetClientReference(IConvert *oConvertInterface)
{
    m_client = oConvertInterface;
}

void SpinEdit::SetText(const QString &strText)
{
    if (m_pending && s_keepTypedEntries > 0) {
        m_setBehindEntry = strText;
        return;
    }
    PutText(strText);
}

QString SpinEdit::ShownForValue() const
{
    return m_pending && m_setBehindEntry ? *m_setBehindEntry : m_text->text();
}

void SpinEdit::PutText(const QString &text)
{
    m_pending = false;
    m_refused = false;
    m_setBehindEntry.reset();
    ++m_setting;
    // A text the box shows already is taken anew all the same: it may have been typed, or a range
    // set since may have moved the spin value away from it.
    if (m_text->text() == text)
        OnTextChange();
    else
        m_text->setText(text);
    --m_setting;
}

QString SpinEdit::GetTextValue() const
{
    return m_text->text();
}

void SpinEdit::SetTextBold(bool bBold)
{
    QFont font = m_label->font();
    font.setBold(bBold);
    m_label->setFont(font);
}

qint32 SpinEdit::GetSpinValue() const
{
    return m_upDown->Value();
}

void SpinEdit::AlignLabel(qint16 iAlignment, qint16 iLabelWidth)
{
    m_internalUpdate = true;
    // The caption never narrower than its text, nor lower beside the text box.
    const QSize text = m_label->text().isEmpty() ? QSize() : m_label->sizeHint();
    const int gap = m_label->fontMetrics().horizontalAdvance(QLatin1Char(' '));
    const int labelWidth = std::max(TwipsToPixels(iLabelWidth), text.width() + gap);
    m_labelWidth = qint16(PixelsToTwips(labelWidth));
    // Beside the box the caption is as high as the box, so its text stands on the box's line.
    const int labelHeight = iAlignment == 0 ? std::max(text.height(), m_text->height())
                                            : std::max(m_label->height(), text.height());
    m_label->resize(labelWidth, labelHeight);
    if (iAlignment == 0) {
        m_text->move(m_label->width(), m_label->y());
        m_upDown->move(m_text->width() + m_label->width(), m_label->y());
        m_alignedSize
            = QSize(m_upDown->width() + m_label->width() + m_text->width(), m_text->height());
        resize(m_alignedSize);
    } else if (iAlignment == 1) {
        m_text->move(m_label->x(), m_label->height());
        m_upDown->move(m_text->width(), m_text->y());
        m_alignedSize = QSize(std::max(m_text->width(), m_upDown->width() + m_label->width()),
            m_text->height() + m_label->height());
        resize(m_alignedSize);
    }
    m_internalUpdate = false;
    updateGeometry();
}

void SpinEdit::SetLabel(const QString &strLabel)
{
    const qsizetype amp = strLabel.indexOf(QLatin1Char('&'));
    m_accessKey = (amp >= 0 && amp + 1 < strLabel.size()) ? strLabel.mid(amp + 1, 1) : QString();
    m_label->setText(strLabel);
    m_label->setBuddy(m_text); // the access key moves the focus to the text box
}

void SpinEdit::SetLabelTooltipText(const QString &strTooltipText)
{
    m_label->setToolTip(strTooltipText);
}

void SpinEdit::SetSpinRange(qint32 lMin, qint32 lMax, qint16 iIncr)
{
    m_minValue = lMin;
    m_maxValue = lMax;
    m_upDown->SetMin(lMin);
    m_upDown->SetMax(lMax);
    m_upDown->SetIncrement(iIncr);
    m_invalidValue = lMin;
    m_invalidValueText = QString::number(lMin);
    m_invalidSet = false;
    m_maxTextLen = qint16(std::max<qsizetype>(
        { m_maxTextLen, QString::number(lMin).size(), QString::number(lMax).size() }));
}

void SpinEdit::SetMaxTextLen(qint16 iMaxLen)
{
    m_maxTextLen = iMaxLen;
}

void SpinEdit::SetInvalid(qint32 lInvalid)
{
    if (lInvalid <= m_upDown->Min())
        m_upDown->SetMin(lInvalid);
    else if (lInvalid >= m_upDown->Max())
        m_upDown->SetMax(lInvalid);
    m_invalidValue = lInvalid;
    m_invalidValueText = core::GetResString(992);
    m_invalidSet = true;
    m_maxTextLen = qint16(std::max<qsizetype>(m_maxTextLen, m_invalidValueText.size()));
}

void SpinEdit::HasInvalid(bool bHasInvalid)
{
    m_hasInvalidValue = bHasInvalid;
}

void SpinEdit::SetWrap(bool bWrap)
{
    m_upDown->SetWrap(bWrap);
}

void SpinEdit::SetEditWidth(qint16 iWidth)
{
    m_text->resize(TwipsToPixels(iWidth), m_text->height());
    m_upDown->move(m_text->x() + m_text->width(), m_upDown->y());
}

void SpinEdit::SetEditHeight(qint16 iHeight)
{
    m_text->resize(m_text->width(), TwipsToPixels(iHeight));
    m_upDown->setGeometry(m_upDown->x(), m_text->y(), m_upDown->width(), m_text->height());
}

void SpinEdit::Enable(bool bEnable)
{
    m_text->setEnabled(bEnable);
    m_upDown->setEnabled(bEnable);
    m_label->setEnabled(bEnable);
}

qint16 SpinEdit::Tag() const
{
    bool ok = false;
    const qint16 tag = property("tag").toString().trimmed().toShort(&ok);
    return ok ? tag : qint16(-1);
}

// Nothing when the text does not stand for a value: the converter failed, or without one the
// text is not a number within 32 bits.
std::optional<qint32> SpinEdit::TextToValue(const QString &text)
{
    if (m_client) {
        try {
            return m_client->TextToSpinValue(text, Tag());
        } catch (const std::exception &) {
            return std::nullopt; // the converter refused the text: no value, as documented
        }
    }
    return codecsupport::ReadWholeNumber(text);
}

QString SpinEdit::ValueToText(qint32 value)
{
    if (m_client) {
        try {
            return m_client->SpinValueToText(value, Tag());
        } catch (const std::exception &e) {
            // The plain number rather than a stale text.
            core::LogFailure("spin edit text", e);
        }
    }
    return QString::number(value);
}

void SpinEdit::OnSpinChange()
{
    m_internalUpdate = true;
    QString newText;
    bool decided = false;
    // A typed text still pending that lies outside the range becomes the invalid text.
    if (m_client && !m_textChanging) {
        const std::optional<qint32> pending = TextToValue(m_text->text());
        if (pending && *pending != m_invalidValue
            && (*pending < m_upDown->Min() || *pending > m_upDown->Max()) && m_hasInvalidValue) {
            newText = m_invalidValueText;
            decided = true;
        }
    }
    m_textChanging = false;
    if (!decided) {
        const qint32 value = m_upDown->Value();
        newText = (m_hasInvalidValue && value == m_invalidValue) ? m_invalidValueText
                                                                 : ValueToText(value);
    }
    m_internalUpdate = false;
    PutText(newText);
    emit SpinChanged();
}

void SpinEdit::OnTextChange()
{
    if (m_internalUpdate)
        return;
    if (m_setting == 0) {
        OnTyped();
        return;
    }
    m_textChanging = true;
    bool changed = false;

    const QString text = TextCutToLength();
    // An emptied box waits for more typing; it gets its last text back when it loses the focus.
    if (text.isEmpty())
        return;

    if (text == m_invalidValueText) {
        m_previousText = text;
        m_upDown->SetValue(m_invalidValue);
        changed = true;
    } else if (!HasSeparatorAtEnd(text) && text.size() <= m_maxTextLen) {
        // A text that does not convert leaves the spin value alone (it is shown as invalid).
        const std::optional<qint32> value = TextToValue(text);
        if (value && *value >= m_upDown->Min() && *value <= m_upDown->Max())
            m_upDown->SetValue(*value);
    }

    if (m_text->text() != m_previousText) {
        m_previousText = m_text->text();
        changed = true;
    }
    m_textChanging = false;
    Validate();
    if (changed)
        emit TextChanged();
}

QString SpinEdit::TextCutToLength()
{
    // One character beyond the longest text the box takes is taken back at once.
    QString text = m_text->text();
    if (text.size() > m_maxTextLen) {
        m_internalUpdate = true;
        text.chop(1);
        m_text->setText(text);
        m_text->end(false);
        m_internalUpdate = false;
    }
    return text;
}

void SpinEdit::OnTyped()
{
    const QString text = TextCutToLength();
    // Typing over a refused text goes on with its entry.
    if (!m_pending && !m_refused) {
        m_setBehindEntry.reset();
        emit EntryBegun();
    }
    m_pending = true;
    m_refused = false;
    // Shown as it would be judged, but not converted before it is committed.
    if (!text.isEmpty())
        Validate();
    emit Edited();
    if (!text.isEmpty() && text != m_previousText)
        emit TextChanged();
    emit EntryStep();
}

bool SpinEdit::Commit()
{
    if (!m_pending)
        return !m_refused;
    // The page's handlers of the commit may let events run (marking an NV item changed does).
    // The user's input waits: a commit from the focus change of a press on Write would otherwise
    // let the press's own release reach the button before the press does, and the click is lost.
    const platform::HoldUserInput hold;
    m_pending = false;
    const QString text = m_text->text();
    if (text.isEmpty()) {
        // An emptied box gets its last text back: a text the page set meanwhile, else the one
        // it showed before the entry.
        PutText(m_setBehindEntry.value_or(m_previousText));
        emit EntryDropped();
        return true;
    }
    std::optional<qint32> value;
    if (text == m_invalidValueText)
        value = m_invalidValue;
    else if (!HasSeparatorAtEnd(text) && text.size() <= m_maxTextLen)
        value = TextToValue(text);
    const bool taken = value && *value >= m_upDown->Min() && *value <= m_upDown->Max()
        && ((*value >= m_minValue && *value <= m_maxValue) || *value == m_invalidValue);
    if (!taken) {
        m_refused = true;
        ShowValid(false);
        emit Refused();
        emit TextChanged();
        emit EntryStep();
        return false;
    }
    if (*value != m_upDown->Value()) {
        m_textChanging = true; // the typed text is the new value, not a pending one
        m_upDown->SetValue(*value); // shows the value's text and raises SpinChanged
    } else {
        // The value held, typed again: still the user's entry, shown as the value's text.
        PutText((m_hasInvalidValue && *value == m_invalidValue) ? m_invalidValueText
                                                                : ValueToText(*value));
        emit SpinChanged();
    }
    return true;
}

QString SpinEdit::RefusalText(const QString &caption)
{
    qint32 low = m_minValue;
    qint32 high = m_maxValue;
    QString invalidText;
    if (m_hasInvalidValue && m_invalidSet) {
        invalidText = m_invalidValueText;
        // An invalid value at an end of the range is named as the invalid text only.
        if (m_invalidValue == low && low < high)
            ++low;
        else if (m_invalidValue == high && low < high)
            --high;
    }
    return datapoints::RefusalText(caption.isEmpty() ? m_label->text() : caption, m_text->text(),
        ValueToText(low), ValueToText(high), invalidText);
}

bool SpinEdit::CommitAll(const QWidget *root)
{
    bool taken = true;
    for (SpinEdit *edit : root->findChildren<SpinEdit *>())
        taken = edit->Commit() && taken;
    return taken;
}

void SpinEdit::Validate()
{
    if (m_text->text().isEmpty() && !m_previousText.isEmpty()) {
        m_internalUpdate = true;
        m_text->setText(m_previousText);
        m_internalUpdate = false;
    }

    const QString text = m_text->text();
    bool valid = false;
    if (HasSeparatorAtEnd(text)) {
        valid = false;
    } else if (!(IsNumeric(text) && text.size() <= m_maxTextLen) && text == m_invalidValueText) {
        valid = true;
    } else {
        const std::optional<qint32> value = TextToValue(text);
        valid
            = value && ((*value >= m_minValue && *value <= m_maxValue) || *value == m_invalidValue);
    }
    ShowValid(valid);
}

void SpinEdit::ShowValid(bool valid)
{
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::Base, valid ? m_savedBackColor : QColor(255, 0, 0));
    palette.setColor(QPalette::Text, valid ? m_savedForeColor : QColor(255, 255, 255));
    m_text->setPalette(palette);
    if (valid)
        emit ShownValid();
}

bool SpinEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_text)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut) {
        if (m_pending)
            Commit();
        else if (!m_refused)
            Validate();
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Commit();
            // The arrow keys pass from one end to the other whatever the up-down's Wrap says.
            const qint32 value = m_upDown->Value();
            const qint32 min = m_upDown->Min();
            const qint32 max = m_upDown->Max();
            qint64 next;
            if (key == Qt::Key_Up)
                next = value < max ? qint64(value) + m_upDown->Increment() : min;
            else
                next = value > min ? qint64(value) - m_upDown->Increment() : max;
            {
                const QSignalBlocker blocker(m_upDown);
                m_upDown->SetValue(next);
            }
            OnSpinChange();
        } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Commit();
            if (!m_client)
                return false;
            try {
                m_client->ReturnPressed();
            } catch (const std::exception &e) {
                // The page's own failure: logged, and the key handler ends.
                core::LogFailure("Return in a spin edit", e);
            }
        }
    }
    return false; // the text box gets every key as well
}

void SpinEdit::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_internalUpdate || size() == m_alignedSize)
        return;
    m_label->resize(TwipsToPixels(m_labelWidth), m_label->height());
    if (PixelsToTwips(width()) > 600)
        m_text->resize(width() - TwipsToPixels(600), m_text->height());
    m_upDown->move(m_text->x() + m_text->width(), m_upDown->y());
    if (PixelsToTwips(height()) > 560) {
        m_text->resize(m_text->width(), height() - TwipsToPixels(300));
        m_upDown->resize(m_upDown->width(), m_text->height());
    }
}

} // namespace datapoints
