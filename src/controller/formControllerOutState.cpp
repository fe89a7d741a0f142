/*
 * Edits one output state of a controller's automaton: it decodes that element of the output state
 * record (item 2) into source options and per-kind fields, and encodes them back when the page
 * writes. ShowForm fixes the state index and its output kind, then opens the page, which reads the
 * device. DisplayValue then caches every element's hex, fills the controls for the chosen state,
 * and records which bytes each control stands for. GetDisplayedValueAsHex writes back every other
 * element exactly as read. It encodes only the chosen state, and m_asRead keeps the device's bytes
 * for fields the user left alone. Element 23 of the input state record (item 1) only supplies the
 * unit shown beside the delay.
 */
#include "controller/formControllerOutState.h"

#include "controllerfile/AutomatonCp.h"
#include "core/BaseRes.h"
#include "core/ShellServices.h"
#include "datapoints/MatrixRecords.h"
#include "datapoints/SpinEdit.h"
#include "lns/Lns.h"
#include "pages/SpinEditFit.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

namespace controller {

using outstate::Controls;
using outstate::Decode;
using outstate::Encode;
using outstate::IsHexText;
using outstate::kRotationInvalid;
using outstate::OptDriveCommand;
using outstate::OptLearnScene;
using outstate::OptNoAction;
using outstate::OptTrackingFirst;
using outstate::PickState;
using outstate::Shown;
using outstate::TagDelay;
using outstate::TagFunction;
using outstate::TagRotation;
using outstate::TagSetting;
using outstate::TagState;
using outstate::TagValue;

namespace {

// Holds the single page instance; Load hands it to LoadPage, and QPointer clears it once the page
// is destroyed.
QPointer<formControllerOutState> gOutState;

// Resource text ids for the seven source options, indexed like optSource.
constexpr int kOptionText[7] = { 76, 77, 78, 79, 80, 81, 75 };

// Recolours the Base palette role, the background behind the edit's text; it marks the raw entry
// as valid (white) or invalid (red).
void SetBack(QLineEdit *edit, const QColor &colour)
{
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, colour);
    edit->setPalette(palette);
}

} // namespace

