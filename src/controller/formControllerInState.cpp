/*
 * Edits one input state element of an automaton, chosen by index among `kAutomatonInputs`
 * elements. `ShowForm` resets the page and opens it. Each read then passes through `DisplayValue`,
 * which keeps every element's hex text in `m_elementTexts`. For the chosen element, `DisplayValue`
 * decodes the text by the input kind named in the matrix record and shows only the controls that
 * kind uses. It also records in `m_bytesAsRead` what each control showed for which bytes. On
 * write, `GetDisplayedValueAsHex` returns the other elements exactly as read and encodes the
 * controls for the chosen one, but only after every element has been read and while the kind still
 * matches.
 */
#include "controller/formControllerInState.h"

#include "controller/AutomatonViewTables.h"
#include "controllerfile/AutomatonCp.h"
#include "core/BaseRes.h"
#include "core/ShellServices.h"
#include "datapoints/DeviceLayout.h"
#include "datapoints/MatrixRecords.h"
#include "datapoints/SpinEdit.h"
#include "lns/Lns.h"
#include "pages/SpinEditFit.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

namespace controller {

using instate::Controls;
using instate::Decode;
using instate::Encode;
using instate::KindHandled;
using instate::kSelectorPositions;
using instate::kValueInvalid;
using instate::kValueLimit;
using instate::SharedInputBase;
using instate::Shown;
using instate::SkipUnnamedSelector;
using instate::SpinValueToText;
using instate::TagDelay;
using instate::TagFade;
using instate::TagHeartbeat;
using instate::TagIndex;
using instate::TagLength;
using instate::TagMode;
using instate::TagSelector;
using instate::TagValue1;
using instate::TagValue2;
using instate::TagValue3;

namespace {

// Handed to `LoadPage` by `Load`; as a `QPointer` it turns null once the page is destroyed.
QPointer<formControllerInState> gInState;

} // namespace

formControllerInState::formControllerInState()
    : ControllerTypePage(QStringLiteral("formControllerInState"))
{
    // Arguments after the tag are the label's resource id, the edit width and the longest text
    // typed; the selector takes up to 45 characters to fit input names.
    SpinEditNvSel = AddSpinEdit("SpinEditNvSel", TagSelector, 43, 3350, 45);
    SpinEditLength = AddSpinEdit("SpinEditLength", TagLength, 954, 1380, 3);
    SpinEditIndex = AddSpinEdit("SpinEditIndex", TagIndex, 46, 1380, 3);
    chkSigned = new QCheckBox(this);
    chkSigned->setObjectName(QStringLiteral("chkSigned"));
    chkSigned->setProperty("tag", QStringLiteral("42"));
    chkSigned->setText(core::GetResString(42));
    // Value box i gets tag `TagValue1`+i, label resource 49+i, its own time picker and timer
    // option 113+i.
    const int valueTags[3] = { TagValue1, TagValue2, TagValue3 };
    for (int i = 0; i < 3; ++i) {
        SpinEditValue[i] = AddSpinEdit(qPrintable(QStringLiteral("SpinEditValue%1").arg(i + 1)),
            valueTags[i], 49 + i, 1500, 30);
        dtpTime[i] = new QTimeEdit(this);
        dtpTime[i]->setObjectName(QStringLiteral("dtpTime%1").arg(i + 1));
        dtpTime[i]->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        // Filtered so that Return or Enter in the picker reaches `ReturnPressed` (see
        // `eventFilter`).
        dtpTime[i]->installEventFilter(this);
        connect(dtpTime[i], &QTimeEdit::timeChanged, this, [this] { MarkChanged(); });
        optTimer[i] = AddOption(this, qPrintable(QStringLiteral("optTimer(%1)").arg(i)), 113 + i);
        connect(optTimer[i], &QRadioButton::clicked, this, [this] {
            SetTimePickerEnables();
            MarkChanged();
        });
    }
    for (int i = 0; i < 2; ++i) {
        lblUnit[i] = new QLabel(this);
        lblUnit[i]->setObjectName(QStringLiteral("lblUnit(%1)").arg(i));
        optWindow[i] = AddOption(this, qPrintable(QStringLiteral("optWindow(%1)").arg(i)), 108 + i);
    }
    // The window choice and the time choice are groups of their own.
    auto *windowGroup = new QButtonGroup(this);
    auto *timerGroup = new QButtonGroup(this);
    // All five radio buttons share the page as parent, and by parent alone they would all exclude
    // each other; in a button group exclusivity is per group, so a timer choice does not clear the
    // window choice.
    for (QRadioButton *o : optWindow)
        windowGroup->addButton(o);
    for (QRadioButton *o : optTimer)
        timerGroup->addButton(o);

    const auto frame = [this](const char *name) {
        auto *box = new QGroupBox(this);
        box->setObjectName(QLatin1String(name));
        return box;
    };
    fraDelay = frame("fraDelay");
    fraFade = frame("fraFade");
    SpinEditDelay = AddSpinEdit("SpinEditDelay", TagDelay, 45, 1000, 8);
    SpinEditFade = AddSpinEdit("SpinEditFade", TagFade, 44, 1000, 8);
    // Created on the page, then moved into their frames, so hiding or showing a frame takes its
    // spin edit along.
    SpinEditDelay->setParent(fraDelay);
    SpinEditFade->setParent(fraFade);
    // A narrower label column than the 2000 that `AddSpinEdit` sets, to fit inside the frame
    // beside the unit options.
    SpinEditDelay->AlignLabel(0, 1350);
    SpinEditFade->AlignLabel(0, 1350);
    optDelaySec = AddOption(fraDelay, "optDelaySec", 16);
    optDelayMin = AddOption(fraDelay, "optDelayMin", 17);
    optFadeSec = AddOption(fraFade, "optFadeSec", 16);
    optFadeMin = AddOption(fraFade, "optFadeMin", 17);
    SpinEditRecHeartbeat = AddSpinEdit("SpinEditRecHeartbeat", TagHeartbeat, 1295, 1380, 8);
    SpinEditMode = AddSpinEdit("SpinEditMode", TagMode, 47, 3400, 50);

    // The captions of a column line up; each box shows the longest value it takes.
    QStringList valueCaptions;
    for (int id : { 49, 50, 51, 52, 53, 54, 55, 56, 1151, 1152 })
        valueCaptions << core::GetResString(id);
    // Measured over every label `ShowKind` can give a value box (49–56, 1151, 1152), so
    // relabelling for another kind does not shift the boxes; "-100000000" sets the width of the
    // widest value text.
    const int valueCaption = pages::CaptionTwips(SpinEditValue[0], valueCaptions);
    for (datapoints::SpinEdit *spin : SpinEditValue)
        pages::FitSpinEdit(spin, 0, valueCaption, QStringLiteral("-100000000"));
    const int leftCaption = pages::CaptionTwips(SpinEditNvSel,
        { core::GetResString(43), core::GetResString(954), core::GetResString(47),
            core::GetResString(1295) });
    // The selector shows input names, the mode the mode texts: as wide as the longest.
    QString longestName = core::gInvalidText();
    // Selector names 0 to 100 are measured; starting from the invalid text keeps the box at least
    // wide enough for that text.
    for (qint16 n = 0; n <= 100; ++n)
        if (const QString name = datapoints::GetNvName(n, false); name.size() > longestName.size())
            longestName = name;
    QString longestMode = core::gInvalidText();
    // Resources 57, 59, 60 and 63 are the mode texts compared for width.
    for (int id : { 57, 59, 60, 63 })
        if (core::GetResString(id).size() > longestMode.size())
            longestMode = core::GetResString(id);
    pages::FitSpinEdit(SpinEditNvSel, 0, leftCaption, longestName);
    pages::FitSpinEdit(SpinEditMode, 0, leftCaption, longestMode);
    pages::FitSpinEdit(SpinEditLength, 0, leftCaption, core::gInvalidText());
    pages::FitSpinEdit(SpinEditRecHeartbeat, 0, leftCaption, core::gInvalidText());
    pages::FitSpinEdit(SpinEditIndex, 0,
        pages::CaptionTwips(SpinEditIndex, { core::GetResString(46) }), core::gInvalidText());
    for (datapoints::SpinEdit *spin : { SpinEditDelay, SpinEditFade })
        pages::FitSpinEdit(spin, 0,
            pages::CaptionTwips(spin, { core::GetResString(45), core::GetResString(44) }),
            core::gInvalidText());
    // A time picker stands in place of its value's box and up-down.
    for (int i = 0; i < 3; ++i) {
        // The picker becomes a child of the spin edit and covers the union of its text and up-down
        // areas; it stays hidden until a time kind shows it.
        dtpTime[i]->setParent(SpinEditValue[i]);
        const QRect box
            = SpinEditValue[i]->findChild<QWidget *>(QStringLiteral("Text1"))->geometry()
            | SpinEditValue[i]->findChild<QWidget *>(QStringLiteral("UpDown1"))->geometry();
        dtpTime[i]->setGeometry(box);
        dtpTime[i]->hide();
    }

    // Rows: selector; length and index; signed; three values with unit and timer option; two
    // window options; delay frame; fade frame; mode; heartbeat.
    QGridLayout *body = Body();
    int row = 0;
    body->addWidget(SpinEditNvSel, row++, 0, 1, 3);
    body->addWidget(SpinEditLength, row, 0);
    body->addWidget(SpinEditIndex, row++, 1, 1, 2);
    body->addWidget(chkSigned, row++, 0);
    for (int i = 0; i < 3; ++i) {
        body->addWidget(SpinEditValue[i], row, 0);
        if (i < 2)
            body->addWidget(lblUnit[i], row, 1);
        body->addWidget(optTimer[i], row++, 2);
    }
    for (QRadioButton *o : optWindow)
        body->addWidget(o, row++, 0, 1, 3);
    // Each frame gets one line: its spin edit, then the seconds and minutes options, then a
    // stretch that keeps them at the left.
    for (auto [box, spin, sec, min] :
        { std::tuple(fraDelay, SpinEditDelay, optDelaySec, optDelayMin),
            std::tuple(fraFade, SpinEditFade, optFadeSec, optFadeMin) }) {
        auto *line = new QHBoxLayout(box);
        line->addWidget(spin);
        line->addWidget(sec);
        line->addWidget(min);
        line->addStretch(1);
        body->addWidget(box, row++, 0, 1, 3);
    }
    body->addWidget(SpinEditMode, row++, 0, 1, 3);
    body->addWidget(SpinEditRecHeartbeat, row++, 0, 1, 3);
    // Wide enough for "klx " so unit texts of different lengths do not move the timer options.
    for (QLabel *unit : lblUnit)
        unit->setMinimumWidth(unit->fontMetrics().horizontalAdvance(QStringLiteral("klx ")));
    ButtonRow();

    // `findChildren` searches recursively, so the delay and fade spin edits, now inside their
    // frames, are connected too.
    for (datapoints::SpinEdit *spin : findChildren<datapoints::SpinEdit *>())
        connect(spin, &datapoints::SpinEdit::SpinChanged, this, [this] { MarkChanged(); });
    // Connected after the general `MarkChanged` connection, so for the selector both run, in that
    // order.
    connect(SpinEditNvSel, &datapoints::SpinEdit::SpinChanged, this, [this] { SelectorChanged(); });
    for (QRadioButton *o :
        { optWindow[0], optWindow[1], optDelaySec, optDelayMin, optFadeSec, optFadeMin })
        connect(o, &QRadioButton::clicked, this, [this] { MarkChanged(); });
    connect(chkSigned, &QCheckBox::clicked, this, [this] { MarkChanged(); });
    // Nothing is shown until a read tells the kind.
    HideInputs();
}

// The range starts at 0 to 0 and the text at "0"; `ShowKind` sets the real range, invalid value
// and text for each kind. The tag is kept as a string property.
datapoints::SpinEdit *formControllerInState::AddSpinEdit(
    const char *name, int tag, int labelText, int width, int maxLen)
{
    auto *spin = new datapoints::SpinEdit(this);
    spin->setObjectName(QLatin1String(name));
    spin->setProperty("tag", QString::number(tag));
    spin->SetClientReference(this);
    spin->SetSpinRange(0, 0);
    spin->SetEditWidth(qint16(width));
    spin->SetMaxTextLen(qint16(maxLen));
    spin->SetLabel(core::GetResString(labelText));
    spin->AlignLabel(0, 2000);
    spin->SetText(QStringLiteral("0"));
    return spin;
}

// Every option is filtered so that Return or Enter on it goes to `ReturnPressed`.
QRadioButton *formControllerInState::AddOption(QWidget *parent, const char *name, int textId)
{
    auto *option = new QRadioButton(core::GetResString(textId), parent);
    option->setObjectName(QLatin1String(name));
    option->installEventFilter(this);
    return option;
}

formControllerInState *formControllerInState::Load()
{
    return LoadPage(gInState);
}

// The element is clamped into range, e.g. -3 becomes 0 and any value past the end becomes
// `kAutomatonInputs`-1. Old element texts and the kind are cleared, so nothing can be written
// until a new read comes in. Objects with an index above 21 use the alternative names.
void formControllerInState::ShowForm(const datapoints::LonMarkObjectPtr &lmObj, bool bWrite,
    bool bRead, qint16 iElement, const QString &strMatrixKey)
{
    m_element = qint16(qBound(0, int(iElement), controllerfile::kAutomatonInputs - 1));
    m_matrixKey = strMatrixKey;
    m_altNames = lmObj && lmObj->Index() > 21;
    m_elementTexts = {};
    m_kind = controllerfile::InputKind::None;
    HideInputs();
    OpenPage(lmObj, bWrite, bRead, 0);
    core::SetLabelName(lblAll, lmObj, true, datapoints::GetMatrixField5(m_element, m_matrixKey));
}

// The input state is item "1", the only item `DisplayValue` and `GetDisplayedValueAsHex` accept.
void formControllerInState::DefineItems()
{
    controllerfile::InputStateCp.AddTo(CpItems(), QStringLiteral("1"));
    CpItems().AttachNames(m_lmObj);
}

void formControllerInState::btnRead_Click()
{
    // What was read before no longer counts: Write waits for this read.
    m_elementTexts = {};
    ControllerTypePage::btnRead_Click();
}

// Hides every control a kind may show. The fade spin edit is shown again because the Fixed kind
// hides it, and it stays out of sight anyway while `fraFade` is hidden.
void formControllerInState::HideInputs()
{
    for (QWidget *w : std::initializer_list<QWidget *> { SpinEditNvSel, SpinEditLength,
             SpinEditIndex, SpinEditValue[0], SpinEditValue[1], SpinEditValue[2], SpinEditMode,
             SpinEditRecHeartbeat, chkSigned, dtpTime[0], dtpTime[1], dtpTime[2], fraDelay, fraFade,
             optWindow[0], optWindow[1], optTimer[0], optTimer[1], optTimer[2] })
        w->hide();
    SpinEditFade->show();
}

void formControllerInState::SetUnitOptions(QRadioButton *sec, QRadioButton *min, int unit)
{
    // Neither checked for a unit without a meaning: the group must let both go.
    sec->setAutoExclusive(false);
    // Without this, setting both to false would leave the one checked before still checked,
    // because an exclusive option cannot be unchecked by itself.
    min->setAutoExclusive(false);
    sec->setChecked(unit == controllerfile::InputStateElement::UnitSeconds);
    min->setChecked(unit == controllerfile::InputStateElement::UnitMinutes);
    sec->setAutoExclusive(true);
    min->setAutoExclusive(true);
}

// Options 0, 1 and 2 mean point in time, time range and always (see `ReadControls`). The second
// picker is used only for a range; the first and third are used for anything but always.
void formControllerInState::SetTimePickerEnables()
{
    dtpTime[0]->setEnabled(!optTimer[2]->isChecked());
    dtpTime[1]->setEnabled(optTimer[1]->isChecked());
    dtpTime[2]->setEnabled(!optTimer[2]->isChecked());
}

// The last selector value is the base `SkipUnnamedSelector` compares against to tell the step's
// direction.
void formControllerInState::SelectorChanged()
{
    m_lastSelector = SpinEditNvSel->GetSpinValue();
}

// Any other item, or an element outside 0 to `kAutomatonInputs`-1, is ignored. An element that
// does not parse is stored as an empty text, which blocks writing.
void formControllerInState::DisplayValue(const QString &strValue, qint16 iItem, qint16 iElement)
{
    if (iItem != 1 || iElement < 0 || iElement >= controllerfile::kAutomatonInputs)
        return;
    const std::optional<controllerfile::InputStateElement> element
        = controllerfile::InputStateElement::FromHex(strValue);
    m_elementTexts[iElement] = element ? strValue.toUpper() : QString();
    // Other elements are only stored; the controls show the page's own element.
    if (iElement != m_element)
        return;
    // Set while the controls are filled from the read and cleared once filling ends.
    m_decoding = true;
    HideInputs();
    for (int i = 0; i < 3; ++i)
        SpinEditValue[i]->SetLabel(core::GetResString(49 + i));
    m_kind = controllerfile::InputKind(datapoints::GetMatrixInputKind(m_element, m_matrixKey));
    m_bytesAsRead.Clear();
    // The field snapshot is taken after `ShowKind`, so each field records the text its control
    // shows for the bytes just read.
    if (element) {
        m_asRead = *element;
        ShowKind(Decode(m_kind, *element, m_altNames));
        m_bytesAsRead.Take(strValue, KindFields());
    } else {
        // With kind None, `ShowKind` is not called and the controls stay hidden from `HideInputs`.
        m_kind = controllerfile::InputKind::None;
    }
    m_decoding = false;
    LayOutNow(); // the kind's controls have their places also while the window is hidden
}

// The unit labels are set before the `KindHandled` check, so an unhandled kind still gets its unit
// text while every input stays hidden.
void formControllerInState::ShowKind(const Shown &s)
{
    const controllerfile::InputKind kind = m_kind;
    lblUnit[0]->setText(s.unit);
    lblUnit[1]->setText(s.unit);
    if (!KindHandled(kind))
        return;
    const auto setUp = [](datapoints::SpinEdit *spin, qint32 min, qint32 max, qint32 invalid,
                           const QString &text, bool wrap = true) {
        spin->Enable(true);
        spin->SetSpinRange(min, max);
        spin->SetInvalid(invalid);
        spin->SetWrap(wrap);
        spin->SetText(text);
        spin->show();
    };
    // Selector first: the value conversions depend on the kind only.
    const bool hasSelector = kind != controllerfile::InputKind::Fixed;
    if (hasSelector) {
        // Selector range by kind: generic inputs have 0 to `kSelectorPositions`-1, shared inputs 0
        // to 1, window state 0 to 3, and any other kind only 0. With a single position, wrap is
        // off.
        const qint32 max = kind == controllerfile::InputKind::Generic ? kSelectorPositions - 1
            : SharedInputBase(kind) >= 0                              ? 1
            : kind == controllerfile::InputKind::WindowState          ? 3
                                                                      : 0;
        const bool wrap = max > 0;
        setUp(SpinEditNvSel, 0, max, -1, s.selector, wrap);
        // Taken right after the text is set, so the first step already has a base.
        m_lastSelector = SpinEditNvSel->GetSpinValue();
    }
    // Delay and fade belong to the inputs that follow a data point: generic, shared and window.
    const bool timesEdited = kind == controllerfile::InputKind::Generic
        || SharedInputBase(kind) >= 0 || kind == controllerfile::InputKind::WindowState;
    if (timesEdited) {
        setUp(SpinEditDelay, 0, 254, controllerfile::InputStateElement::InvalidTime, s.delay);
        setUp(SpinEditFade, 0, 254, controllerfile::InputStateElement::InvalidTime, s.fade);
        SetUnitOptions(optDelaySec, optDelayMin, s.delayUnit);
        SetUnitOptions(optFadeSec, optFadeMin, s.fadeUnit);
        fraDelay->show();
        fraFade->show();
        // Scenes keep the heartbeat box untouched. For other timed kinds, 65534 is the largest
        // heartbeat, with the invalid value set apart, and the text comes from the bytes as read.
        if (kind != controllerfile::InputKind::Scene && kind != controllerfile::InputKind::SceneB) {
            SpinEditRecHeartbeat->SetSpinRange(0, 65534);
            SpinEditRecHeartbeat->SetInvalid(controllerfile::InputStateElement::InvalidHeartbeat);
            SpinEditRecHeartbeat->SetText(SpinValueToText(m_asRead.ReceiveHeartbeat, TagHeartbeat));
        }
    }
    switch (kind) {
    case controllerfile::InputKind::Generic:
        // Generic: length 0 to 2, index 0 to 6, three signed values within ±`kValueLimit`, mode 0
        // to 3.
        setUp(SpinEditLength, 0, 2, -1, s.length);
        setUp(SpinEditIndex, 0, 6, -1, s.index);
        chkSigned->setChecked(s.isSigned);
        chkSigned->show();
        for (int i = 0; i < 3; ++i)
            setUp(SpinEditValue[i], -kValueLimit, kValueLimit, kValueInvalid, s.values[i]);
        setUp(SpinEditMode, 0, 3, -1, s.mode);
        break;
    case controllerfile::InputKind::WindSpeed:
        for (int i = 0; i < 2; ++i)
            setUp(SpinEditValue[i], 0, 65534, 65535, s.values[i]);
        break;
    case controllerfile::InputKind::TerminalLoad:
    case controllerfile::InputKind::TerminalLoadB:
        SpinEditValue[0]->SetLabel(core::GetResString(54));
        SpinEditValue[1]->SetLabel(core::GetResString(55));
        for (int i = 0; i < 2; ++i)
            setUp(SpinEditValue[i], -32768, 32766, 32767, s.values[i]);
        break;
    case controllerfile::InputKind::TimeOfDay:
    case controllerfile::InputKind::TimerTime: {
        SpinEditValue[0]->SetLabel(core::GetResString(1151));
        SpinEditValue[1]->SetLabel(core::GetResString(1152));
        SpinEditValue[2]->SetLabel(core::GetResString(51));
        // Time of day shows all three pickers; timer time only the third.
        const int first = kind == controllerfile::InputKind::TimeOfDay ? 0 : 2;
        for (int i = first; i < 3; ++i) {
            // The picker stands in the spin edit's place; its label names it.
            SpinEditValue[i]->show();
            dtpTime[i]->setTime(s.times[i]);
            dtpTime[i]->show();
            dtpTime[i]->raise();
        }
        if (kind == controllerfile::InputKind::TimeOfDay) {
            // Point in time maps to option 0, time range to 1, and any other choice to 2.
            const int choice = s.choice == controllerfile::TimeChoice::PointInTime ? 0
                : s.choice == controllerfile::TimeChoice::TimeRange                ? 1
                                                                                   : 2;
            optTimer[choice]->setChecked(true);
            for (QRadioButton *o : optTimer)
                o->show();
            SetTimePickerEnables();
        } else {
            // Without the timer options, the single picker is always editable.
            dtpTime[2]->setEnabled(true);
        }
        break;
    }
    case controllerfile::InputKind::Scene:
    case controllerfile::InputKind::SceneB:
        SpinEditValue[0]->SetLabel(core::GetResString(52));
        SpinEditValue[1]->SetLabel(core::GetResString(53));
        // The scene's first value is shown but disabled, with range 0 to 1 and no wrap; the number
        // takes 0 to 255.
        setUp(SpinEditValue[0], 0, 1, -1, s.values[0], false);
        SpinEditValue[0]->Enable(false);
        setUp(SpinEditValue[1], 0, 255, -1, s.values[1]);
        break;
    case controllerfile::InputKind::Occupancy:
        SpinEditValue[0]->SetLabel(core::GetResString(56));
        setUp(SpinEditValue[0], 0, 3, -1, s.values[0]);
        break;
    case controllerfile::InputKind::Brightness:
        for (int i = 0; i < 2; ++i)
            setUp(SpinEditValue[i], 0, 65500, -1, s.values[i]);
        break;
    case controllerfile::InputKind::Weekdays:
        SpinEditValue[0]->SetLabel(core::GetResString(1151));
        SpinEditValue[1]->SetLabel(core::GetResString(1152));
        SpinEditValue[2]->SetLabel(core::GetResString(51));
        for (int i = 0; i < 3; ++i)
            setUp(SpinEditValue[i], 0, 6, 7, s.values[i]);
        break;
    case controllerfile::InputKind::Fixed:
        // Fixed inputs edit only the fade unit: the frame is shown with its options, while its
        // spin edit is hidden.
        SpinEditFade->hide();
        SetUnitOptions(optFadeSec, optFadeMin, s.fadeUnit);
        fraFade->show();
        break;
    case controllerfile::InputKind::WindowState:
        optWindow[s.windowZero ? 0 : 1]->setChecked(true);
        optWindow[0]->show();
        optWindow[1]->show();
        break;
    default:
        break;
    }
}

// Pairs each byte mask of the element with a function giving the control's present text, plus, for
// spin edits, the text they showed at the read. `m_bytesAsRead` uses these pairs to tell changed
// fields from unchanged ones.
QList<pages::BytesAsRead::Field> formControllerInState::KindFields() const
{
    using controllerfile::InputKind;
    const controllerfile::InputKind kind = m_kind;
    // `mask(first, count, bits)` marks count bytes from byte first, limited to the given bits;
    // e.g. `mask(18, 1, 0x0C)` is the delay unit's two bits of byte 18.
    const auto mask = [](int first, int count, quint8 bits = 0xFF) {
        return pages::BytesAsRead::Mask(
            controllerfile::InputStateCp.ByteLength, first, count, bits);
    };
    const auto text
        = [](datapoints::SpinEdit *spin) { return [spin] { return spin->GetTextValue(); }; };
    const auto spinField = [&text](const QString &mask, datapoints::SpinEdit *spin) {
        return pages::BytesAsRead::Field { mask, text(spin), spin->ShownForValue() };
    };
    // One character per button: seconds checked and minutes not gives "10".
    const auto checked = [](std::initializer_list<QAbstractButton *> buttons) {
        return [buttons = QList<QAbstractButton *>(buttons)] {
            QString state;
            for (const QAbstractButton *b : buttons)
                state += b->isChecked() ? u'1' : u'0';
            return state;
        };
    };
    // The time pickers, after the choice among the timer options when it decides their values.
    const auto times = [this](std::initializer_list<int> pickers, bool choice) {
        return [this, pickers = QList<int>(pickers), choice] {
            QString state;
            for (int i = 0; i < 3 && choice; ++i)
                state += optTimer[i]->isChecked() ? u'1' : u'0';
            for (int i : pickers)
                state += dtpTime[i]->time().toString(QStringLiteral(" HH:mm:ss"));
            return state;
        };
    };
    // Bytes: selector, value format, V1 to V3 (4 each), delay, fade, heartbeat (2), mode and units.
    QList<pages::BytesAsRead::Field> fields;
    // An unhandled kind gives no fields, and the bytes as read take nothing from the page.
    if (!KindHandled(kind))
        return fields;
    if (kind != InputKind::Fixed)
        fields.append(spinField(mask(0, 1), SpinEditNvSel));
    const bool timesEdited = kind == InputKind::Generic || SharedInputBase(kind) >= 0
        || kind == InputKind::WindowState;
    if (timesEdited) {
        fields.append(spinField(mask(14, 1), SpinEditDelay));
        fields.append(spinField(mask(15, 1), SpinEditFade));
        // Byte 18 holds mode 0xF0, delay unit 0x0C and fade unit 0x03; Fixed has only the fade
        // unit.
        fields.append({ mask(18, 1, 0x0C), checked({ optDelaySec, optDelayMin }) });
    }
    if (timesEdited || kind == InputKind::Fixed)
        fields.append({ mask(18, 1, 0x03), checked({ optFadeSec, optFadeMin }) });
    int values = 0;
    switch (kind) {
    case InputKind::Generic:
        // Byte 1 packs length in bits 0xE0, signed in 0x10 and index in 0x0F.
        fields.append(spinField(mask(1, 1, 0xE0), SpinEditLength));
        fields.append({ mask(1, 1, 0x10), checked({ chkSigned }) });
        fields.append(spinField(mask(1, 1, 0x0F), SpinEditIndex));
        fields.append(spinField(mask(18, 1, 0xF0), SpinEditMode));
        values = 3;
        break;
    case InputKind::WindSpeed:
    case InputKind::TerminalLoad:
    case InputKind::TerminalLoadB:
    case InputKind::Brightness:
        values = 2;
        break;
    case InputKind::Occupancy:
        values = 1;
        break;
    case InputKind::Weekdays:
        values = 3;
        break;
    case InputKind::Scene:
    case InputKind::SceneB:
        // Function and number share both values.
        fields.append({ mask(2, 8),
            [this] {
                return SpinEditValue[0]->GetTextValue() + u'\n' + SpinEditValue[1]->GetTextValue();
            },
            SpinEditValue[0]->ShownForValue() + u'\n' + SpinEditValue[1]->ShownForValue() });
        break;
    case InputKind::TimeOfDay:
        // Bytes 2 to 9 (values 1 and 2) depend on the first two pickers and on the timer choice;
        // bytes 10 to 13 depend on the third picker.
        fields.append({ mask(2, 8), times({ 0, 1 }, true) });
        fields.append({ mask(10, 4), times({ 2 }, false) });
        break;
    case InputKind::TimerTime:
        fields.append({ mask(10, 4), times({ 2 }, false) });
        break;
    case InputKind::WindowState:
        fields.append({ mask(2, 8), checked({ optWindow[0], optWindow[1] }) });
        break;
    default:
        break;
    }
    // Value i takes bytes 2+4i to 5+4i: value 1 is bytes 2–5, value 2 is bytes 6–9, value 3 is
    // bytes 10–13.
    for (int i = 0; i < values; ++i)
        fields.append(spinField(mask(2 + 4 * i, 4), SpinEditValue[i]));
    return fields;
}

// Reads every control, shown or not; `Encode` takes only what the kind uses, together with the
// bytes as read.
Controls formControllerInState::ReadControls() const
{
    Controls c;
    c.selector = SpinEditNvSel->GetSpinValue();
    c.length = SpinEditLength->GetSpinValue();
    c.index = SpinEditIndex->GetSpinValue();
    c.isSigned = chkSigned->isChecked();
    for (int i = 0; i < 3; ++i) {
        c.values[i] = SpinEditValue[i]->GetSpinValue();
        c.times[i] = dtpTime[i]->time();
    }
    // With neither of the first two options checked, the choice is always.
    c.choice = optTimer[0]->isChecked() ? controllerfile::TimeChoice::PointInTime
        : optTimer[1]->isChecked()      ? controllerfile::TimeChoice::TimeRange
                                        : controllerfile::TimeChoice::Always;
    c.windowZero = optWindow[0]->isChecked();
    c.delay = SpinEditDelay->GetSpinValue();
    c.fade = SpinEditFade->GetSpinValue();
    c.delayMinutes = optDelayMin->isChecked();
    c.fadeMinutes = optFadeMin->isChecked();
    c.mode = SpinEditMode->GetSpinValue();
    return c;
}

QString formControllerInState::GetDisplayedValueAsHex(qint16 iItem, qint16 iElement)
{
    // An empty result for an item or element this page does not handle.
    if (iItem != 1 || iElement < 0 || iElement >= controllerfile::kAutomatonInputs)
        return {};
    // Nothing is written before every element was read: the others go back exactly as read.
    for (const QString &text : m_elementTexts)
        if (text.isEmpty())
            return {};
    if (iElement != m_element)
        return m_elementTexts[iElement];
    // The controls show the kind of the read; a type record changed since is not guessed at.
    const controllerfile::InputKind kind
        = controllerfile::InputKind(datapoints::GetMatrixInputKind(m_element, m_matrixKey));
    if (kind != m_kind)
        return {};
    // The current controls are laid over `m_asRead`, the element as last decoded; if `Encode`
    // fails, nothing is written.
    const std::optional<controllerfile::InputStateElement> element
        = Encode(kind, ReadControls(), m_asRead);
    if (!element)
        return {};
    // For a Fixed input, the shared timer unit is also set: 1 for minutes, 0 otherwise.
    if (kind == controllerfile::InputKind::Fixed)
        shell::ControllerTimerUnit() = optFadeMin->isChecked() ? 1 : 0;
    // A field the user did not change keeps the device's bytes, whatever they are.
    return m_bytesAsRead.Keep(element->ToHex());
}

QString formControllerInState::SpinValueToText(qint32 lSpinValue, qint16 iTag)
{
    // A selector without a name shows the next named one in the step's direction, and the
    // up-down follows the text there.
    if (iTag == TagSelector && m_kind == controllerfile::InputKind::Generic)
        lSpinValue = SkipUnnamedSelector(lSpinValue, m_lastSelector);
    return instate::SpinValueToText(m_kind, lSpinValue, iTag, m_altNames);
}

qint32 formControllerInState::TextToSpinValue(const QString &strText, qint16 iTag)
{
    return instate::TextToSpinValue(m_kind, strText, iTag, m_altNames);
}

// Return or Enter on a filtered radio button or time picker calls `ReturnPressed` and is consumed
// there; every other event goes to the base page.
bool formControllerInState::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress
        && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return
            || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Enter)
        && (qobject_cast<QRadioButton *>(watched) || qobject_cast<QTimeEdit *>(watched))) {
        ReturnPressed();
        return true;
    }
    return ControllerTypePage::eventFilter(watched, event);
}

} // namespace controller
