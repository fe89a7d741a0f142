/*
 * Shows and writes the values of one controller channel: its manual setting trio, its feedback
 * trio, its setpoint position and, when asked, the inputs the controllers share (wind, brightness
 * with sun angles, scenes, occupancy, terminal load). DefineItems builds NV items 1 to 15 in a
 * fixed order, each bound to a widget. DisplayValue decodes an item's hex by its number into that
 * widget, and GetDisplayedValueAsHex encodes it back for writing. WriteChanges sends items 1 to 3
 * to the ticked blocks and the rest to each device's shared-inputs block. The automaton's state is
 * asked over the service pair on each poll tick while its box is ticked. m_showing keeps shown
 * values from counting as edits, and m_sceneGuard keeps the scene spinner and text from driving
 * each other in a loop.
 */
#include "controller/formControllerInOut.h"

#include "controller/AutomatonRequest.h"
#include "controller/AutomatonViewTables.h"
#include "controller/ChannelCodecs.h"
#include "core/BaseRes.h"
#include "core/Guard.h"
#include "core/IMainWindow.h"
#include "core/ShellServices.h"
#include "datapoints/DeviceLayout.h"
#include "datapoints/HexText.h"
#include "datapoints/MatrixRecords.h"
#include "datapoints/NvPollStates.h"
#include "datapoints/ServiceExchange.h"
#include "datapoints/SpinEdit.h"
#include "datapoints/ValueCodecs.h"
#include "lns/Lns.h"
#include "pages/SettingTrio.h"
#include "pages/SpinEditFit.h"
#include "platform/Geometry.h"
#include "platformwidgets/Colors.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyle>
#include <cmath>
#include <utility>