formControllerOutState::formControllerOutState()
    : ControllerTypePage(QStringLiteral("formControllerOutState"))
{
    // The button group makes the seven options mutually exclusive, with the index as the button
    // id. A click re-shows the controls for the new source and marks item 2 changed.
    auto *group = new QButtonGroup(this);
    for (int i = 0; i < 7; ++i) {
        optSource[i] = new QRadioButton(core::GetResString(kOptionText[i]), this);
        optSource[i]->setObjectName(QStringLiteral("optSource(%1)").arg(i));
        optSource[i]->installEventFilter(this);
        group->addButton(optSource[i], i);
        connect(optSource[i], &QRadioButton::clicked, this, [this] {
            ShowSourceControls();
            MarkChanged(2);
        });
    }
    // Drive command is preselected so ShowSourceControls has a checked source before any read.
    optSource[OptDriveCommand]->setChecked(true);

    lblStateName = new QLabel(core::GetResString(82), this);
    lblStateName->setObjectName(QStringLiteral("lblStateName"));
    txtStateEdit = new QLineEdit(this);
    txtStateEdit->setObjectName(QStringLiteral("txtStateEdit"));
    txtStateEdit->setEnabled(false);
    txtStateEdit->installEventFilter(this);
    spinStateEdit = new datapoints::SpinUpDown(this);
    spinStateEdit->setObjectName(QStringLiteral("spinStateEdit"));
    spinStateEdit->SetMin(0);
    // The picker can reach NoState as well as the real states; StateName shows the invalid text
    // for any value above 23.
    spinStateEdit->SetMax(controllerfile::OutputStateElement::NoState);
    connect(spinStateEdit, &datapoints::SpinUpDown::Change, this, [this] { StatePickerChanged(); });

    // The drive fields take caption alignment 1 and the delay takes 0, which selects the caption
    // width in AddSpinEdit. Every range here is provisional, because DisplayValue sets the real
    // ones after a read.
    SpinEditFunction = AddSpinEdit("SpinEditFunction", TagFunction, QStringLiteral("function"), 1);
    SpinEditSetting = AddSpinEdit("SpinEditSetting", TagSetting, QStringLiteral("setting"), 1);
    SpinEditRotation = AddSpinEdit("SpinEditRotation", TagRotation, QStringLiteral("rotation"), 1);
    SpinEditValue = AddSpinEdit("SpinEditValue", TagValue, QStringLiteral("value"), 1);
    SpinEditState = AddSpinEdit("SpinEditState", TagState, QStringLiteral("state"), 1);
    SpinEditDelay = AddSpinEdit("SpinEditDelay", TagDelay, core::GetResString(6), 0);
    SpinEditValue->SetSpinRange(0, 200);
    SpinEditState->SetSpinRange(0, 1);

    txtOutValue = new QLineEdit(this);
    txtOutValue->setObjectName(QStringLiteral("txtOutValue"));
    // Eight characters are the hex digits the raw value is checked against in IsHexText(…, 8).
    txtOutValue->setMaxLength(8);
    txtOutValue->installEventFilter(this);
    SetBack(txtOutValue, Qt::white);
    connect(txtOutValue, &QLineEdit::textChanged, this, [this] { RawEntryChanged(); });

    chkHand = new QCheckBox(core::GetResString(83), this);
    chkHand->setObjectName(QStringLiteral("chkHand"));
    chkHand->installEventFilter(this);
    connect(chkHand, &QCheckBox::clicked, this, [this] { MarkChanged(2); });

    lblUnit = new QLabel(this);
    lblUnit->setObjectName(QStringLiteral("lblUnit"));

    // The sources top to bottom as the user reads them (no action, learn a scene with its state,
    // slat tracking 1 to 4, drive command); the drive command's fields beside the options, the
    // raw value, manual operation and the delay below them.
    QGridLayout *body = Body();
    body->addWidget(optSource[OptNoAction], 0, 0, 1, 2);
    body->addWidget(optSource[0], 1, 0, 1, 2);
    auto *picker = new QHBoxLayout;
    picker->setSpacing(0);
    picker->addSpacing(style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth));
    picker->addWidget(lblStateName);
    picker->addSpacing(6);
    picker->addWidget(txtStateEdit);
    picker->addWidget(spinStateEdit);
    picker->addStretch(1);
    body->addLayout(picker, 2, 0, 1, 2);
    for (int i = 1; i <= 4; ++i)
        body->addWidget(optSource[i], 2 + i, 0);
    body->addWidget(optSource[OptDriveCommand], 7, 0);
    auto *drive = new QVBoxLayout;
    for (datapoints::SpinEdit *spin :
        { SpinEditFunction, SpinEditSetting, SpinEditRotation, SpinEditValue, SpinEditState })
        drive->addWidget(spin);
    drive->addStretch(1);
    body->addLayout(drive, 3, 1, 5, 1);
    body->addWidget(txtOutValue, 8, 0, 1, 2);
    body->addWidget(chkHand, 9, 0, 1, 2);
    auto *delay = new QHBoxLayout;
    delay->addWidget(SpinEditDelay);
    delay->addWidget(lblUnit);
    delay->addStretch(1);
    body->addLayout(delay, 10, 0, 1, 2);
    // The picker and raw edits are sized to sample text: fifteen wide letters for a state name,
    // eight digits for the raw value.
    FitTextBox(txtStateEdit, QStringLiteral("MMMMMMMMMMMMMMM"));
    FitTextBox(txtOutValue, QStringLiteral("DDDDDDDD"));
    spinStateEdit->setFixedSize(
        style()->pixelMetric(QStyle::PM_ScrollBarExtent), txtStateEdit->sizeHint().height());
    // Reserving room for the invalid text keeps the delay row from shifting when the unit label
    // changes.
    lblUnit->setMinimumWidth(lblUnit->fontMetrics().horizontalAdvance(core::gInvalidText() + u' '));
    // The drive fields get the width of the longest of the invalid text and the two samples, so
    // any of them fits without resizing.
    QString longest = core::gInvalidText();
    for (const QString &sample : { QStringLiteral("SET_STATE"), QStringLiteral("-359.98") })
        if (sample.size() > longest.size())
            longest = sample;
    QStringList captions;
    for (datapoints::SpinEdit *spin :
        { SpinEditFunction, SpinEditSetting, SpinEditRotation, SpinEditValue, SpinEditState })
        captions << spin->findChild<QLabel *>(QStringLiteral("Label1"))->text();
    // One caption height, measured over all five drive captions, is shared by them so their edits
    // line up.
    const int above = pages::CaptionTwips(SpinEditFunction, captions);
    for (datapoints::SpinEdit *spin :
        { SpinEditFunction, SpinEditSetting, SpinEditRotation, SpinEditValue, SpinEditState })
        pages::FitSpinEdit(spin, 1, above, longest);
    pages::FitSpinEdit(SpinEditDelay, 0,
        pages::CaptionTwips(SpinEditDelay, { core::GetResString(6) }), core::gInvalidText());
    ButtonRow();

    // Every spin edit created above, the delay included, marks item 2 changed when it changes.
    for (datapoints::SpinEdit *spin : findChildren<datapoints::SpinEdit *>())
        connect(spin, &datapoints::SpinEdit::SpinChanged, this, [this] { MarkChanged(2); });
    // Applies the preselected drive command, so only its fields and not the learn-scene picker
    // start visible.
    ShowSourceControls();
}

