#include "actuator/fWendeAssi.h"

#include "actuator/SmiRequests.h"
#include "actuator/TwipsPlace.h"
#include "core/BaseRes.h"
#include "core/CMouser.h"
#include "datapoints/DeviceLayout.h"
#include "lns/Lns.h"
#include "pages/PageSkeleton.h"
#include "platform/Dialogs.h"
#include "platform/Geometry.h"
#include "platform/InputState.h"
#include "platform/Timing.h"
#include "shell/OpenedObjects.h"
#include "tree/NodeKeys.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTreeWidget>

using actuator::TurnChannelRecord;
using actuator::TurnStep;

namespace {

QString Number(qint32 value)
{
    return value == -1 ? QString() : QString::number(value);
}

void SetTwipsSize(QWidget *w, int width, int height)
{
    w->setFixedSize(platform::TwipsToPixels(width), platform::TwipsToPixels(height));
}

} // namespace

void fWendeAssi::startTurnAssi(qint16 iChannel, const LonMarkObjectPtr &lmobj)
{
    fWendeAssi window(iChannel, lmobj);
    window.exec();
}

fWendeAssi::fWendeAssi(qint16 iChannel, const LonMarkObjectPtr &lmobj, QWidget *parent)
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
        cmdReadPCurrentPos[i] = new QPushButton(i == 0 ? static_cast<QWidget *>(this) : fraSelect);
        name(cmdReadPCurrentPos[i], QStringLiteral("cmdReadPCurrentPos(%1)").arg(i), "500");
        connect(cmdReadPCurrentPos[i], &QPushButton::clicked, this,
            &fWendeAssi::cmdReadPCurrentPos_Click);
    }
    for (int i = 0; i < 9; ++i) {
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
    lblNum[5]->setText(QStringLiteral("1."));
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
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);
    sldTurnStep->setRange(0, 4);
    sldTurnStep->setPageStep(1);
    sldTurnStep->setTickPosition(QSlider::TicksBelow);
    lstObjects->setRootIsDecorated(false);
    lstObjects->setSelectionMode(QAbstractItemView::SingleSelection);
    cmdOK->setEnabled(false);

    // Process frame, steps 2 to 5.
    PlaceInTwips(fraProcess, 360, 4200, 6180, 2940);
    for (int i = 1; i <= 4; ++i)
        PlaceInTwips(lblNum[i], 120, i == 1 ? 120 : i == 2 ? 840 : i == 3 ? 1320 : 2460, 300, 255);
    PlaceInTwips(lblAssi[0], 480, 120, 4560, 255);
    PlaceInTwips(lblAssi[6], 480, 390, 4560, 255);
    PlaceInTwips(cmdAssi[0], 5160, 120, 735, 495);
    PlaceInTwips(lblAssi[1], 480, 840, 4560, 255);
    PlaceInTwips(cmdAssi[1], 5160, 780, 735, 375);
    PlaceInTwips(lblAssi[2], 480, 1320, 3720, 255);
    PlaceInTwips(lblAssi[7], 480, 1590, 3720, 255);
    PlaceInTwips(sldTurnStep, 480, 1860, 3000, 375);
    PlaceInTwips(cmdAssi[3], 4320, 1380, 735, 495);
    PlaceInTwips(cmdAssi[2], 5160, 1380, 735, 495);
    PlaceInTwips(lblAssi[3], 480, 2460, 4560, 255);
    PlaceInTwips(cmdAssi[4], 5160, 2400, 735, 375);
    // Selection frame, all channels.
    PlaceInTwips(fraSelect, 360, 360, 6180, 3720);
    PlaceInTwips(lblNum[5], 120, 120, 300, 255);
    PlaceInTwips(lblAssi[5], 480, 120, 5400, 255);
    PlaceInTwips(lstObjects, 120, 480, 5940, 2640);
    PlaceInTwips(cmdSelectAll, 120, 3240, 1740, 375);
    PlaceInTwips(Command1, 1980, 3240, 1740, 375);
    PlaceInTwips(cmdReadPCurrentPos[1], 3840, 3240, 2220, 375);
    // The one channel's values, above and below the process frame.
    PlaceInTwips(lblNum[0], 360, 360, 300, 255);
    PlaceInTwips(lblAssi[4], 720, 360, 3600, 255);
    PlaceInTwips(lblCurrentValue, 4440, 360, 1200, 255);
    PlaceInTwips(lblAssi[8], 720, 3960, 3600, 255);
    PlaceInTwips(lblNewValue, 4440, 3960, 1200, 255);
    PlaceInTwips(cmdReadPCurrentPos[0], 720, 4380, 3000, 375);
    PlaceInTwips(lblMotorValue, 4440, 4440, 1200, 255);
    PlaceInTwips(cmdOK, 3720, 7320, 1335, 375);
    PlaceInTwips(cmdAbort, 5205, 7320, 1335, 375);

    connect(cmdSelectAll, &QPushButton::clicked, this, [this] { SelectAll(true); });
    connect(Command1, &QPushButton::clicked, this, [this] { SelectAll(false); });
    connect(cmdOK, &QPushButton::clicked, this, &fWendeAssi::cmdOK_Click);
    connect(cmdAbort, &QPushButton::clicked, this, &QDialog::close);
    connect(lstObjects, &QTreeWidget::itemChanged, this, [this] { TakeTicks(); });

    LocaliseForm(this);
    InitAssistantView();
    BuildObjectList(lmobj);
    FillObjectList();
}