namespace controller {

namespace {

// The one page instance handed to LoadPage; a QPointer, so it turns null once the page is
// destroyed.
QPointer<formControllerInOut> gControllerInOut;

constexpr int kTextStateUnknown = 1418;

// Object names of the manual trio's three spin edits, passed to its SettingTrio; kFeedback does
// the same for the feedback trio.
const char *const kManual[3] = { "SpinEditFunction", "SpinEditSetting", "SpinEditRotation" };
const char *const kFeedback[3]
    = { "SpinEditFunctionFB", "SpinEditSettingFB", "SpinEditRotationFB" };
// The order is the cycle SceneStepped walks; ValidateScene takes the first and last words for the
// examples in its refusal text.
const QStringList kSceneWords
    = { QStringLiteral("SC_RECALL"), QStringLiteral("SC_LEARN"), QStringLiteral("SC_NUL") };

// Creates a child widget with an object name; a tag of 0 sets no "tag" property at all.
template <class W> W *Named(QWidget *parent, const QString &name, int tag = 0)
{
    auto *w = new W(parent);
    w->setObjectName(name);
    if (tag)
        w->setProperty("tag", QString::number(tag));
    return w;
}

void SetBoldFont(QWidget *w, bool bold)
{
    QFont font = w->font();
    font.setBold(bold);
    w->setFont(font);
}

} // namespace

// The NV item number passed to AddSpin is what each box marks as changed: wind 4 and 5, lux with
// both angles 6 and 7, occupancy 10 and 11, terminal load 12 and 13, matching the keys DefineItems
// gives.
formControllerInOut::formControllerInOut()
    : pages::PageSkeleton(QStringLiteral("formControllerInOut"))
    , trio(new pages::SettingTrio(this, kManual, 80))
    , trioFB(new pages::SettingTrio(this, kFeedback, 90))
    , SpinEditWind0(AddSpin("SpinEditWind0", TagWind0, 4, 4800, 720))
    , SpinEditWind1(AddSpin("SpinEditWind1", TagWind1, 5, 4800, 1080))
    , SpinEditLux0(AddSpin("SpinEditLux0", TagLux0, 6, 4800, 1800))
    , SpinEditElev0(AddSpin("SpinEditElev0", TagElev0, 6, 4800, 2160))
    , SpinEditAzi0(AddSpin("SpinEditAzi0", TagAzi0, 6, 4800, 2520))
    , SpinEditLux1(AddSpin("SpinEditLux1", TagLux1, 7, 4800, 3240))
    , SpinEditElev1(AddSpin("SpinEditElev1", TagElev1, 7, 4800, 3600))
    , SpinEditAzi1(AddSpin("SpinEditAzi1", TagAzi1, 7, 4800, 3960))
    , SpinEditOcc0(AddSpin("SpinEditOcc0", TagOcc0, 10, 4800, 5160))
    , SpinEditOcc1(AddSpin("SpinEditOcc1", TagOcc1, 11, 4800, 5520))
    , SpinEditTermLoad0(AddSpin("SpinEditTermLoad0", TagTermLoad0, 12, 4800, 5880))
    , SpinEditTermLoad1(AddSpin("SpinEditTermLoad1", TagTermLoad1, 13, 4800, 6240))
    , txtScene0(Named<QLineEdit>(this, QStringLiteral("txtScene0")))
    , txtScene1(Named<QLineEdit>(this, QStringLiteral("txtScene1")))
    , spinScene0(Named<datapoints::SpinUpDown>(this, QStringLiteral("spinScene0")))
    , spinScene1(Named<datapoints::SpinUpDown>(this, QStringLiteral("spinScene1")))
    , lblSetpointPos(Named<QLabel>(this, QStringLiteral("lblSetpointPos")))
    , lblTransitState2(Named<QLabel>(this, QStringLiteral("lblTransitState2")))
    , lblTimer(Named<QLabel>(this, QStringLiteral("lblTimer")))
    , cmdDown(Named<QPushButton>(this, QStringLiteral("cmdDown"), 1403))
    , cmdUp(Named<QPushButton>(this, QStringLiteral("cmdUp"), 1404))
    , cmdStop(Named<QPushButton>(this, QStringLiteral("cmdStop"), 1405))
    , chkEnableSetOff(Named<QCheckBox>(this, QStringLiteral("chkEnableSetOff"), 1123))
    , chkAllAutoPoll(Named<QCheckBox>(this, QStringLiteral("chkAllAutoPoll"), 1124))
    , chkPollState(Named<QCheckBox>(this, QStringLiteral("chkPollState"), 4))
{
    // Only these seven caption indices get a label, and they are the only ones the rest of this
    // file reads.
    for (int i : { 0, 1, 2, 3, 10, 15, 16 })
        m_captions[i] = Named<QLabel>(this, QStringLiteral("lblControllerInOut(%1)").arg(i));
    auto *state = Named<QLabel>(this, QStringLiteral("lblState"), 1408);
    auto *timer = Named<QLabel>(this, QStringLiteral("lblTimerCaption"), 1409);
    lblSetpointPos->setAutoFillBackground(true);

    // Left the channel's own values, the hold-to-run buttons and the automaton's state; right
    // the inputs the controllers share.
    auto *own = new QGridLayout;
    auto *shared = new QGridLayout;
    Body()->addLayout(own, 0, 0, Qt::AlignTop);
    Body()->addLayout(shared, 0, 1, Qt::AlignTop);
    int row = 0;
    // Puts a widget on its own row across all three columns and advances the row counter passed by
    // reference.
    const auto line
        = [](QGridLayout *grid, int &r, QWidget *w) { grid->addWidget(w, r++, 0, 1, 3); };
    line(own, row, m_captions[0]);
    for (datapoints::SpinEdit *spin : { trio->Function, trio->Setting, trio->Rotation })
        line(own, row, spin);
    line(own, row, m_captions[15]);
    for (datapoints::SpinEdit *spin : { trioFB->Function, trioFB->Setting, trioFB->Rotation })
        line(own, row, spin);
    line(own, row, m_captions[16]);
    line(own, row, lblSetpointPos);
    // The hold-to-run buttons one below the other: their captions are long in some languages.
    for (QPushButton *button : { cmdUp, cmdDown, cmdStop })
        own->addWidget(button, row++, 0, 1, 2);
    line(own, row, chkEnableSetOff);
    own->addWidget(state, row, 0);
    own->addWidget(lblTransitState2, row++, 1, 1, 2);
    own->addWidget(timer, row, 0);
    own->addWidget(lblTimer, row++, 1, 1, 2);
    line(own, row, chkPollState);
    line(own, row, chkAllAutoPoll);
    row = 0;
    line(shared, row, SpinEditWind0);
    line(shared, row, SpinEditWind1);
    line(shared, row, m_captions[2]);
    for (datapoints::SpinEdit *spin : { SpinEditLux0, SpinEditElev0, SpinEditAzi0 })
        line(shared, row, spin);
    line(shared, row, m_captions[3]);
    for (datapoints::SpinEdit *spin : { SpinEditLux1, SpinEditElev1, SpinEditAzi1 })
        line(shared, row, spin);
    // Each scene row holds its caption, then the text box with its up-down spinner right beside
    // it; the spinner is as narrow as a scroll bar, and the box is wide enough for the longest
    // scene text, "SC_RECALL 255".
    for (auto [caption, txt, spin] : { std::tuple(m_captions[10], txtScene0, spinScene0),
             std::tuple(m_captions[1], txtScene1, spinScene1) }) {
        shared->addWidget(caption, row, 0);
        auto *box = new QHBoxLayout;
        box->setSpacing(0);
        box->addWidget(txt);
        box->addWidget(spin);
        box->addStretch(1);
        shared->addLayout(box, row++, 1, 1, 2);
        spin->setFixedWidth(style()->pixelMetric(QStyle::PM_ScrollBarExtent));
        FitTextBox(txt, QStringLiteral("SC_RECALL 255"));
    }
    for (datapoints::SpinEdit *spin :
        { SpinEditOcc0, SpinEditOcc1, SpinEditTermLoad0, SpinEditTermLoad1 })
        line(shared, row, spin);
    ButtonRow();

    // Edits in the manual trio mark item 1 and edits in the feedback trio mark item 3, the keys
    // DefineItems gives their Function boxes.
    connect(trio, &pages::SettingTrio::Edited, this, [this] { MarkChanged(1); });
    connect(trioFB, &pages::SettingTrio::Edited, this, [this] { MarkChanged(3); });
    trio->SetEnterHandler([this] { ReturnPressed(); });
    trioFB->SetEnterHandler([this] { ReturnPressed(); });
    // When a hold-to-run button fires, item 1 is marked changed only if the items are already
    // defined (more than six of them), and the write follows at once without the write button.
    m_holdToRun = new pages::HoldToRun(this, trio, chkEnableSetOff, [this] {
        if (NvItems().Count() > 6)
            MarkChanged(1);
        btnWrite_Click();
    });
    m_holdToRun->Bind(cmdDown, 2, true, 1126);
    m_holdToRun->Bind(cmdUp, 3, true, 1128);
    m_holdToRun->Bind(cmdStop, 4, true, 1127);
    // Both scene spinners run from 0 to 255 and wrap. Typing in a box goes to SceneEdited and
    // stepping the spinner goes to SceneStepped, each with the box index 0 or 1.
    int box = 0;
    for (QLineEdit *txt : { txtScene0, txtScene1 }) {
        datapoints::SpinUpDown *spin = box == 0 ? spinScene0 : spinScene1;
        spin->SetMin(0);
        spin->SetMax(255);
        spin->SetWrap(true);
        connect(txt, &QLineEdit::textChanged, this, [this, box] { SceneEdited(box); });
        connect(txt, &QLineEdit::returnPressed, this, [this] { ReturnPressed(); });
        connect(spin, &datapoints::SpinUpDown::Change, this, [this, box] { SceneStepped(box); });
        ++box;
    }
    // The two poll boxes exclude each other; each click handler unticks the other box and runs its
    // handler.
    connect(chkAllAutoPoll, &QCheckBox::clicked, this, [this] { chkAllAutoPoll_Click(); });
    connect(chkPollState, &QCheckBox::clicked, this, [this] { chkPollState_Click(); });
}

// Creates a named, tagged spin edit whose changes mark NV item "item", except while m_showing is
// set, so values the page itself shows do not enable writing.
datapoints::SpinEdit *formControllerInOut::AddSpin(
    const char *name, int tag, qint16 item, int left, int top)
{
    auto *spin = Named<datapoints::SpinEdit>(this, QLatin1String(name), tag);
    Q_UNUSED(left);
    Q_UNUSED(top);
    connect(spin, &datapoints::SpinEdit::SpinChanged, this, [this, item] {
        if (!m_showing)
            MarkChanged(item);
    });
    return spin;
}

formControllerInOut *formControllerInOut::Load()
{
    return LoadPage(gControllerInOut);
}

// Sets the captions from NV names, then gives each spin edit its range, invalid value, label and
// width. m_showing stays set through this setup, so the "0" each box receives does not mark an
// item as changed.
void formControllerInOut::Form_Load()
{
    pages::PageSkeleton::Form_Load();
    lblSetpointPos->setText(core::gInvalidText());
    chkAllAutoPoll->setToolTip(core::GetResString(1227));
    m_captions[10]->setText(datapoints::GetNvName(32, false));
    m_captions[1]->setText(datapoints::GetNvName(33, false));
    m_captions[2]->setText(datapoints::GetNvName(28, false));
    m_captions[3]->setText(datapoints::GetNvName(29, false));
    m_captions[15]->setText(datapoints::GetNvName(102, false));
    m_captions[0]->setText(datapoints::GetNvName(100, false));
    m_captions[16]->setText(datapoints::GetNvName(101, false));
    // Each entry gives the lowest and highest accepted value and the value that stands for
    // "invalid"; for example, terminal load runs from -32768 to 32766 and takes 32767 as invalid.
    const QScopedValueRollback<bool> showing(m_showing, true);
    const struct
    {
        datapoints::SpinEdit *spin;
        qint32 low, high, invalid;
        QString label;
    } setups[] = {
        { SpinEditOcc0, 0, 3, -1, datapoints::GetNvName(34, false) },
        { SpinEditOcc1, 0, 3, -1, datapoints::GetNvName(35, false) },
        { SpinEditTermLoad0, -32768, 32766, 32767, datapoints::GetNvName(36, false) },
        { SpinEditTermLoad1, -32768, 32766, 32767, datapoints::GetNvName(37, false) },
        { SpinEditWind0, 0, 200, -1, datapoints::GetNvName(30, false) },
        { SpinEditWind1, 0, 200, -1, datapoints::GetNvName(31, false) },
        { SpinEditLux0, 0, 65534, -1, "(" + core::GetResString(105) + ")" },
        { SpinEditElev0, -17999, 18000, 18001, "(" + core::GetResString(106) + ")" },
        { SpinEditAzi0, -17999, 18000, 18001, "(" + core::GetResString(107) + ")" },
        { SpinEditLux1, 0, 65534, -1, "(" + core::GetResString(105) + ")" },
        { SpinEditElev1, -17999, 18000, 18001, "(" + core::GetResString(106) + ")" },
        { SpinEditAzi1, -17999, 18000, 18001, "(" + core::GetResString(107) + ")" },
    };
    QStringList labels;
    for (const auto &s : setups)
        labels << s.label;
    // Each box shows the longest value it takes whole; the captions of a column line up.
    QString longest = core::gInvalidText();
    // The widest number sample wins over the invalid text when it is longer; "-179.98" (7
    // characters) beats "-32768" (6).
    for (const QString &sample : { QStringLiteral("-32768"), QStringLiteral("-179.98") })
        if (sample.size() > longest.size())
            longest = sample;
    const int sharedCaption = pages::CaptionTwips(SpinEditWind0, labels);
    for (const auto &s : setups) {
        s.spin->SetSpinRange(s.low, s.high);
        s.spin->SetInvalid(s.invalid);
        s.spin->SetMaxTextLen(11);
        s.spin->SetLabel(s.label);
        s.spin->SetClientReference(this);
        s.spin->SetText(QStringLiteral("0"));
        // A box of named values (occupancy) is as wide as its longest name.
        QString sample = longest;
        // Only narrow ranges of at most eleven values are scanned by name. Occupancy, 0 to 3, has
        // the names of 0, 1, 2 and 3 compared against the sample; wind, 0 to 200, skips the loop
        // and keeps the number sample.
        for (qint32 v = s.low; s.high - s.low <= 10 && v <= s.high; ++v) {
            const QString name = SpinValueToText(v, qint16(s.spin->property("tag").toInt()));
            if (name.size() > sample.size())
                sample = name;
        }
        pages::FitSpinEdit(s.spin, 0, sharedCaption, sample);
    }
    trio->SetUp();
    trioFB->SetUp();
    QStringList trioLabels;
    for (datapoints::SpinEdit *spin : { trio->Function, trio->Setting, trio->Rotation })
        trioLabels << spin->findChild<QLabel *>(QStringLiteral("Label1"))->text();
    const int ownCaption = pages::CaptionTwips(trio->Function, trioLabels);
    // The trio boxes are sized for the longest sample when it is over nine characters, otherwise
    // for "SET_STATE".
    for (datapoints::SpinEdit *spin : { trio->Function, trio->Setting, trio->Rotation,
             trioFB->Function, trioFB->Setting, trioFB->Rotation })
        pages::FitSpinEdit(
            spin, 0, ownCaption, longest.size() > 9 ? longest : QStringLiteral("SET_STATE"));
    // Room for what these labels show: a setting, a state without a name, a timer.
    lblSetpointPos->setMinimumWidth(
        lblSetpointPos->fontMetrics().horizontalAdvance(QStringLiteral("SET_STATE 100 -359.98 ")));
    lblTransitState2->setMinimumWidth(
        lblTransitState2->fontMetrics().horizontalAdvance(UnnamedStateCaption(255) + u' '));
    lblTimer->setMinimumWidth(
        lblTimer->fontMetrics().horizontalAdvance(core::gInvalidText() + u' '));
    StartPolling(3000);
}

// m_showInputs is kept for PrepareEntry, which shows or hides the shared inputs by it.
void formControllerInOut::ShowControllerInOut(
    const datapoints::LonMarkObjectPtr &lmObj, bool bWrite, bool bRead, bool bShowInputs)
{
    m_showInputs = bShowInputs;
    OpenPage(lmObj, bWrite, bRead, 973);
}

void formControllerInOut::PrepareEntry()
{
    // The channel is the block's position after the first controller block. DefineItems reads it
    // to pick the channel's own NVs.
    m_channel = qint16(m_lmObj->Index() - datapoints::DeviceLayout::FirstController);
    for (QWidget *w : std::initializer_list<QWidget *> { m_captions[2], m_captions[3],
             m_captions[10], m_captions[1], m_captions[15], m_captions[16], SpinEditOcc0,
             SpinEditOcc1, SpinEditTermLoad0, SpinEditTermLoad1, SpinEditWind0, SpinEditWind1,
             txtScene0, txtScene1, spinScene0, spinScene1 })
        w->setVisible(m_showInputs);
}

void formControllerInOut::FinishEntry()
{
    chkAllAutoPoll->setEnabled(m_read);
    EnableControls(m_write);
    SetWriteEnabled(false);
}

// Items are keyed "1" to "15" in table order, and those keys are the numbers used by DisplayValue,
// GetDisplayedValueAsHex, MarkChanged and WriteChanges. Only the first three depend on the
// channel: for channel 2 they are NVs 12, 24 and 18.
void formControllerInOut::DefineItems()
{
    NvItems().RemoveAll();
    NvItems().SetLonmarkObject(m_lmObj);
    const QString format = QStringLiteral("RAW_HEX");
    const qint16 n = m_channel;
    const struct
    {
        qint16 nv;
        qint16 length;
        QWidget *display;
    } items[] = {
        { qint16(10 + n), 4, trio->Function },
        { qint16(22 + n), 4, lblSetpointPos },
        { qint16(16 + n), 4, trioFB->Function },
        { 30, 2, SpinEditWind0 },
        { 31, 2, SpinEditWind1 },
        { 28, 6, SpinEditLux0 },
        { 29, 6, SpinEditLux1 },
        { 32, 2, txtScene0 },
        { 33, 2, txtScene1 },
        { 34, 1, SpinEditOcc0 },
        { 35, 1, SpinEditOcc1 },
        { 36, 2, SpinEditTermLoad0 },
        { 37, 2, SpinEditTermLoad1 },
        { datapoints::DeviceLayout::NviService, 5, lblTransitState2 },
        { datapoints::DeviceLayout::NvoService, 5, lblTransitState2 },
    };
    // Keys start at 1, so the first table entry is item 1.
    int key = 1;
    for (const auto &item : items) {
        NvItems().Add(
            QString::number(key++), item.nv, item.length, format, QString(), item.display, false);
        datapoints::NvPollStates::Item(item.nv).UpdatesBlocked = true;
    }
}

// An item number past the defined items is ignored, such as a hold-to-run press made before
// DefineItems has run.
void formControllerInOut::MarkChanged(qint16 item)
{
    if (NvItems().Count() < item)
        return;
    NvItems().Item(item)->SetChanged(true);
    SetWriteEnabled(m_write);
}

void formControllerInOut::EnableControls(bool bEnable)
{
    // Read-only pages get no write, reset, hold-to-run or scene editing. The write button is
    // enabled only when something has changed.
    for (QWidget *w : std::initializer_list<QWidget *> { btnWrite, btnReset, cmdDown, cmdUp,
             cmdStop, spinScene0, txtScene0, spinScene1, txtScene1 })
        w->setEnabled(bEnable);
    SetWriteEnabled(bEnable && HasChangedItems());
}

void formControllerInOut::ClearDisplay()
{
    // Signals from both trios are blocked and m_showing is set, so that blanking the boxes marks
    // nothing as changed.
    const QScopedValueRollback<bool> showing(m_showing, true);
    const QSignalBlocker b0(trio), b1(trioFB);
    for (datapoints::SpinEdit *spin : findChildren<datapoints::SpinEdit *>())
        spin->SetText(QString());
    // Scene memory gets the same blank as the boxes, so SceneEdited sees no difference from what
    // was last shown.
    m_sceneMemory = { QStringLiteral(" "), QStringLiteral(" ") };
    txtScene0->setText(QStringLiteral(" "));
    txtScene1->setText(QStringLiteral(" "));
    for (QLabel *label : { lblSetpointPos, lblTransitState2, lblTimer })
        label->setText(QStringLiteral(" "));
    QPalette palette = lblTransitState2->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    lblTransitState2->setPalette(palette);
}

void formControllerInOut::btnRead_Click()
{
    // Stops without reading when CustomQueryUnload(3) returns false. Otherwise the page clears,
    // reads every item, marks which inputs the CPs use and asks the state once.
    if (!CustomQueryUnload(3))
        return;
    ClearDisplay();
    // The collection reports read errors itself.
    Guard("read", [&] { NvItems().ReadNvItems(*this, -1); });
    SetWriteEnabled(false);
    SetUsedTextBold();
    PollTransitState();
}

bool formControllerInOut::WriteChanges()
{
    // A read-only page writes nothing and reports failure.
    if (!m_write)
        return false;
    // A scene that is no value would be left out unseen: nothing goes out, and the page says why.
    for (int box = 0; box < 2; ++box)
        if (NvItems().Count() > 8 + box && NvItems().Item(qint16(8 + box))->Changed()
            && !ValidateScene(box == 0 ? txtScene0 : txtScene1))
            return false;
    if (EndWriteIfNothingChanged())
        return true;
    const datapoints::LonMarkObjectList targets = TickedTargets();
    if (NothingTicked(targets))
        return false;
    SetWriteEnabled(false);
    // own collects the ticked blocks and shared collects the shared-inputs block of each one's
    // device. Ticking blocks of two devices therefore sends item 1 to both blocks and item 4 to
    // both devices' shared blocks.
    datapoints::LonMarkObjectList own;
    datapoints::LonMarkObjectList shared;
    for (const datapoints::LonMarkObjectPtr &target : targets) {
        if (!target)
            continue;
        own << target;
        // The shared inputs live on the block of type 20016 of the target's device.
        if (const auto device = lns::DeviceOfObject(target))
            shared << device->Interface()->lonmarkObjects()->Item(
                datapoints::DeviceLayout::SharedInputs + 1);
    }
    // The changed marks are collected and cleared first, so each send below carries exactly one
    // item.
    QList<qint16> changed;
    for (qint16 i = 1; i <= NvItems().Count(); ++i)
        if (NvItems().Item(i)->Changed()) {
            changed << i;
            NvItems().Item(i)->SetChanged(false);
        }
    bool ok = !own.isEmpty();
    QList<qint16> unsent;
    // Items 1 to 3 go to the ticked blocks and all later items go to the shared blocks. An item
    // still marked after its send is recorded as unsent and marked again at the end, so the write
    // button stays on for it.
    for (qint16 i : changed) {
        const auto item = NvItems().Item(i);
        if (own.isEmpty()) {
            unsent << i; // nothing ticked: the change stays to be sent
            continue;
        }
        // One item at a time, so each goes only to its own targets.
        item->SetChanged(true);
        // Guard returns false when the send throws, and the send's own result is folded in as
        // well, so one failing item makes the whole write report failure while the rest are still
        // sent.
        ok = Guard("write", [&] {
            ok = NvItems().SendChangedNvItems(*this, i <= 3 ? own : shared) && ok;
        }) && ok;
        if (item->Changed())
            unsent << i;
        item->SetChanged(false); // not to be sent again with the next item's targets
    }
    for (qint16 i : unsent)
        NvItems().Item(i)->SetChanged(true);
    SetWriteEnabled(m_write && HasChangedItems());
    return ok;
}

void formControllerInOut::chkAllAutoPoll_Click()
{
    if (chkAllAutoPoll->isChecked() && chkPollState->isChecked()) {
        chkPollState->setChecked(false);
        chkPollState_Click();
    }
    // Ticking this box after unticking the state poll starts NV monitoring, and unticking it stops
    // monitoring.
    MonitorNvItems(chkAllAutoPoll->isChecked());
    EnableControls(m_write);
}

// Items 14 and 15 are the service pair in DefineItems; 13 is the last item before them.
void formControllerInOut::OnNvUpdateOccurs(
    qint32 lMonitorTag, const QVariant &varValue, lns::UpdateInfo *oUpdateInfo)
{
    // The service pair carries requests and answers, not values to show.
    ShowMonitoredUpdate(lMonitorTag, varValue, oUpdateInfo, 13);
}

// m_showing stays set while the value is shown, so the widget change signals mark no item. Each
// case takes the item number DefineItems gave to the widget it fills.
void formControllerInOut::DisplayValue(const QString &strValue, qint16 iItem, qint16)
{
    const QScopedValueRollback<bool> showing(m_showing, true);
    // A value that does not decode leaves the controls as they were.
    Guard("showing the controller's values", [&] {
        const QString hex = datapoints::TabListToHex(strValue);
        switch (iItem) {
        case 1:
            trio->Show(hex, false);
            break;
        case 3:
            trioFB->Show(hex, true);
            break;
        // The setpoint position shows function, setting and rotation as one text. Its background
        // colour differs when the decoded setting is not valid.
        case 2: {
            const auto texts = pages::DecodeSetting(hex, false, core::gInvalidText());
            if (!texts)
                break;
            NvItems().Item(2)->DisplayValue(
                texts->function + ' ' + texts->setting + ' ' + texts->rotation);
            QPalette palette = lblSetpointPos->palette();
            palette.setColor(
                QPalette::Window, platformwidgets::VbColor(texts->valid ? 0xC0C0C0 : 0x8080FF));
            lblSetpointPos->setPalette(palette);
            break;
        }
        case 4:
        case 5:
            // The wind hex as read is kept, so EncodeWind can build the write from the device's
            // bytes.
            m_windHex[iItem - 4] = hex;
            (iItem == 4 ? SpinEditWind0 : SpinEditWind1)->SetText(datapoints::DecodeTenths(hex));
            break;
        case 6:
        case 7: {
            m_luxAstroRead[iItem - 6].Clear();
            // Item 6 or 7 is 6 bytes, 12 hex digits, holding lux, elevation and azimuth in that
            // order. Any other length leaves the boxes alone, and the cleared BytesAsRead then has
            // no fields.
            if (hex.size() != 12)
                break;
            datapoints::SpinEdit *lux = iItem == 6 ? SpinEditLux0 : SpinEditLux1;
            datapoints::SpinEdit *elevation = iItem == 6 ? SpinEditElev0 : SpinEditElev1;
            datapoints::SpinEdit *azimuth = iItem == 6 ? SpinEditAzi0 : SpinEditAzi1;
            lux->SetText(datapoints::DecodeRecordBrightness(hex));
            azimuth->SetText(datapoints::DecodeRecordAngle2(hex));
            elevation->SetText(datapoints::DecodeRecordAngle1(hex));
            const auto field = [](const char *mask, datapoints::SpinEdit *spin) {
                return pages::BytesAsRead::Field { QLatin1String(mask),
                    [spin] { return spin->GetTextValue(); }, spin->ShownForValue() };
            };
            // Each mask marks one field's 2 bytes in the read value, for example "0000FFFF0000"
            // for the elevation in bytes 2 and 3. Take stores the bytes with each field's shown
            // value, so LuxAstroHex can tell which fields stay untouched.
            m_luxAstroRead[iItem - 6].Take(hex,
                { field("FFFF00000000", lux), field("0000FFFF0000", elevation),
                    field("00000000FFFF", azimuth) });
            break;
        }
        case 8:
        case 9:
            ShowScene(iItem - 8, hex);
            break;
        case 10:
        case 11: {
            datapoints::SpinEdit *spin = iItem == 10 ? SpinEditOcc0 : SpinEditOcc1;
            spin->SetText(SpinValueToText(qint32(hex.toUInt(nullptr, 16)), qint16(iItem)));
            break;
        }
        case 12:
        case 13: {
            datapoints::SpinEdit *spin = iItem == 12 ? SpinEditTermLoad0 : SpinEditTermLoad1;
            // The 16-bit raw value is read as signed: "FFFF" gives 65535, which becomes -1.
            spin->SetText(SpinValueToText(qint16(quint16(hex.toUInt(nullptr, 16))), qint16(iItem)));
            break;
        }
        default:
            break;
        }
    });
}

// Items with no case here, the setpoint position (2) and the service pair (14, 15), encode to an
// empty string, as does a scene text that does not encode.
QString formControllerInOut::GetDisplayedValueAsHex(qint16 iItem, qint16)
{
    switch (iItem) {
    case 1:
        return trio->Hex();
    case 3:
        return trioFB->Hex();
    case 4:
    case 5:
        // The new wind value is encoded together with the hex last read for that box.
        return EncodeWind(
            (iItem == 4 ? SpinEditWind0 : SpinEditWind1)->GetSpinValue(), m_windHex[iItem - 4]);
    case 6:
    case 7:
        return LuxAstroHex(iItem - 6);
    case 8:
        return EncodeScene(txtScene0->text()).value_or(QString());
    case 9:
        return EncodeScene(txtScene1->text()).value_or(QString());
    case 10:
        return EncodeOccupancy(SpinEditOcc0->GetSpinValue());
    case 11:
        return EncodeOccupancy(SpinEditOcc1->GetSpinValue());
    case 12:
        return EncodeTerminalLoad(SpinEditTermLoad0->GetSpinValue());
    case 13:
        return EncodeTerminalLoad(SpinEditTermLoad1->GetSpinValue());
    default:
        return {};
    }
}

// Builds the 6 bytes of lux, elevation and azimuth for block n (0 or 1) from the three boxes.
QString formControllerInOut::LuxAstroHex(int n) const
{
    const pages::BytesAsRead &read = m_luxAstroRead[n];
    QString texts[] = { (n == 0 ? SpinEditLux0 : SpinEditLux1)->GetTextValue(),
        (n == 0 ? SpinEditElev0 : SpinEditElev1)->GetTextValue(),
        (n == 0 ? SpinEditAzi0 : SpinEditAzi1)->GetTextValue() };
    // A field the user did not change keeps the device's bytes, so only the changed ones need to
    // convert; the others stand in as 0 until their bits are put back.
    for (int i = 0; i < 3; ++i)
        if (read.Untouched(i))
            texts[i] = QStringLiteral("0");
    // For example, when only lux was edited, elevation and azimuth encode as 0, and Keep puts the
    // device's bytes back for those two fields.
    return read.Keep(EncodeLuxAstro(texts[0], texts[1], texts[2]));
}

// Both conversions pass the box's tag to the channel codecs along with the invalid text, so one
// tag picks the value's names.
QString formControllerInOut::SpinValueToText(qint32 lSpinValue, qint16 iTag)
{
    return ChannelSpinToText(iTag, lSpinValue, core::gInvalidText());
}

qint32 formControllerInOut::TextToSpinValue(const QString &strText, qint16 iTag)
{
    return ChannelTextToSpin(iTag, strText, core::gInvalidText());
}

// ---- the automaton's state ----

void formControllerInOut::chkPollState_Click()
{
    // Ticking the state poll unticks full NV monitoring first, through its handler.
    const bool on = chkPollState->isChecked();
    if (on && chkAllAutoPoll->isChecked()) {
        chkAllAutoPoll->setChecked(false);
        chkAllAutoPoll_Click();
    }
    // Opaque while polled, so the state's colours show.
    for (QLabel *label : { lblTransitState2, lblTimer })
        label->setAutoFillBackground(on);
    // Repaints the state text in colours readable on the new background.
    ShowStateColours();
}

void formControllerInOut::ShowStateColours()
{
    if (!m_stateText.isValid())
        return;
    // Without its own background the state lies on the page (white on grey).
    platformwidgets::ShowReadableText(
        lblTransitState2, m_stateText, lblTransitState2->parentWidget());
}

void formControllerInOut::PollTimer_Timer()
{
    if (chkPollState->isChecked())
        PollTransitState();
}

// Sends a state request for this channel through the shared-inputs block of the block's device and
// decodes the answer from upper-case hex.
void formControllerInOut::PollTransitState()
{
    if (!m_lmObj)
        return;
    // What fails here shows; the state is asked again on the next poll.
    const bool ran = Guard("automaton state poll", [&] {
        const auto shared = lns::DeviceOfObject(m_lmObj)->Interface()->lonmarkObjects()->Item(
            datapoints::DeviceLayout::SharedInputs + 1);
        // The request is built as hex text from the first sequence number, the channel and the
        // state code, then turned into bytes.
        const datapoints::ServiceReply reply = datapoints::ExchangeServiceRequest(shared,
            QByteArray::fromHex(
                automaton::RequestHex(automaton::FirstSequence, m_channel, automaton::StateCode)
                    .toLatin1()));
        const auto answer = reply.ok()
            ? automaton::DecodeStateAnswer(QString::fromLatin1(reply.bytes.toHex().toUpper()))
            : std::nullopt;
        if (answer) {
            ShowState(answer->State, answer->Timer);
            // The device answers again: the error it caused, and its text, are over.
            if (std::exchange(m_stateLost, false)) {
                if (core::Window().StatusBarText(1) == std::exchange(m_lostText, {}))
                    DisplayStatusText(QString()); // a newer text stays
                ShowStatusError(false);
            }
        } else {
            ShowStateUnknown();
            DisplayStatusText(reply.text);
            ShowStatusError(true);
            m_stateLost = true;
            m_lostText = reply.text;
        }
    });
    // A poll that threw also counts as lost, so the next good answer clears the error.
    if (!ran)
        m_stateLost = true;
    DisplayStatusProgress(0);
}

// Shows the state's name and its matrix colours, and the timer as a plain number.
void formControllerInOut::ShowState(int state, int timer)
{
    lblTransitState2->setVisible(true);
    lblTimer->setVisible(true);
    const QString identity = core::GetMatrixExtension(m_lmObj);
    const QString name = datapoints::GetMatrixField7(qint16(state), identity);
    QPalette palette = lblTransitState2->palette();
    // A state with no name, or whose name field reads "255", is shown by its number with fixed
    // colours instead of matrix ones.
    if (name.isEmpty() || name == u"255") {
        const QString text = UnnamedStateCaption(state);
        lblTransitState2->setText(text);
        lblTransitState2->setToolTip(text);
        palette.setColor(QPalette::Window, platformwidgets::VbColor(0xFFFFFF));
        palette.setColor(QPalette::WindowText, platformwidgets::VbColor(0xFF));
    } else {
        lblTransitState2->setText(name);
        lblTransitState2->setToolTip(name);
        palette.setColor(QPalette::Window,
            platformwidgets::VbColor(datapoints::GetMatrixFieldValue(qint16(state), identity)));
        palette.setColor(QPalette::WindowText,
            platformwidgets::VbColor(datapoints::GetMatrixFieldText(qint16(state), identity)));
    }
    // The text colour is kept so that ShowStateColours can fit it again when the background
    // setting changes.
    m_stateText = palette.color(QPalette::WindowText);
    lblTransitState2->setPalette(palette);
    ShowStateColours();
    lblTimer->setText(QString::number(timer));
}

// Both labels show the "unknown" text, and the state label goes back to button colours, the same
// as after ClearDisplay.
void formControllerInOut::ShowStateUnknown()
{
    const QString unknown = core::GetResString(kTextStateUnknown);
    for (QLabel *label : { lblTransitState2, lblTimer }) {
        label->setText(unknown);
        label->setToolTip(unknown);
    }
    QPalette palette = lblTransitState2->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    palette.setColor(QPalette::WindowText, palette.color(QPalette::ButtonText));
    lblTransitState2->setPalette(palette);
}

// ---- scenes ----

void formControllerInOut::ShowScene(int box, const QString &hex)
{
    // Shows a read scene as text and moves the spinner to its number. The text is stored in scene
    // memory first, so SceneEdited does not count it as an edit. m_sceneGuard keeps SceneStepped
    // from rewriting the text when the spinner moves.
    QLineEdit *txt = box == 0 ? txtScene0 : txtScene1;
    const QString text = datapoints::MapHexToSNVTscene(hex);
    m_sceneMemory[box] = text;
    txt->setText(text);
    if (const auto number = SceneTail(text)) {
        const QScopedValueRollback<bool> guard(m_sceneGuard, true);
        (box == 0 ? spinScene0 : spinScene1)->SetValue(*number);
    }
    // The cursor goes to the end, on the number, so the spinner arrows step the number and not the
    // word.
    txt->setCursorPosition(int(text.size()));
}

void formControllerInOut::SceneEdited(int box)
{
    QLineEdit *txt = box == 0 ? txtScene0 : txtScene1;
    // Only a user's edit that differs from the last shown or typed text marks item 8 or 9. The
    // text is validated either way.
    if (!m_showing && txt->text() != m_sceneMemory[box]) {
        m_sceneMemory[box] = txt->text();
        MarkChanged(qint16(8 + box));
    }
    ValidateScene(txt);
}

bool formControllerInOut::ValidateScene(QLineEdit *box)
{
    // A blank box also passes; WriteChanges refuses the write only for a changed box that fails
    // here.
    const bool valid = datapoints::IsValidSceneText(box->text()) || box->text().trimmed().isEmpty();
    if (valid) {
        box->setPalette(QPalette()); // the normal colours, whatever state the window is in
        EntryMended(box);
        return true;
    }
    // The refusal names the box's caption and the typed text, and gives "SC_RECALL 0" and "SC_NUL
    // 255" as examples.
    ShowRefusal(datapoints::RefusalText(m_captions[box == txtScene0 ? 10 : 1]->text(), box->text(),
                    kSceneWords.first() + QStringLiteral(" 0"),
                    kSceneWords.last() + QStringLiteral(" 255")),
        box);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, QColor(255, 0, 0));
    palette.setColor(QPalette::Text, Qt::white);
    box->setPalette(palette);
    return false;
}