// Builds a spin edit tagged with one of the outstate tags; SpinValueToText and TextToSpinValue use
// that tag to choose the field's text conversion. Alignment 0 gets a 2200 caption width and any
// other 2000.
datapoints::SpinEdit *formControllerOutState::AddSpinEdit(
    const char *name, int tag, const QString &label, int labelAlign)
{
    auto *spin = new datapoints::SpinEdit(this);
    spin->setObjectName(QLatin1String(name));
    spin->setProperty("tag", QString::number(tag));
    spin->SetClientReference(this);
    spin->SetSpinRange(0, 0);
    spin->SetEditWidth(1300);
    spin->SetMaxTextLen(20);
    spin->SetLabel(label);
    spin->AlignLabel(qint16(labelAlign), labelAlign == 0 ? 2200 : 2000);
    spin->SetText(QStringLiteral("0"));
    return spin;
}

// Returns the page held in gOutState through LoadPage.
formControllerOutState *formControllerOutState::Load()
{
    return LoadPage(gOutState);
}

// Must run before the page reads. Clearing m_elementTexts means nothing can be written until every
// element has been read again.
void formControllerOutState::ShowForm(const datapoints::LonMarkObjectPtr &lmObj, bool bWrite,
    bool bRead, const QString &strMatrixKey, qint16 iState, qint16 iUnused)
{
    m_matrixKey = strMatrixKey;
    // Clamps the state index into the automaton's range, so 30 becomes kAutomatonStates - 1 and -2
    // becomes 0.
    m_state = qint16(qBound(0, int(iState), controllerfile::kAutomatonStates - 1));
    m_unused = iUnused;
    // The output kind of this state, taken from the matrix, decides which drive fields are shown,
    // decoded and encoded.
    m_kind = controllerfile::OutputKind(datapoints::GetMatrixOutputKind(m_state, m_matrixKey));
    m_elementTexts = {};
    OpenPage(lmObj, bWrite, bRead, 0);
    core::SetLabelName(lblAll, lmObj, true, datapoints::GetMatrixField7(m_state, m_matrixKey));
}

// Registers both record items: item 1 is read only for the delay unit, and item 2 is the record
// edited here.
void formControllerOutState::DefineItems()
{
    controllerfile::InputStateCp.AddTo(CpItems(), QStringLiteral("1"));
    controllerfile::OutputStateCp.AddTo(CpItems(), QStringLiteral("2"));
    CpItems().AttachNames(m_lmObj);
}

