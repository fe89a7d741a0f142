/*
 * Edits the three rows (up key, key released, down key) of one CP on a sensor block's output NV;
 * each row has a function combo box and two editors, setting and rotation, each a text box beside
 * an up-down. DisplayValue decodes a row into m_rows and the controls. GetDisplayedValueAsHex
 * re-encodes from m_rows overlaid with the controls, so whatever a row holds besides function,
 * setting and rotation goes back as decoded. Combo box, up-down and text box all lead to
 * Text_Change or cboSensorFunction_Click, which flag the single CP item as changed. WriteChanges
 * refuses while any editor's text is no value, and otherwise rewrites the boxes to what will be
 * sent before the base write.
 */
#include "sensor/formSensorTastenfunktion.h"

#include "core/BaseRes.h"
#include "datapoints/SpinEdit.h"
#include "lns/Lns.h"
#include "pages/EditorNumber.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyle>

namespace sensor {

namespace {

// The open page, if any; QPointer turns null when the page is destroyed.
QPointer<formSensorTastenfunktion> gKeyFunction;

// Row captions: up key, key released, down key.
constexpr int kRowTexts[] = { 1169, 1171, 1170 };
// The column captions of each row: function, setting, rotation.
constexpr int kColumnLabels[][3] = { { 3, 4, 5 }, { 6, 7, 8 }, { 12, 13, 14 } };

} // namespace

formSensorTastenfunktion::formSensorTastenfunktion()
    : pages::PageSkeleton(QStringLiteral("formSensorTastenfunktion"))
{
    // Records the caption in lblSensorFunction at index: 0 to 2 for row captions, the
    // kColumnLabels values for column captions.
    const auto label = [this](int index, int tag) {
        auto *l = new QLabel(this);
        l->setObjectName(QStringLiteral("lblSensorFunction(%1)").arg(index));
        l->setProperty("tag", QString::number(tag));
        lblSensorFunction[size_t(index)] = l;
        return l;
    };
    // One framed group per row: its caption, then function, setting and rotation, each with its
    // caption above it.
    for (int row = 0; row < kRows; ++row) {
        // Each row gets its own framed grid: caption across row 0, column captions in row 1, the
        // three fields in row 2.
        QGridLayout *group = AddGroup(row, 0);
        group->addWidget(label(row, kRowTexts[row]), 0, 0, 1, 3);
        auto *cbo = new QComboBox(this);
        cbo->setObjectName(QStringLiteral("cboSensorFunction(%1)").arg(row));
        // The filter lets Enter in the combo box run ReturnPressed (see eventFilter).
        cbo->installEventFilter(this);
        connect(cbo, &QComboBox::currentIndexChanged, this, [this] { cboSensorFunction_Click(); });
        cboSensorFunction[size_t(row)] = cbo;
        group->addWidget(cbo, 2, 0, Qt::AlignLeft);
        // Setting keeps its invalid step at the bottom of its up-down range and rotation at the
        // top, so SetUpEditor drops the low end from one and the high end from the other.
        const struct
        {
            Editor &editor;
            const char *name;
            qint32 min, max, invalidStep;
        } editors[] = {
            { setting[size_t(row)], "Setting", KeyFunctionRow::kSettingInvalidStep,
                KeyFunctionRow::kSettingHigh, KeyFunctionRow::kSettingInvalidStep },
            { rotation[size_t(row)], "Rotation", KeyFunctionRow::kRotationLow,
                KeyFunctionRow::kRotationInvalidStep, KeyFunctionRow::kRotationInvalidStep },
        };
        for (int i = 0; i < 2; ++i) {
            const auto &e = editors[i];
            group->addLayout(
                SetUpEditor(e.editor, e.name, row, e.min, e.max, e.invalidStep), 2, i + 1);
        }
        // Buddies in column order, so each column caption's access key focuses the field beneath
        // it.
        QWidget *const fields[] = { cbo, setting[size_t(row)].text, rotation[size_t(row)].text };
        for (int column = 0; column < 3; ++column) {
            // Tags 87, 88 and 89 for the function, setting and rotation captions; RefusalOf uses
            // 88 and 89 for the same two columns.
            QLabel *caption = label(kColumnLabels[row][column], 87 + column);
            caption->setBuddy(fields[column]);
            group->addWidget(caption, 1, column);
        }
    }
    // The three groups as wide as the widest.
    Body()->setColumnStretch(0, 1);
}

QHBoxLayout *formSensorTastenfunktion::SetUpEditor(
    Editor &e, const char *name, int row, qint32 min, qint32 max, qint32 invalidStep)
{
    // The up-down covers min to max with wrap, so stepping also reaches the invalid step, while
    // e.low and e.high bound the numbers the text box accepts.
    e.text = new QLineEdit(this);
    e.text->setObjectName(QStringLiteral("txt%1(%2)").arg(QLatin1String(name)).arg(row));
    e.spin = new datapoints::SpinUpDown(this);
    e.spin->setObjectName(QStringLiteral("spin%1(%2)").arg(QLatin1String(name)).arg(row));
    e.spin->SetMin(min);
    e.spin->SetMax(max);
    e.spin->SetIncrement(1);
    e.spin->SetWrap(true);
    e.invalidStep = invalidStep;
    // The values the text box takes: the up-down range without the invalid step.
    e.low = invalidStep == min ? min + 1 : min;
    // For example min 0, max 10 and invalidStep 0 give low 1 and high 10.
    e.high = invalidStep == max ? max - 1 : max;
    e.fore = e.text->palette().color(QPalette::Text);
    e.back = e.text->palette().color(QPalette::Base);
    e.text->installEventFilter(this);
    // e is an element of this page's setting or rotation array, so the captured reference lives as
    // long as the page that owns these connections.
    connect(e.spin, &datapoints::SpinUpDown::Stepping, this, [this, &e] { TakeEntry(e); });
    connect(e.spin, &datapoints::SpinUpDown::Change, this, [this, &e] { Spin_Change(e); });
    connect(e.text, &QLineEdit::textChanged, this, [this, &e] { Text_Change(e); });
    // Wide enough for the widest of the invalid text and the two range ends.
    FitTextBox(
        e.text, QStringList { core::gInvalidText(), QString::number(min), QString::number(max) });
    // A scroll bar wide, and exactly as tall as the text box beside it.
    e.spin->setFixedSize(
        style()->pixelMetric(QStyle::PM_ScrollBarExtent), e.text->sizeHint().height());
    auto *box = new QHBoxLayout;
    box->setSpacing(0);
    box->addWidget(e.text);
    box->addWidget(e.spin);
    box->addStretch(1);
    return box;
}

formSensorTastenfunktion *formSensorTastenfunktion::Load()
{
    return LoadPage(gKeyFunction);
}

void formSensorTastenfunktion::Form_Load()
{
    pages::PageSkeleton::Form_Load();
    // One set of access keys: the first row's captions keep theirs.
    for (int row = 1; row < kRows; ++row)
        for (int column : kColumnLabels[row]) {
            QLabel *l = lblSensorFunction[size_t(column)];
            l->setText(l->text().remove(QLatin1Char('&')));
        }
    // The invalid text becomes the last combo item, after the function names.
    QStringList names = KeyFunctionRow::FunctionNames();
    names << core::gInvalidText();
    for (QComboBox *cbo : cboSensorFunction) {
        // Blocked so that clearing, refilling and the empty selection do not reach
        // cboSensorFunction_Click and mark the CP changed.
        const QSignalBlocker blocker(cbo);
        cbo->clear();
        cbo->addItems(names);
        cbo->setCurrentIndex(-1);
    }
    // When the invalid text is not empty, each box takes at most as many characters as that text
    // has.
    for (int row = 0; row < kRows; ++row)
        for (Editor *e : { &setting[size_t(row)], &rotation[size_t(row)] })
            if (!core::gInvalidText().isEmpty())
                e->text->setMaxLength(int(core::gInvalidText().size()));
}

void formSensorTastenfunktion::ShowForm(
    const datapoints::LonMarkObjectPtr &lmObj, bool bWrite, bool bRead)
{
    // Both values feed nvPosition in DefineItems.
    m_firstBlockItem = 2;
    m_firstNvIndex = 4;
    OpenPage(lmObj, bWrite, bRead, 976);
}

void formSensorTastenfunktion::DefineItems()
{
    // The 1-based position of the block's output NV in the device's NV list.
    const qint16 nvPosition
        = qint16((m_lmObj->Index() + 1 - m_firstBlockItem) + m_firstNvIndex + 1);
    // Example: for a block at Index() 2, nvPosition is (2 + 1 - 2) + 4 + 1 = 6. The one CP item
    // has an element per row, as DisplayValue addresses them.
    CpItems().Add(QStringLiteral("1"), 4, kRows, 1, QString(), QStringLiteral("FFFF7FFF"),
        datapoints::DisplayedCpItem::OwnerNv, nvPosition);
    CpItems().AttachNames(m_lmObj);
}

void formSensorTastenfunktion::btnRead_Click()
{
    pages::PageSkeleton::btnRead_Click();
    // What was just read is what the device holds, so Write stays off until something changes.
    SetWriteEnabled(false);
}

void formSensorTastenfunktion::DisplayValue(const QString &strValue, qint16 iItem, qint16 iElement)
{
    // Anything other than item 1 element 0 to kRows-1, and any value Decode refuses, leaves the
    // page as it is.
    if (iItem != 1 || iElement < 0 || iElement >= kRows)
        return;
    const std::optional<KeyFunctionRow> row = KeyFunctionRow::Decode(strValue);
    if (!row)
        return;
    const auto i = size_t(iElement);
    // The whole decoded row is kept, because GetDisplayedValueAsHex starts from it.
    m_rows[i] = *row;
    cboSensorFunction[i]->setCurrentIndex(row->functionIndex());
    ShowText(setting[i], row->settingText(core::gInvalidText()));
    ShowText(rotation[i], row->rotationText(core::gInvalidText()));
}

QString formSensorTastenfunktion::GetDisplayedValueAsHex(qint16 iItem, qint16 iElement)
{
    if (iItem != 1 || iElement < 0 || iElement >= kRows)
        return {};
    const auto i = size_t(iElement);
    KeyFunctionRow row = m_rows[i];
    const int function = cboSensorFunction[i]->currentIndex();
    // No combo selection (-1) goes out as kInvalidIndex.
    row.setFunctionIndex(function < 0 ? KeyFunctionRow::kInvalidIndex : function);
    // An entry that is no value is refused: nothing is written rather than "invalid".
    if (!row.setSettingText(setting[i].text->text(), core::gInvalidText())
        || !row.setRotationText(rotation[i].text->text(), core::gInvalidText()))
        return {};
    return row.Encode();
}

bool formSensorTastenfunktion::WriteChanges()
{
    if (!m_write)
        return false;
    // A refused entry would write a value the page does not show: the status names the first
    // one with the values it takes, the focus goes to it, and nothing is written.
    for (int row = 0; row < kRows; ++row) {
        for (Editor *e : { &setting[size_t(row)], &rotation[size_t(row)] }) {
            // Rows in order, setting before rotation, so the refusal shown is for the topmost,
            // leftmost box that fails.
            if (TakeEntry(*e) && Takes(*e, e->text->text()))
                continue;
            ShowRefusal(RefusalOf(*e), e->text);
            // Write is offered again so the user can retry after correcting the box.
            if (!WriteOffered())
                SetWriteEnabled(m_write);
            e->text->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    // Reached only when every box passed; the boxes are rewritten to the values that go out before
    // the base write.
    ShowAsWritten();
    return pages::PageSkeleton::WriteChanges();
}

QString formSensorTastenfunktion::RefusalOf(const Editor &e) const
{
    for (int row = 0; row < kRows; ++row) {
        // e is matched by address; an editor not of this page gets an empty string.
        if (&e != &setting[size_t(row)] && &e != &rotation[size_t(row)])
            continue;
        const QString text = e.text->text();
        const QString caption
            = core::GetResString(&e == &setting[size_t(row)] ? 88 : 89).remove(QLatin1Char('&'));
        // An empty box has no number to quote, so the refusal gets no range.
        if (text.isEmpty())
            return datapoints::RefusalText(
                lblSensorFunction[size_t(row)]->text() + QStringLiteral(", ") + caption, text, {},
                {});
        // The typed text goes in last, so nothing in it is taken for a placeholder.
        return core::GetResString(1399,
            { QStringLiteral("%1"), lblSensorFunction[size_t(row)]->text(), QStringLiteral("%2"),
                caption, QStringLiteral("%4"), QString::number(e.low), QStringLiteral("%5"),
                QString::number(e.high), QStringLiteral("%6"), core::gInvalidText(),
                QStringLiteral("%3"), text });
    }
    return {};
}

void formSensorTastenfunktion::ShowAsWritten()
{
    // A box shows the value that goes out: "12.5" in a whole-percent box is written as 12.
    const QScopedValueRollback<bool> busy(m_busy, true);
    // m_busy stays set for the whole loop and is restored on every exit, so the setText calls
    // below return early in Text_Change.
    for (int row = 0; row < kRows; ++row) {
        KeyFunctionRow written = m_rows[size_t(row)];
        Editor &s = setting[size_t(row)];
        Editor &r = rotation[size_t(row)];
        // A row with a refused text keeps its boxes as typed.
        if (!written.setSettingText(s.text->text(), core::gInvalidText())
            || !written.setRotationText(r.text->text(), core::gInvalidText()))
            continue;
        for (auto [e, text] : { std::pair(&s, written.settingText(core::gInvalidText())),
                 std::pair(&r, written.rotationText(core::gInvalidText())) }) {
            // Set only when it differs, so an unchanged box raises no textChanged.
            if (e->text->text() != text)
                e->text->setText(text);
            // lastText and the entry take the written text, so the next Text_Change sees no change
            // from it.
            e->lastText = text;
            e->entry.Taken(text);
        }
    }
}

void formSensorTastenfunktion::MarkChanged()
{
    // All rows share CP item 1, so an edit in any row flags that one item.
    SetWriteEnabled(m_write);
    CpItems().Item(1)->SetChanged(true);
}

void formSensorTastenfunktion::cboSensorFunction_Click()
{
    // Before DefineItems there is no item 1 to flag.
    if (!m_busy && CpItems().Count() > 0)
        MarkChanged();
}

// ---- the editors ----

void formSensorTastenfunktion::Spin_Change(Editor &e)
{
    const qint32 value = e.spin->Value();
    // setText runs Text_Change, which then syncs the change mark and colour.
    e.text->setText(value == e.invalidStep ? core::gInvalidText() : QString::number(value));
}

void formSensorTastenfunktion::Text_Change(Editor &e)
{
    // Set while this page rewrites a box itself, which stops the recursion.
    if (m_busy)
        return;
    // Keys make an entry; a text the page or the up-down puts in is what the box took.
    if (e.text->isModified() && CpItems().Count() > 0)
        e.entry.Typed(Marks());
    QString text = e.text->text();
    // An empty box, or a page without items, gets no colour and no change mark.
    if (text.isEmpty() || CpItems().Count() == 0)
        return;
    // Both forms of "no value" are normalised: typing the invalid step's number shows the invalid
    // text and puts the up-down on the invalid step.
    if (text == QString::number(e.invalidStep) || text == core::gInvalidText()) {
        m_busy = true;
        e.spin->SetValue(e.invalidStep);
        e.text->setText(core::gInvalidText());
        m_busy = false;
        text = core::gInvalidText();
    } else if (const auto n = pages::EditorNumber(text); n && *n >= e.low && *n <= e.high) {
        // Moving the up-down rewrites the text, which runs this handling again.
        e.spin->SetValue(*n);
        // text now holds what Spin_Change wrote back.
        text = e.text->text();
    }
    // Out-of-range or non-numeric text stays as typed with the up-down unmoved; only a text that
    // differs from the last one seen marks the CP changed.
    if (text != e.lastText) {
        e.lastText = text;
        MarkChanged();
    }
    ColourBoxForItsText(e);
    // While a typed entry is open it records whether Write is offered; otherwise the box's text
    // becomes the taken one.
    if (e.entry.Open())
        e.entry.Stepped(WriteOffers());
    else
        e.entry.Taken(e.text->text());
}

void formSensorTastenfunktion::ShowText(Editor &e, const QString &text)
{
    // Taken comes first because setText runs Text_Change, which checks whether the entry is open.
    e.entry.Taken(text);
    e.text->setText(text);
}

void formSensorTastenfunktion::Text_KeyDown(Editor &e, int key)
{
    // Each key ends the entry typed before it.
    TakeEntry(e);
    const qint32 value = e.spin->Value();
    // Up at Max goes to Min and Down at Min to Max, so the invalid step is stepped through like
    // any value. The only other key routed here is Enter.
    if (key == Qt::Key_Up)
        e.spin->SetValue(value < e.spin->Max() ? value + 1 : e.spin->Min());
    else if (key == Qt::Key_Down)
        e.spin->SetValue(value > e.spin->Min() ? value - 1 : e.spin->Max());
    else
        ReturnPressed();
}

formSensorTastenfunktion::Editor *formSensorTastenfunktion::EditorOf(QObject *watched)
{
    // Linear search over the six text boxes; combo boxes and any other widget give nullptr.
    for (int row = 0; row < kRows; ++row)
        for (Editor *e : { &setting[size_t(row)], &rotation[size_t(row)] })
            if (e->text == watched)
                return e;
    return nullptr;
}

bool formSensorTastenfunktion::eventFilter(QObject *watched, QEvent *event)
{
    Editor *editor = EditorOf(watched);
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        // Up, Down and Enter in a text box are consumed here, so the line edit never sees them.
        if (editor && (enter || key == Qt::Key_Up || key == Qt::Key_Down)) {
            Text_KeyDown(*editor, key);
            return true;
        }
        // Enter in a combo box runs ReturnPressed instead of the combo's own handling.
        if (enter && qobject_cast<QComboBox *>(watched)) {
            ReturnPressed();
            return true;
        }
    } else if (editor && event->type() == QEvent::FocusOut) {
        // LeaveBox gets a lambda, so the refusal text is built only if LeaveBox calls it.
        LeaveBox(*editor, *static_cast<QFocusEvent *>(event),
            [this, editor] { return RefusalOf(*editor); });
    }
    return pages::PageSkeleton::eventFilter(watched, event);
}

} // namespace sensor