void formControllerInOut::SceneStepped(int box)
{
    // Returns at once when ShowScene or this method itself is already moving the spinner, so there
    // is no loop between the text and the spinner.
    if (m_sceneGuard)
        return;
    const QScopedValueRollback<bool> guard(m_sceneGuard, true);
    QLineEdit *txt = box == 0 ? txtScene0 : txtScene1;
    datapoints::SpinUpDown *spin = box == 0 ? spinScene0 : spinScene1;
    const qint32 v = spin->Value();
    const QString text = txt->text();
    const auto number = SceneTail(text);
    // word is the index of the scene word the text starts with, ignoring case; it stays -1 when
    // there is none.
    qsizetype word = -1;
    for (qsizetype i = 0; i < kSceneWords.size(); ++i)
        if (text.startsWith(kSceneWords[i], Qt::CaseInsensitive))
            word = i;
    // A text without a scene word or a number resets to "SC_NUL 0". The setText fires SceneEdited,
    // which marks the scene changed.
    if (!number || word < 0) {
        txt->setText(QStringLiteral("SC_NUL 0"));
        m_sceneLast[box] = 0;
        return;
    }
    // Where the trailing number starts: "SC_LEARN 12" has 11 characters and a 2-digit number, so
    // numberAt is 9.
    const qsizetype numberAt = text.size() - QString::number(*number).size();
    if (txt->cursorPosition() < numberAt) {
        // On the word: the arrows cycle SC_RECALL, SC_LEARN, SC_NUL.
        const qint32 last = m_sceneLast[box];
        // The spinner wraps between 0 and 255, so going from 255 to 0 is a step up, and from 0 to
        // 255 a step down.
        const bool wrapUp = last == spin->Max() && v == spin->Min();
        const bool wrapDown = last == spin->Min() && v == spin->Max();
        const int step = wrapUp ? 1 : wrapDown ? -1 : v > last ? 1 : v < last ? -1 : 0;
        m_sceneLast[box] = v;
        if (step == 0)
            return;
        // Adding 3 keeps the index positive: stepping down from SC_RECALL (0) gives (0 - 1 + 3) %
        // 3 = 2, SC_NUL.
        const QString next = kSceneWords[(word + step + 3) % 3];
        txt->setText(next + text.mid(kSceneWords[word].size()));
        txt->setSelection(0, int(next.size()));
    } else {
        // With the cursor on the number, the digits are replaced by the spinner's value and
        // selected.
        txt->setText(text.left(numberAt) + QString::number(v));
        txt->setSelection(int(numberAt), int(QString::number(v).size()));
    }
}