// Drops the cached element texts before reading again, so a write can't mix elements from two
// reads.
void formControllerOutState::btnRead_Click()
{
    m_elementTexts = {};
    ControllerTypePage::btnRead_Click();
}

// Returns the index of the checked source. If none is checked it returns OptNoAction.
int formControllerOutState::SelectedOption() const
{
    for (int i = 0; i < 7; ++i)
        if (optSource[i]->isChecked())
            return i;
    return OptNoAction;
}

// Setting kinds show function, setting and rotation; switch kinds show value and state; every
// other kind shows the raw hex edit. None of these appear unless the drive command is chosen.
void formControllerOutState::ShowSourceControls()
{
    const bool drive = optSource[OptDriveCommand]->isChecked();
    SpinEditFunction->setVisible(drive && m_kind == controllerfile::OutputKind::Setting);
    SpinEditSetting->setVisible(drive && m_kind == controllerfile::OutputKind::Setting);
    SpinEditRotation->setVisible(drive && m_kind == controllerfile::OutputKind::Setting);
    SpinEditValue->setVisible(drive && m_kind == controllerfile::OutputKind::Switch);
    SpinEditState->setVisible(drive && m_kind == controllerfile::OutputKind::Switch);
    txtOutValue->setVisible(drive && m_kind != controllerfile::OutputKind::Setting
        && m_kind != controllerfile::OutputKind::Switch);
    const bool learn = optSource[OptLearnScene]->isChecked();
    lblStateName->setVisible(learn);
    txtStateEdit->setVisible(learn);
    spinStateEdit->setVisible(learn);
    LayOutNow(); // the controls shown now have their places also while the window is hidden
}

QString formControllerOutState::StateName(int state) const
{
    // States 0 to 23 are named from the matrix; any higher picker value, such as NoState, shows
    // the invalid text.
    return state > 23 ? core::gInvalidText()
                      : datapoints::GetMatrixField7(qint16(state), m_matrixKey);
}

void formControllerOutState::StatePickerChanged()
{
    const int v = spinStateEdit->Value();
    // PickState may move the picker away from v, taking into account the last accepted state and
    // the state names. Only a value it leaves unchanged is accepted.
    const int c = PickState(v, m_lastPicked, [this](int s) { return StateName(s); });
    if (c != v) {
        spinStateEdit->SetValue(c); // runs this again for the state it lands on
        return;
    }
    // Reached only for an accepted value. The name and m_lastPicked follow the picker, and item 2
    // is marked changed.
    txtStateEdit->setText(StateName(v));
    m_lastPicked = v;
    MarkChanged(2);
}

void formControllerOutState::RawEntryChanged()
{
    // Valid text clears a red background here, but invalid text turns red only on focus out, so
    // typing is never interrupted.
    if (IsHexText(txtOutValue->text(), 8))
        SetBack(txtOutValue, Qt::white);
    MarkChanged(2);
}

