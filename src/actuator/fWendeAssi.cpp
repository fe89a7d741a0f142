/*
 * Runs the turn-pulse assistant dialog, either for one actuator channel or for the channels of
 * every opened device, as AllChannels() decides. The constructor builds the widgets, reads each
 * channel into m_records through ReadTurnChannel, then shows either the one channel's value labels
 * or a tick list. Every step button and position read goes through Act, which builds a
 * TurnPulseSteps over the same m_records so the measurements land in them directly, then shows any
 * notes. OK writes the measured pulses with WriteTurnPulses. Closing with unwritten measurements
 * asks whether to write them first.
 */
#include "actuator/fWendeAssi.h"

#include "actuator/SmiRequests.h"
#include "core/BaseRes.h"
#include "core/CMouser.h"
#include "datapoints/DeviceLayout.h"
#include "lns/Lns.h"
#include "pages/PageSkeleton.h"
#include "platform/Geometry.h"
#include "platform/Timing.h"
#include "platformwidgets/Dialogs.h"
#include "platformwidgets/InputState.h"
#include "shell/OpenedObjects.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QTreeWidget>

namespace actuator {

using actuator::TurnChannelRecord;
using actuator::TurnStep;

namespace {

// -1, the records' unmeasured mark, shows as an empty label or cell rather than a number.
QString Number(qint32 value)
{
    return value == -1 ? QString() : QString::number(value);
}

} // namespace

// The window lives on this stack frame, and the call returns only after the modal window closes.
void fWendeAssi::startTurnAssi(qint16 iChannel, const datapoints::LonMarkObjectPtr &lmobj)
{
    fWendeAssi window(iChannel, lmobj);
    platformwidgets::ExecModal(window);
}

fWendeAssi::fWendeAssi(qint16 iChannel, const datapoints::LonMarkObjectPtr &lmobj, QWidget *parent)
    : QDialog(parent)
    , fraSelect(new QFrame(this))
    , fraProcess(new QFrame(this))
    , lstObjects(new QTreeWidget(fraSelect))
    , cmdSelectAll(new QPushButton(fraSelect))
    , Command1(new QPushButton(fraSelect))
    , sldTurnStep(new QSlider(Qt::Horizontal, fraProcess))
    , lblCurrentValue(new QLabel(this))
    , lblNewValue(new QLabel(this))
    , lblMotorValue(new QLabel(this))
    , cmdOK(new QPushButton(this))
    , cmdAbort(new QPushButton(this))
    , m_mode(iChannel)
    , m_lmObj(lmobj)
{
    setObjectName(QStringLiteral("fWendeAssi"));
    // Gives a widget its object name and, when given, a tag property. LocaliseForm runs only after
    // every widget has been named this way.
    const auto name = [](QWidget *w, const QString &n, const char *tag = nullptr) {
        w->setObjectName(n);
        if (tag)
            w->setProperty("tag", QString::fromLatin1(tag));
    };
    name(fraSelect, QStringLiteral("fraSelect"));
    name(fraProcess, QStringLiteral("fraProcess"));
    name(lstObjects, QStringLiteral("lstObjects"));
    name(cmdSelectAll, QStringLiteral("cmdSelectAll"), "1201");
    name(Command1, QStringLiteral("Command1"), "1202");
    name(sldTurnStep, QStringLiteral("sldTurnStep"));
    name(lblCurrentValue, QStringLiteral("lblCurrentValue"));
    name(lblNewValue, QStringLiteral("lblNewValue"));
    name(lblMotorValue, QStringLiteral("lblMotorValue"));
    name(cmdOK, QStringLiteral("cmdOK"), "824");
    name(cmdAbort, QStringLiteral("cmdAbort"), "124");
    for (QFrame *f : { fraSelect, fraProcess })
        f->setFrameShape(QFrame::StyledPanel);
    for (int i = 0; i < 2; ++i) {
        // The two read-position buttons share one handler. Index 0 sits on the dialog for
        // one-channel mode, and index 1 sits in the selection frame for all channels.
        cmdReadPCurrentPos[i] = new QPushButton(i == 0 ? static_cast<QWidget *>(this) : fraSelect);
        name(cmdReadPCurrentPos[i], QStringLiteral("cmdReadPCurrentPos(%1)").arg(i), "500");
        connect(cmdReadPCurrentPos[i], &QPushButton::clicked, this,
            &fWendeAssi::cmdReadPCurrentPos_Click);
    }
    for (int i = 0; i < 9; ++i) {
        // Labels 4 and 8 belong to the one-channel values on the dialog and label 5 to the
        // selection frame; the rest describe process steps. InitAssistantView sets all nine texts
        // in this index order.
        lblAssi[i] = new QLabel(i == 4 || i == 8 ? static_cast<QWidget *>(this)
                : i == 5                         ? static_cast<QWidget *>(fraSelect)
                                                 : fraProcess);
        name(lblAssi[i], QStringLiteral("lblAssi(%1)").arg(i));
        lblAssi[i]->setWordWrap(true);
    }
    for (int i = 0; i < 6; ++i) {
        lblNum[i] = new QLabel(QStringLiteral("%1.").arg(i + 1),
            i == 0       ? static_cast<QWidget *>(this)
                : i == 5 ? static_cast<QWidget *>(fraSelect)
                         : fraProcess);
        name(lblNum[i], QStringLiteral("lblNum(%1)").arg(i));
    }
    // The selection frame's number also reads 1, since selecting is the first step in all-channels
    // mode, where the number-1 label on the dialog is hidden.
    lblNum[5]->setText(QStringLiteral("1."));
    // Icons are indexed by step button: travel down, a confirm, step down, step up, a confirm.
    // Entries 1 and 4 go unused because those buttons get text instead.
    const QStyle::StandardPixmap pictures[] = { QStyle::SP_ArrowDown, QStyle::SP_DialogOkButton,
        QStyle::SP_ArrowDown, QStyle::SP_ArrowUp, QStyle::SP_DialogOkButton };
    for (int i = 0; i < 5; ++i) {
        cmdAssi[i] = new QPushButton(fraProcess);
        name(cmdAssi[i], QStringLiteral("cmdAssi(%1)").arg(i),
            i == 2 || i == 3 ? "Visible" : nullptr);
        if (i == 1 || i == 4)
            cmdAssi[i]->setText(QStringLiteral("OK"));
        else
            cmdAssi[i]->setIcon(style()->standardIcon(pictures[i]));
        // A step starts only on a press (mouse, Space, Enter): see eventFilter.
        cmdAssi[i]->installEventFilter(this);
    }
    // With no auto-default buttons, Enter clicks no button of its own accord; step buttons take
    // Enter through the event filter instead.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);
    // Five positions, 0 to 4, match TurnStepSize's table of 1 to 32 pulses.
    sldTurnStep->setRange(0, 4);
    sldTurnStep->setPageStep(1);
    sldTurnStep->setTickPosition(QSlider::TicksBelow);
    lstObjects->setRootIsDecorated(false);
    lstObjects->setSelectionMode(QAbstractItemView::SingleSelection);
    // OK stays off until Act finds a change made by a min-angle confirmation.
    cmdOK->setEnabled(false);

    // Selection frame, all channels: step 1.
    auto *select = new QGridLayout(fraSelect);
    select->addWidget(lblNum[5], 0, 0);
    select->addWidget(lblAssi[5], 0, 1);
    select->addWidget(lstObjects, 1, 0, 1, 2);
    auto *selectButtons = new QHBoxLayout;
    selectButtons->addWidget(cmdSelectAll);
    selectButtons->addWidget(Command1);
    selectButtons->addStretch();
    selectButtons->addWidget(cmdReadPCurrentPos[1]);
    select->addLayout(selectButtons, 2, 0, 1, 2);
    select->setColumnStretch(1, 1);
    select->setRowStretch(1, 1);

    // Process frame, steps 2 to 5: number, text, and the step's buttons on the right.
    auto *process = new QGridLayout(fraProcess);
    process->addWidget(lblNum[1], 0, 0);
    process->addWidget(lblAssi[0], 0, 1);
    process->addWidget(lblAssi[6], 1, 1);
    process->addWidget(cmdAssi[0], 0, 3, 2, 1, Qt::AlignTop);
    process->addWidget(lblNum[2], 2, 0);
    process->addWidget(lblAssi[1], 2, 1);
    process->addWidget(cmdAssi[1], 2, 3);
    process->addWidget(lblNum[3], 3, 0);
    process->addWidget(lblAssi[2], 3, 1);
    process->addWidget(lblAssi[7], 4, 1);
    process->addWidget(sldTurnStep, 5, 1);
    // Step up (index 3) sits left of step down (index 2), and both span the step text and the
    // slider hint rows.
    process->addWidget(cmdAssi[3], 3, 2, 2, 1, Qt::AlignTop);
    process->addWidget(cmdAssi[2], 3, 3, 2, 1, Qt::AlignTop);
    process->addWidget(lblNum[4], 6, 0);
    process->addWidget(lblAssi[3], 6, 1);
    process->addWidget(cmdAssi[4], 6, 3);
    process->setColumnStretch(1, 1);
    // A number beside two lines stands at the first; beside one, level with it.
    for (int row : { 0, 3 })
        process->itemAtPosition(row, 0)->setAlignment(Qt::AlignTop);
    // One minimum size for every step button, so the text and icon buttons line up.
    const QSize stepButton(platform::TwipsToPixels(735), platform::TwipsToPixels(495));
    for (QPushButton *b : cmdAssi)
        b->setMinimumSize(stepButton);

    // The one channel's values, above and below the process frame.
    auto *current = new QHBoxLayout;
    current->addWidget(lblNum[0]);
    current->addWidget(lblAssi[4], 1);
    current->addWidget(lblCurrentValue);
    auto *measured = new QGridLayout;
    measured->addWidget(lblAssi[8], 0, 0);
    measured->addWidget(lblNewValue, 0, 1);
    measured->addWidget(cmdReadPCurrentPos[0], 1, 0, Qt::AlignLeft);
    measured->addWidget(lblMotorValue, 1, 1);
    measured->setColumnStretch(0, 1);
    for (QLabel *value : { lblCurrentValue, lblNewValue, lblMotorValue })
        value->setMinimumWidth(platform::TwipsToPixels(1200));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdAbort);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(current);
    layout->addWidget(fraSelect, 1);
    layout->addWidget(fraProcess);
    layout->addLayout(measured);
    layout->addStretch(0);
    layout->addLayout(buttons);