// ---- inputs in use ----

void formControllerInOut::SetUsedTextBold()
{
    // Clears all bold text first, so only inputs the current CPs use stay marked.
    for (datapoints::SpinEdit *spin : findChildren<datapoints::SpinEdit *>())
        spin->SetTextBold(false);
    for (QLineEdit *txt : { txtScene0, txtScene1 })
        SetBoldFont(txt, false);
    for (int i : { 10, 1, 2, 3, 0, 15 })
        SetBoldFont(m_captions[i], false);
    const auto manual = [this] {
        SetBoldFont(m_captions[0], true);
        trio->SetBold(true);
    };
    const auto feedback = [this] {
        SetBoldFont(m_captions[15], true);
        trioFB->SetBold(true);
    };
    try {
        // The records by their type, both read packed.
        for (const auto &cp : *m_lmObj->ConfigProperties()) {
            const bool input = cp->TypeIndex() == 23;
            if (!input && cp->TypeIndex() != 26)
                continue;
            const QString format = cp->Format();
            // The value is read in packed hex by switching the CP's format for a moment, and the
            // old format is put back at once.
            cp->SetFormat(QStringLiteral("RAW_HEX_PACKED"));
            const QString value = cp->Value();
            cp->SetFormat(format);
            const int digits = 2 * cp->ByteLength();
            // Elements are cut at 2 hex digits per byte, and the loop stops at the CP's dimension
            // or at a short value.
            for (int i = 0; i < cp->Dimension() && (i + 1) * digits <= value.size(); ++i) {
                const QString element = value.mid(i * digits, digits);
                if (!input) {
                    // A type-26 element whose second byte is 64 hex marks the feedback trio.
                    if (element.mid(2, 2) == u"64")
                        feedback(); // learns a scene from the feedback input
                    continue;
                }
                bool ok = false;
                // The first byte chooses the source: 64 hex is the manual trio, 8C hex the
                // feedback trio, and a value below 62 is an NV index looked up among the items.
                const int selector = element.left(2).toInt(&ok, 16);
                if (!ok)
                    continue;
                if (selector == 0x64)
                    manual();
                else if (selector == 0x8C)
                    feedback();
                else if (selector < 62)
                    for (const auto &item : NvItems()) {
                        if (item->NvIndex() != selector)
                            continue;
                        QWidget *ctrl = item->CtrlDisplay();
                        const QString name = ctrl ? ctrl->objectName() : QString();
                        if (auto *spin = qobject_cast<datapoints::SpinEdit *>(ctrl))
                            spin->SetTextBold(true);
                        // An NV used for brightness also marks both of its angles and its caption.
                        // For example, selector 28 finds SpinEditLux0, and the elevation, azimuth
                        // and caption 2 turn bold.
                        if (name == u"SpinEditLux0" || name == u"SpinEditLux1") {
                            const bool zero = name.endsWith('0');
                            (zero ? SpinEditAzi0 : SpinEditAzi1)->SetTextBold(true);
                            (zero ? SpinEditElev0 : SpinEditElev1)->SetTextBold(true);
                            SetBoldFont(m_captions[zero ? 2 : 3], true);
                        } else if (name.startsWith(u"txt")) {
                            SetBoldFont(m_captions[name.endsWith('0') ? 10 : 1], true);
                        }
                        break;
                    }
            }
        }
    } catch (const std::exception &e) {
        // A record that cannot be read marks nothing.
        core::LogFailure("marking the used inputs", e);
    }
}

} // namespace controller