// Handles only elements in the automaton's range. Item 1 is used for its last element, and item 2
// is decoded only for the chosen state.
void formControllerOutState::DisplayValue(const QString &strValue, qint16 iItem, qint16 iElement)
{
    if (iElement < 0 || iElement >= controllerfile::kAutomatonStates)
        return;
    if (iItem == 1 && iElement == controllerfile::kAutomatonInputs - 1) {
        const std::optional<controllerfile::InputStateElement> e23
            = controllerfile::InputStateElement::FromHex(strValue);
        // The low two bits of ModeUnits choose the delay unit text; an unparsable element shows
        // the invalid text.
        lblUnit->setText(e23 ? instate::UnitText(e23->ModeUnits & 3) : core::gInvalidText());
        return;
    }
    if (iItem != 2)
        return;
    const std::optional<controllerfile::OutputStateElement> element
        = controllerfile::OutputStateElement::FromHex(strValue);
    // An element that doesn't parse is cached as empty, which stops GetDisplayedValueAsHex from
    // writing anything.
    m_elementTexts[iElement] = element ? strValue.toUpper() : QString();
    // The old as-read record is dropped even when the new text fails to parse, so no stale bytes
    // are kept.
    if (iElement == m_state)
        m_asRead.Clear();
    if (iElement != m_state || !element)
        return;
    // m_decoding stays set while the controls are filled from the device, so those updates are
    // marked as coming from a read.
    m_decoding = true;
    const Shown s = Decode(m_kind, *element);
    optSource[s.option]->setChecked(true);
    ShowSourceControls();
    // The state as read, named as read: what is shown is what a write gives back.
    {
        const QSignalBlocker block(spinStateEdit);
        spinStateEdit->SetValue(s.pickerState);
    }
    m_lastPicked = s.pickerState;
    txtStateEdit->setText(StateName(s.pickerState));
    // Each decoded field gets its real range, an invalid value, the decoded text and wrap-around
    // stepping.
    const auto setUp = [](datapoints::SpinEdit *spin, qint32 min, qint32 max, qint32 invalid,
                           const QString &text) {
        spin->SetSpinRange(min, max);
        spin->SetInvalid(invalid);
        spin->SetText(text);
        spin->SetWrap(true);
    };
    if (m_kind == controllerfile::OutputKind::Setting) {
        setUp(SpinEditFunction, 0, 5, -1, s.function);
        setUp(SpinEditSetting, 0, 200, -1, s.setting);
        setUp(SpinEditRotation, -17950, 18000, kRotationInvalid, s.rotation);
    } else if (m_kind == controllerfile::OutputKind::Switch) {
        setUp(SpinEditValue, 0, 200, -1, s.value);
        setUp(SpinEditState, 0, 1, -1, s.state);
    } else {
        txtOutValue->setText(s.raw);
        SetBack(txtOutValue, Qt::white);
    }
    chkHand->setChecked(s.hand);
    SpinEditDelay->Enable(true);
    setUp(SpinEditDelay, 0, 254, -1, s.delay);
    // Tracking sources are disabled for switch kinds; for the other kinds they stay enabled.
    for (int i = OptTrackingFirst; i < OptDriveCommand; ++i)
        optSource[i]->setEnabled(m_kind != controllerfile::OutputKind::Switch);
    m_decoding = false;
    // Bytes: state, source, P1, P2, P3 (2), hand, tracking, delay. The fields of a source are
    // used while it or the source read is chosen; another source writes them by its own rules.
    m_optionRead = s.option;
    using Field = pages::BytesAsRead::Field;
    // text reads a spin edit's current text, and shown asks it for its own shown-for-value test;
    // each Field stores these.
    const auto text
        = [](datapoints::SpinEdit *spin) { return [spin] { return spin->GetTextValue(); }; };
    const auto shown = [](datapoints::SpinEdit *spin) { return spin->ShownForValue(); };
    // A field counts as in use while its source is chosen or while the source read from the device
    // is still chosen.
    const auto usedBy = [this](int option) {
        return [this, option] {
            return SelectedOption() == m_optionRead || SelectedOption() == option;
        };
    };
    // Each mask covers nine bytes: the source field spans the source and tracking bytes (1 and 7),
    // then hand is byte 6 and delay byte 8.
    QList<Field> fields {
        { QStringLiteral("00FF0000000000FF00"),
            [this] { return QString::number(SelectedOption()); } },
        { QStringLiteral("000000000000FF0000"),
            [this] { return QString::number(chkHand->checkState()); } },
        { QStringLiteral("0000000000000000FF"), text(SpinEditDelay), shown(SpinEditDelay) },
    };
    // Raw kinds tie the text of the raw edit to bytes 2 to 5. Other kinds tie byte 2 to the
    // learn-scene state name.
    if (m_kind == controllerfile::OutputKind::Raw) {
        fields << Field { QStringLiteral("0000FFFFFFFF000000"),
            [this] { return txtOutValue->text().toUpper(); } };
    } else {
        fields << Field { QStringLiteral("0000FF000000000000"),
            [this] { return txtStateEdit->text(); }, {}, usedBy(OptLearnScene) };
    }
    const bool setting = m_kind == controllerfile::OutputKind::Setting;
    if (setting || m_kind == controllerfile::OutputKind::Switch) {
        datapoints::SpinEdit *first = setting ? SpinEditFunction : SpinEditValue;
        datapoints::SpinEdit *second = setting ? SpinEditSetting : SpinEditState;
        // Byte 2 is listed again for the drive command, with its own in-use test; the first drive
        // field sits there and the second in byte 3.
        fields << Field { QStringLiteral("0000FF000000000000"), text(first), shown(first),
            usedBy(OptDriveCommand) }
               << Field { QStringLiteral("000000FF0000000000"), text(second), shown(second),
                      usedBy(OptDriveCommand) };
    }
    // Rotation takes the two P3 bytes, 4 and 5.
    if (setting)
        fields << Field { QStringLiteral("00000000FFFF000000"), text(SpinEditRotation),
            shown(SpinEditRotation), usedBy(OptDriveCommand) };
    m_asRead.Take(strValue, fields);
}