    connect(cmdSelectAll, &QPushButton::clicked, this, [this] { SelectAll(true); });
    connect(Command1, &QPushButton::clicked, this, [this] { SelectAll(false); });
    connect(cmdOK, &QPushButton::clicked, this, &fWendeAssi::cmdOK_Click);
    connect(cmdAbort, &QPushButton::clicked, this, &QDialog::close);
    // Each tick change is copied into the records; m_filling suppresses this while FillObjectList
    // rebuilds the rows.
    connect(lstObjects, &QTreeWidget::itemChanged, this, [this] { TakeTicks(); });

    core::LocaliseForm(this);
    // The view decides which parts show and sets the list's columns before the channels are read
    // and listed. FitObjectList then sizes the list to the filled rows.
    InitAssistantView();
    BuildObjectList(lmobj);
    FillObjectList();
    if (AllChannels())
        FitObjectList();
    // Opens at the layout's size, but no narrower than 6900 twips.
    resize(sizeHint().expandedTo(QSize(platform::TwipsToPixels(6900), 0)));
}

void fWendeAssi::InitAssistantView()
{
    // In all-channels mode, or without an object, the title carries no channel name; otherwise the
    // name follows in brackets.
    setWindowTitle(AllChannels() || !m_lmObj
            ? core::GetResString(454)
            : core::GetResString(454) + QStringLiteral(" [") + m_lmObj->Name() + u']');
    sldTurnStep->setToolTip(core::GetResString(504));
    // Label i gets texts[i].
    const int texts[] = { 494, 496, 497, 499, 491, 493, 495, 498, 492 };
    for (int i = 0; i < 9; ++i)
        lblAssi[i]->setText(core::GetResString(texts[i]));
    const bool all = AllChannels();
    // The two modes exclude each other: the selection frame shows only for all channels, and the
    // one channel's labels and read button only otherwise.
    fraSelect->setVisible(all);
    for (QWidget *w : std::initializer_list<QWidget *> { lblNum[0], lblAssi[4], lblCurrentValue,
             lblAssi[8], lblNewValue, cmdReadPCurrentPos[0], lblMotorValue })
        w->setVisible(!all);
    if (all) {
        lstObjects->setColumnCount(5);
        lstObjects->setHeaderLabels({ core::GetResString(905), core::GetResString(904),
            core::GetResString(501), core::GetResString(502), core::GetResString(503) });
        // Columns size to their contents without stretching, so FitObjectList can add up their
        // widths.
        lstObjects->header()->setStretchLastSection(false);
        lstObjects->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    }
}