void fWendeAssi::InitAssistantView()
{
    setWindowTitle(AllChannels() || !m_lmObj
            ? GetResString(454)
            : GetResString(454) + QStringLiteral(" [") + m_lmObj->Name() + u']');
    sldTurnStep->setToolTip(GetResString(504));
    const int texts[] = { 494, 496, 497, 499, 491, 493, 495, 498, 492 };
    for (int i = 0; i < 9; ++i)
        lblAssi[i]->setText(GetResString(texts[i]));
    const bool all = AllChannels();
    fraSelect->setVisible(all);
    for (QWidget *w : std::initializer_list<QWidget *> { lblNum[0], lblAssi[4], lblCurrentValue,
             lblAssi[8], lblNewValue, cmdReadPCurrentPos[0], lblMotorValue })
        w->setVisible(!all);
    if (all) {
        SetTwipsSize(this, 6900, 7920);
        lstObjects->setColumnCount(5);
        lstObjects->setHeaderLabels({ GetResString(905), GetResString(904), GetResString(501),
            GetResString(502), GetResString(503) });
        lstObjects->header()->setStretchLastSection(false);
        lstObjects->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    } else {
        PlaceInTwips(fraProcess, 360, 840, 6180, 2940);
        PlaceInTwips(cmdOK, 3720, 5400, 1335, 375);
        PlaceInTwips(cmdAbort, 5205, 5400, 1335, 375);
        SetTwipsSize(this, 6900, 6360);
    }
}

void fWendeAssi::BuildObjectList(const LonMarkObjectPtr &lmobj)
{
    m_records.clear();
    QList<LonMarkObjectPtr> channels;
    if (!AllChannels()) {
        channels << lmobj;
    } else {
        for (const auto &device : gOpenedDevices)
            for (int j = 0; j < 6; ++j)
                channels << device->Interface()->lonmarkObjects()->Item(
                    DeviceLayout::FirstActuator + 1 + j);
    }
    for (const LonMarkObjectPtr &channel : channels) {
        TurnChannelRecord record;
        record.Channel = channel;
        try {
            record = actuator::ReadTurnChannel(channel);
        } catch (const std::exception &) {
            // The channel keeps its starting values and cannot be driven.
        }
        m_records << record;
        platform::DoEvents();
    }
}