// Returns empty, so nothing is written, for item 1, out-of-range elements, or whenever any element
// is still missing from the cache.
QString formControllerOutState::GetDisplayedValueAsHex(qint16 iItem, qint16 iElement)
{
    if (iItem != 2 || iElement < 0 || iElement >= controllerfile::kAutomatonStates)
        return {};
    for (const QString &text : m_elementTexts)
        if (text.isEmpty())
            return {};
    // Every element but the chosen state goes back as the upper-case hex that was read.
    if (iElement != m_state)
        return m_elementTexts[iElement];
    Controls c;
    c.option = SelectedOption();
    c.pickerState = spinStateEdit->Value();
    c.function = SpinEditFunction->GetSpinValue();
    c.setting = SpinEditSetting->GetSpinValue();
    c.rotation = SpinEditRotation->GetSpinValue();
    c.value = SpinEditValue->GetSpinValue();
    c.state = SpinEditState->GetSpinValue();
    c.raw = txtOutValue->text();
    c.hand = chkHand->isChecked();
    c.delay = SpinEditDelay->GetSpinValue();
    // Encode can fail for the controls as set, and then nothing is written.
    const std::optional<controllerfile::OutputStateElement> element = Encode(m_kind, m_state, c);
    // A field the user did not change keeps the device's bytes, whatever they are.
    return element ? m_asRead.Keep(element->ToHex()) : QString();
}

// Both conversions pass to the outstate codec, keyed by the spin edit's tag.
QString formControllerOutState::SpinValueToText(qint32 lSpinValue, qint16 iTag)
{
    return outstate::SpinValueToText(lSpinValue, iTag);
}

qint32 formControllerOutState::TextToSpinValue(const QString &strText, qint16 iTag)
{
    return outstate::TextToSpinValue(strText, iTag);
}

bool formControllerOutState::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the raw edit with anything that isn't eight hex digits turns it red. If it is
    // visible, focus goes back to it.
    if (watched == txtOutValue && event->type() == QEvent::FocusOut) {
        const bool valid = IsHexText(txtOutValue->text(), 8);
        SetBack(txtOutValue, valid ? QColor(Qt::white) : QColor(255, 0, 0));
        if (!valid && txtOutValue->isVisible())
            txtOutValue->setFocus();
    }
    // Return or Enter on the options, the hand box or either text edit runs ReturnPressed and is
    // consumed. Every other event goes to the base page.
    const bool mine = qobject_cast<QRadioButton *>(watched) || watched == chkHand
        || watched == txtOutValue || watched == txtStateEdit;
    if (mine && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ReturnPressed();
            return true;
        }
    }
    return ControllerTypePage::eventFilter(watched, event);
}

} // namespace controller