// The list as wide as its five columns, and high enough for a device's channels; more rows
// scroll.
void fWendeAssi::FitObjectList()
{
    QHeaderView *header = lstObjects->header();
    const QAbstractItemView *view = lstObjects;
    int width = 0;
    // Each column takes the wider of its header and its contents, and the vertical scroll bar's
    // width is reserved on top.
    for (int c = 0; c < lstObjects->columnCount(); ++c)
        width += qMax(header->sectionSizeHint(c), view->sizeHintForColumn(c));
    const int frame = 2 * lstObjects->frameWidth();
    lstObjects->setMinimumWidth(
        width + frame + lstObjects->verticalScrollBar()->sizeHint().width());
    // Between one and eight rows: 12 channels from two devices give eight rows' height and the
    // rest scroll, while an empty list still keeps one row.
    const int rows = qBound(1, lstObjects->topLevelItemCount(), 8);
    const int rowHeight = qMax(view->sizeHintForRow(0), fontMetrics().height());
    lstObjects->setMinimumHeight(header->sizeHint().height() + rows * rowHeight + frame);
}

void fWendeAssi::BuildObjectList(const datapoints::LonMarkObjectPtr &lmobj)
{
    m_records.clear();
    QList<datapoints::LonMarkObjectPtr> channels;
    if (!AllChannels()) {
        channels << lmobj;
    } else {
        // Six actuator objects per opened device, starting one past FirstActuator, so two devices
        // give 12 records in device order.
        for (const auto &device : shell::gOpenedDevices())
            for (int j = 0; j < 6; ++j)
                channels << device->Interface()->lonmarkObjects()->Item(
                    datapoints::DeviceLayout::FirstActuator + 1 + j);
    }
    // The assistant is opened from a press on a page: the user's input behind it waits for the
    // assistant's window, which blocks the others, instead of unloading that page under the press.
    const platform::HoldUserInput held;
    // Every channel gets a record even when reading fails, so list rows match m_records by index,
    // which TakeTicks relies on.
    for (const datapoints::LonMarkObjectPtr &channel : channels) {
        TurnChannelRecord record;
        record.Channel = channel;
        try {
            record = actuator::ReadTurnChannel(channel);
        } catch (const std::exception &) {
            // The channel keeps its starting values and cannot be driven.
        }
        m_records << record;
        // Events run after each channel, because every read goes to the device.
        platform::DoEvents();
    }
}