void fWendeAssi::FillObjectList()
{
    if (!AllChannels()) {
        if (m_records.isEmpty())
            return;
        lblCurrentValue->setText(Number(m_records[0].TurnPulses));
        lblNewValue->setText(Number(m_records[0].NewTurnPulses));
        lblMotorValue->setText(Number(m_records[0].Position));
        return;
    }
    m_filling = true;
    lstObjects->clear();
    for (const TurnChannelRecord &r : m_records) {
        auto *row = new QTreeWidgetItem(lstObjects);
        row->setText(0, r.Channel ? DeviceOfObject(r.Channel)->Name() : QString());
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
    for (int k = 0; k < lstObjects->topLevelItemCount() && k < m_records.size(); ++k)
        m_records[k].Selected = lstObjects->topLevelItem(k)->checkState(0) == Qt::Checked;
}

void fWendeAssi::SelectAll(bool value)
{
    for (TurnChannelRecord &r : m_records)
        r.Selected = value;
    FillObjectList();
}

void fWendeAssi::Act(const std::function<void(actuator::TurnPulseSteps &)> &action)
{
    if (m_stepping)
        return;
    m_stepping = true;
    const bool okWas = cmdOK->isEnabled();
    for (QPushButton *b : { cmdOK, cmdAbort })
        b->setEnabled(false);
    actuator::TurnLink link;
    link.exchange = actuator::ExchangeSmiRequest;
    link.aborted = actuator::EscapePressed;
    platform::GetAsyncKeyState(platform::VK_ESCAPE); // an earlier press does not count
    actuator::TurnPulseSteps steps(m_records, AllChannels(), link);
    action(steps);
    cmdAbort->setEnabled(true);
    cmdOK->setEnabled(okWas || m_changed);
    m_stepping = false;
    const QStringList notes = steps.TakeNotes();
    if (!notes.isEmpty())
        platform::MsgBox(notes.join(u'\n'), platform::vbExclamation);
}

void fWendeAssi::cmdAssi_Press(int index)
{
    Act([&](actuator::TurnPulseSteps &steps) {
        if (!steps.Run(TurnStep(index), sldTurnStep->value()))
            return;
        if (TurnStep(index) == TurnStep::ConfirmLowerEnd)
            FillObjectList();
        if (TurnStep(index) == TurnStep::ConfirmMinAngle) {
            FillObjectList();
            m_changed = true;
        }
    });
}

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
        CMouser mouser;
        mouser.SetBusy(this);
        failure = actuator::WriteTurnPulses(m_records, AllChannels());
    }
    if (!failure.isEmpty()) {
        // The measurements stay, so the user can write them again or is asked when closing.
        platform::MsgBox(failure, platform::vbExclamation);
        return;
    }
    cmdOK->setEnabled(false);
    m_changed = false;
}

bool fWendeAssi::eventFilter(QObject *watched, QEvent *event)
{
    const auto it = std::find(cmdAssi.begin(), cmdAssi.end(), watched);
    if (it == cmdAssi.end())
        return QDialog::eventFilter(watched, event);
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
        const auto *key = dynamic_cast<QKeyEvent *>(event);
        return !key || key->key() == Qt::Key_Space;
    }
    return false;
}

void fWendeAssi::closeEvent(QCloseEvent *event)
{
    if (m_stepping) {
        event->ignore();
        return;
    }
    if (m_changed) {
        const int answer = platform::MsgBox(GetResString(1206) + u' ' + GetResString(1267) + u' '
                + GetResString(1268) + u' ' + GetResString(1269),
            platform::vbYesNoCancel | platform::vbQuestion, PageSkeleton::MessageTitle());
        if (answer == platform::vbCancel) {
            event->ignore();
            return;
        }
        if (answer == platform::vbYes) {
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
    // Esc ends a position reading; it does not close the window.
    if (event->key() != Qt::Key_Escape)
        QDialog::keyPressEvent(event);
}