void fWendeAssi::FillObjectList()
{
    // One-channel mode shows only the first record, in the three value labels.
    if (!AllChannels()) {
        if (m_records.isEmpty())
            return;
        lblCurrentValue->setText(Number(m_records[0].TurnPulses));
        lblNewValue->setText(Number(m_records[0].NewTurnPulses));
        lblMotorValue->setText(Number(m_records[0].Position));
        return;
    }
    // setCheckState and setText fire itemChanged; m_filling stops TakeTicks from copying ticks
    // back from a list that is still being built.
    m_filling = true;
    lstObjects->clear();
    for (const TurnChannelRecord &r : m_records) {
        auto *row = new QTreeWidgetItem(lstObjects);
        row->setText(0, r.Channel ? lns::DeviceOfObject(r.Channel)->Name() : QString());
        row->setText(1, r.Channel ? r.Channel->Name() : QString());
        row->setText(2, Number(r.TurnPulses));
        row->setText(3, Number(r.NewTurnPulses));
        row->setText(4, Number(r.Position));
        row->setCheckState(0, r.Selected ? Qt::Checked : Qt::Unchecked);
    }
    m_filling = false;
}

void fWendeAssi::TakeTicks()
{
    if (m_filling)
        return;
    // Rows and records pair by index, bounded by the shorter of the two.
    for (int k = 0; k < lstObjects->topLevelItemCount() && k < m_records.size(); ++k)
        m_records[k].Selected = lstObjects->topLevelItem(k)->checkState(0) == Qt::Checked;
}

// Sets the records and rebuilds the list rather than ticking rows, so the records stay the source
// of the ticks.
void fWendeAssi::SelectAll(bool value)
{
    for (TurnChannelRecord &r : m_records)
        r.Selected = value;
    FillObjectList();
}

// m_stepping stops a second action from starting while events run during the exchanges, and makes
// closeEvent refuse to close. OK and close are disabled meanwhile. Afterwards OK is enabled if it
// was before or if a measurement changed, and any notes show in one message.
void fWendeAssi::Act(const std::function<void(actuator::TurnPulseSteps &)> &action)
{
    if (m_stepping)
        return;
    m_stepping = true;
    const bool okWas = cmdOK->isEnabled();
    for (QPushButton *b : { cmdOK, cmdAbort })
        b->setEnabled(false);
    // Requests go through ExchangeSmiRequest, and Esc is polled through EscapePressed around each
    // position query.
    actuator::TurnLink link;
    link.exchange = actuator::ExchangeSmiRequest;
    link.aborted = actuator::EscapePressed;
    platformwidgets::GetAsyncKeyState(
        platformwidgets::VK_ESCAPE); // an earlier press does not count
    actuator::TurnPulseSteps steps(m_records, AllChannels(), link);
    action(steps);
    cmdAbort->setEnabled(true);
    cmdOK->setEnabled(okWas || m_changed);
    m_stepping = false;
    const QStringList notes = steps.TakeNotes();
    if (!notes.isEmpty())
        platformwidgets::MsgBox(notes.join(u'\n'), platformwidgets::vbExclamation);
}

// The button's index equals its TurnStep value. When Run did nothing, the list and the change flag
// stay as they were.
void fWendeAssi::cmdAssi_Press(int index)
{
    Act([&](actuator::TurnPulseSteps &steps) {
        if (!steps.Run(TurnStep(index), sldTurnStep->value()))
            return;
        if (TurnStep(index) == TurnStep::ConfirmLowerEnd)
            FillObjectList();
        // Only this step yields new turn pulses, so only it marks the records as changed and makes
        // OK available.
        if (TurnStep(index) == TurnStep::ConfirmMinAngle) {
            FillObjectList();
            m_changed = true;
        }
    });
}

// Reads the position of every record, including unselected ones in all-channels mode.
void fWendeAssi::cmdReadPCurrentPos_Click()
{
    Act([&](actuator::TurnPulseSteps &steps) {
        steps.ReadPositions();
        FillObjectList();
    });
}

void fWendeAssi::cmdOK_Click()
{
    QString failure;
    {
        // The busy cursor lasts only for the write; its scope ends before any message box opens.
        core::CMouser mouser;
        mouser.SetBusy(this);
        failure = actuator::WriteTurnPulses(m_records, AllChannels());
    }
    if (!failure.isEmpty()) {
        // The measurements stay, so the user can write them again or is asked when closing.
        platformwidgets::MsgBox(failure, platformwidgets::vbExclamation);
        return;
    }
    // A successful write clears the change, so closing no longer asks.
    cmdOK->setEnabled(false);
    m_changed = false;
}

// Steps run on the press, not on the click. A left press, or an unrepeated Space, Return or Enter,
// runs the step and is consumed, so holding a key does not repeat the step.
bool fWendeAssi::eventFilter(QObject *watched, QEvent *event)
{
    const auto it = std::find(cmdAssi.begin(), cmdAssi.end(), watched);
    if (it == cmdAssi.end())
        return QDialog::eventFilter(watched, event);
    // The button's index in cmdAssi is the step number.
    const int index = int(it - cmdAssi.begin());
    if (event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        (*it)->setFocus();
        cmdAssi_Press(index);
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!key->isAutoRepeat()
            && (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return
                || key->key() == Qt::Key_Enter)) {
            cmdAssi_Press(index);
            return true;
        }
    }
    // Releases would click the button: the press has done the step already.
    if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyRelease) {
        // A mouse release, which is not a key event, is always swallowed, and so is a Space
        // release; other key releases pass through.
        const auto *key = dynamic_cast<QKeyEvent *>(event);
        return !key || key->key() == Qt::Key_Space;
    }
    return false;
}

// Closing is refused while a step runs. With unwritten measurements, Cancel keeps the window, No
// closes and drops them, and Yes writes first.
void fWendeAssi::closeEvent(QCloseEvent *event)
{
    if (m_stepping) {
        event->ignore();
        return;
    }
    if (m_changed) {
        const int answer
            = platformwidgets::MsgBox(core::GetResString(1206) + u' ' + core::GetResString(1267)
                    + u' ' + core::GetResString(1268) + u' ' + core::GetResString(1269),
                platformwidgets::vbYesNoCancel | platformwidgets::vbQuestion,
                pages::PageSkeleton::MessageTitle());
        if (answer == platformwidgets::vbCancel) {
            event->ignore();
            return;
        }
        // m_changed is still set after cmdOK_Click only if the write failed, so the window stays
        // open with the measurements.
        if (answer == platformwidgets::vbYes) {
            cmdOK_Click();
            if (m_changed) {
                event->ignore(); // the write failed and was reported
                return;
            }
        }
    }
    QDialog::closeEvent(event);
}

void fWendeAssi::keyPressEvent(QKeyEvent *event)
{
    // Esc is the close button's key, with its question. While a step runs the button is off:
    // Esc then only ends a position reading.
    if (event->key() == Qt::Key_Escape)
        cmdAbort->click();
    else
        QDialog::keyPressEvent(event);
}

} // namespace actuator
