/*
 * Shows one controller's transition matrix in its own top-level window, with the live input states
 * above the grid and the current state and timer in a frame. Load creates the single window and
 * runs Form_Load once. ShowMatrix then binds a LonMark object, rebuilds the model only for a new
 * matrix key, asks the device for inputs and state through two service requests, and marks the
 * rows the caller picked. DrawInStates recreates the live input boxes whenever the grid scrolls,
 * resizes or changes column widths, but only after an accepted inputs reply. A 5 s timer repeats
 * the read while the checkbox is on, and closing stops the timers and forgets the window.
 */
#include "controller/fControllerMatrixView.h"

#include "controller/AutomatonRequest.h"
#include "controller/TransitionMatrixModel.h"
#include "controllerfile/ControllerMatrix.h"
#include "core/BaseRes.h"
#include "core/CMouser.h"
#include "core/Guard.h"
#include "core/IMainWindow.h"
#include "datapoints/HexText.h"
#include "datapoints/ServiceExchange.h"
#include "lns/Lns.h"
#include "platform/Geometry.h"
#include "platformwidgets/Colors.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <utility>

namespace controller {

namespace {

// A guarded pointer: it turns null once the window is deleted, so Loaded and Load see a closed
// window as absent.
QPointer<fControllerMatrixView> gMatrixView;

constexpr int kTextSelectedState = 1395;
constexpr int kTextTo = 1396;
constexpr int kNarrowColumn = 255; // twips: a column this narrow gets no live input box

using platform::PixelsToTwips;
using platform::TwipsToPixels;

// The picture of a live input state: 0 to 3, anything else a grey square.
QPixmap InStatePicture(int state)
{
    // 14 by 14 pixels on a transparent background. States 0 to 3 are circles going from white to
    // dark green, while the fallback square is drawn and returned early so it gets no circle.
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    switch (state) {
    case 0:
        p.setBrush(Qt::white);
        break;
    case 1:
        p.setBrush(QColor(170, 220, 170));
        break;
    case 2:
        p.setBrush(QColor(0, 170, 0));
        break;
    case 3:
        p.setBrush(QColor(0, 100, 0));
        break;
    default:
        p.setBrush(Qt::lightGray);
        p.drawRect(2, 2, 9, 9);
        return pixmap;
    }
    p.drawEllipse(1, 1, 11, 11);
    return pixmap;
}

void SetColours(QLabel *label, QColor back, QColor text)
{
    // The Window colour only shows on a label whose autoFillBackground is set; otherwise only the
    // text colour changes.
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, back);
    pal.setColor(QPalette::WindowText, text);
    label->setPalette(pal);
}

} // namespace

fControllerMatrixView *fControllerMatrixView::Loaded()
{
    return gMatrixView;
}

fControllerMatrixView *fControllerMatrixView::Load()
{
    // Form_Load runs only when the window is created; a later call returns the existing window
    // unchanged.
    if (!gMatrixView) {
        gMatrixView = new fControllerMatrixView;
        gMatrixView->Form_Load();
    }
    return gMatrixView;
}

fControllerMatrixView::fControllerMatrixView()
    : pages::PageSkeleton(QStringLiteral("fControllerMatrixView"), core::Window().Widget())
{
    // Qt::Window makes this a separate top-level window even though the main window is its parent.
    // WA_DeleteOnClose deletes it when it closes.
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    for (QWidget *w : { static_cast<QWidget *>(lblAll), static_cast<QWidget *>(btnRead),
             static_cast<QWidget *>(btnWrite), static_cast<QWidget *>(btnReset) })
        w->hide();
    SetPageSize(15600, 9000);

    fraStateAndTimer = new QFrame(this);
    fraStateAndTimer->setObjectName(QStringLiteral("fraStateAndTimer"));
    fraStateAndTimer->setFrameShape(QFrame::Box);
    Place(fraStateAndTimer, 120, 60, 7200, 960);
    chkAutoPoll = new QCheckBox(fraStateAndTimer);
    chkAutoPoll->setObjectName(QStringLiteral("chkAutoPoll"));
    chkAutoPoll->setProperty("tag", QStringLiteral("4"));
    Place(chkAutoPoll, 120, 540, 3600, 330);
    lblTransitState[0] = NewLabel(fraStateAndTimer, QStringLiteral("lblTransitState(0)"), 170);
    Place(lblTransitState[0], 120, 120, 1200, 330);
    lblTransitState2 = NewLabel(fraStateAndTimer, QStringLiteral("lblTransitState2"));
    Place(lblTransitState2, 1320, 120, 2400, 330);
    lblTransitState[1] = NewLabel(fraStateAndTimer, QStringLiteral("lblTransitState(1)"));
    Place(lblTransitState[1], 3840, 120, 1800, 330);
    lblTimer = NewLabel(fraStateAndTimer, QStringLiteral("lblTimer"));
    lblTimer->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Place(lblTimer, 5640, 120, 720, 330);
    lblAutoTimerUnit = NewLabel(fraStateAndTimer, QStringLiteral("lblAutoTimerUnit"));
    Place(lblAutoTimerUnit, 6420, 120, 700, 330);
    for (QLabel *l : { lblTransitState2, lblTimer })
        l->setFrameShape(QFrame::Panel);
    // The timer's box holds the invalid text in either language; the unit follows it.
    const int timerWidth = std::max(lblTimer->width(),
        lblTimer->fontMetrics().horizontalAdvance(core::gInvalidText()) + 2 * lblTimer->frameWidth()
            + 12);
    lblTimer->resize(timerWidth, lblTimer->height());
    // The unit starts 60 twips right of the widened timer box. It takes the rest of the frame less
    // 4 pixels, but at least 120 twips.
    lblAutoTimerUnit->move(lblTimer->geometry().right() + TwipsToPixels(60), lblAutoTimerUnit->y());
    lblAutoTimerUnit->resize(
        std::max(TwipsToPixels(120), fraStateAndTimer->width() - lblAutoTimerUnit->x() - 4),
        lblAutoTimerUnit->height());

    fraSelected = new QFrame(this);
    fraSelected->setObjectName(QStringLiteral("fraSelected"));
    fraSelected->setFrameShape(QFrame::Box);
    Place(fraSelected, 7440, 60, 7200, 960);
    for (int k = 0; k < 4; ++k)
        lblMatrix[k] = NewLabel(fraSelected, QStringLiteral("lblMatrix(%1)").arg(k));
    Place(lblMatrix[0], 120, 120, 3000, 330);
    Place(lblMatrix[1], 120, 540, 2800, 330);
    Place(lblMatrix[3], 3000, 540, 700, 330);
    Place(lblMatrix[2], 3720, 540, 2800, 330);
    lblMatrix[3]->setAlignment(Qt::AlignCenter);
    for (int k : { 1, 2 }) {
        lblMatrix[k]->setAutoFillBackground(true);
        lblMatrix[k]->setFrameShape(QFrame::Panel);
    }

    picStrip = new QWidget(this);
    picStrip->setObjectName(QStringLiteral("picInState"));
    // The strip is 480 twips high and ends at 1560 twips, where resizeEvent puts the grid's top,
    // so the live input boxes sit right above the columns.
    Place(picStrip, 0, 1080, 15600, 480);

    m_model = new TransitionMatrixModel(this);
    flgMatrix = new QTableView(this);
    flgMatrix->setObjectName(QStringLiteral("flgMatrix"));
    flgMatrix->setModel(m_model);
    flgMatrix->verticalHeader()->hide();
    flgMatrix->setSelectionMode(QAbstractItemView::SingleSelection);
    flgMatrix->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Per-pixel scrolling lets DrawInStates line boxes up with columns at any offset. Zero minimum
    // section sizes let unused input columns shrink to nothing.
    flgMatrix->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    flgMatrix->horizontalHeader()->setMinimumSectionSize(0);
    flgMatrix->verticalHeader()->setMinimumSectionSize(0);
    flgMatrix->verticalHeader()->setDefaultSectionSize(TwipsToPixels(255));
    // Scrolling moves the columns, so the boxes are rebuilt at their new positions. A column
    // resize goes through the width check in UpdateInStates_Timer.
    connect(flgMatrix->horizontalScrollBar(), &QScrollBar::valueChanged, this,
        [this] { DrawInStates(); });
    connect(flgMatrix->horizontalHeader(), &QHeaderView::sectionResized, this,
        [this] { UpdateInStates_Timer(); });

    tmrAutoPoll = new QTimer(this);
    tmrAutoPoll->setObjectName(QStringLiteral("tmrAutoPoll"));
    tmrAutoPoll->setInterval(5000);
    connect(tmrAutoPoll, &QTimer::timeout, this, [this] {
        // Fires every 5 s but reads only while the checkbox is ticked and enabled.
        if (chkAutoPoll->isChecked() && chkAutoPoll->isEnabled())
            cmdReadInState_Click();
    });
    tmrUpdateInStates = new QTimer(this);
    tmrUpdateInStates->setObjectName(QStringLiteral("tmrUpdateInStates"));
    // Every 300 ms, the boxes are redrawn if the total column width changed, and the timer unit
    // text is refreshed.
    tmrUpdateInStates->setInterval(300);
    connect(tmrUpdateInStates, &QTimer::timeout, this, [this] { UpdateInStates_Timer(); });
    connect(chkAutoPoll, &QCheckBox::toggled, this, [this](bool on) {
        // Opaque while polling, so the state's colours show.
        lblTransitState2->setAutoFillBackground(on);
        lblTimer->setAutoFillBackground(on);
        ShowStateColours();
    });
    setTabOrder(chkAutoPoll, flgMatrix);
}

void fControllerMatrixView::Form_Load()
{
    pages::PageSkeleton::Form_Load();
    setWindowTitle(core::GetResString(10));
    lblMatrix[0]->setText(core::GetResString(kTextSelectedState));
    lblMatrix[3]->setText(core::GetResString(kTextTo));
    // The request sequence restarts and the table is marked unbuilt, so the next ShowMatrix builds
    // it whatever the key.
    m_sequence = automaton::FirstSequence;
    m_tableBuilt = false;
    m_tableKey.clear();
    QHeaderView *header = flgMatrix->horizontalHeader();
    // State columns get 1500 twips and input columns 300, until BuildTable sets their real widths.
    header->resizeSection(0, TwipsToPixels(1500));
    for (int c = 1; c <= 24; ++c)
        header->resizeSection(c, TwipsToPixels(300));
    header->resizeSection(25, TwipsToPixels(1500));
    m_inStates.fill(0);
    // These stay hidden until ShowAutomateState shows an accepted state answer.
    for (QLabel *l : { lblTransitState2, lblTimer, lblAutoTimerUnit })
        l->hide();
    tmrAutoPoll->start();
    tmrUpdateInStates->start();
}

void fControllerMatrixView::DefineItems()
{
    // The controllers share the device's service NV pair; a request names its controller.
    m_controller = int(m_lmObj->Index()) - 7;
}

void fControllerMatrixView::ShowMatrix(const datapoints::LonMarkObjectPtr &lmObj,
    const QString &strMatrixKey, qint16 iFrom, qint16 iTo, qint16 iMode)
{
    // Auto-polling is switched off for each new call until the user ticks it again.
    chkAutoPoll->setChecked(false);
    m_lmObj = lmObj;
    DefineItems();
    setWindowTitle(controllerfile::ObjectTitle(lmObj) + QLatin1Char('\\') + core::GetResString(10)
        + QStringLiteral(" [")
        + datapoints::GetDelimitedField(
            datapoints::GetMatrixRecordData(strMatrixKey), 3, QStringLiteral("\\"))
        + QLatin1Char(']'));
    // The grid stays hidden while the table may be rebuilt and marked, and is shown again below.
    flgMatrix->hide();
    // Rebuilt only when nothing is built yet or the matrix key changed. The same key keeps the
    // model, its column widths and its hidden rows.
    if (!m_tableBuilt || m_tableKey != strMatrixKey) {
        core::CMouser mouser;
        mouser.SetBusy(this);
        BuildTable(strMatrixKey);
    }
    // The block may be another one of the same type: its live state is asked for at every call,
    // after the lock, which gives back what it found.
    cmdReadInState_Click();
    // Mode 1 shows both ends and the 'to' text; mode 2 shows only the From state. Any other mode
    // leaves these labels as they were and clears the row marks.
    if (iMode == 1 || iMode == 2) {
        ShowStateLabel(lblMatrix[1], iFrom);
        lblMatrix[2]->setVisible(iMode == 1);
        lblMatrix[3]->setVisible(iMode == 1);
        if (iMode == 1)
            ShowStateLabel(lblMatrix[2], iTo);
    }
    m_model->Mark(iFrom, iTo, iMode);
    flgMatrix->show();
    show();
    raise();
    activateWindow();
    // Drawn again after the grid is shown, now that its columns are visible.
    DrawInStates();
}

void fControllerMatrixView::BuildTable(const QString &strMatrixKey)
{
    std::array<bool, 24> used {};
    for (int i = 0; i < 24; ++i) {
        // An input field of "255" means the input is unused. It gets the no-name text here and a
        // column of width 0 below.
        const QString name = datapoints::GetMatrixField5(qint16(i), strMatrixKey);
        used[i] = name != QLatin1String("255");
        m_inputNames[i] = used[i] ? name : core::GetResString(11);
    }
    lblTransitState[1]->setText(m_inputNames[23]);
    TransitionMatrixModel::Texts texts;
    texts.Conditions
        = { core::gText12(), core::GetResString(9), core::GetResString(8), core::GetResString(15) };
    texts.FromTip = core::GetResString(5);
    texts.ToTip = core::GetResString(14);
    texts.NoName = core::GetResString(11);
    // The model keeps copies, so later changes to these tables only show after another build.
    m_model->Build(TransitionTable(), StateNames(), StateBackColours(), StateForeColours(),
        m_inputNames, texts);
    // A used input's column is at least as wide as its name in the header.
    QHeaderView *header = flgMatrix->horizontalHeader();
    for (int i = 0; i < 24; ++i)
        header->resizeSection(
            i + 1, used[i] ? std::max(TwipsToPixels(500), header->sectionSizeHint(i + 1)) : 0);
    // Rows with an empty end, either an empty-row marker or an unnamed state, are hidden in the
    // grid.
    for (int t = 0; t < kTransitionRows; ++t)
        flgMatrix->setRowHidden(t, m_model->IsHidden(t));
    m_tableKey = strMatrixKey;
    m_tableBuilt = true;
    ++m_builds;
}

// A state's name in its colours; a number outside 0 to 23 leaves the label as it was.
void fControllerMatrixView::ShowStateLabel(QLabel *label, qint16 state)
{
    if (state < 0 || state > 23)
        return;
    label->setText(StateNames()[state]);
    label->setToolTip(StateNames()[state]);
    SetColours(label, platformwidgets::VbColor(StateBackColours()[state]),
        platformwidgets::VbColor(StateForeColours()[state]));
}

bool fControllerMatrixView::IsRowMarked(int transition) const
{
    return m_model->IsMarked(transition);
}

void fControllerMatrixView::cmdReadInState_Click()
{
    // Each flag reset makes the following display step show nothing unless that very request was
    // accepted. A failed inputs read clears the boxes, and a failed state read hides the state
    // labels.
    m_replyAccepted = false;
    SendAutomateRequest(automaton::InputsCode);
    DrawInStates();
    m_replyAccepted = false;
    SendAutomateRequest(automaton::StateCode);
    ShowAutomateState();
}

// One request through the service NV pair's exchange: only the answer that echoes this request's
// sequence is taken; a missing one says so in the status line and shows nothing.
void fControllerMatrixView::SendAutomateRequest(int code)
{
    // Advanced before every request, so an answer to an older request fails the echo check.
    m_sequence = automaton::NextSequence(m_sequence);
    const QByteArray request
        = QByteArray::fromHex(automaton::RequestHex(m_sequence, m_controller, code).toLatin1());
    datapoints::ServiceReply reply;
    try {
        reply = datapoints::ExchangeServiceRequest(m_lmObj, request);
    } catch (const std::exception &e) {
        // Shown below as any exchange that went wrong.
        core::LogFailure("automaton request", e);
        reply.status = datapoints::ServiceReply::CommError;
        reply.text = core::FailureText(e);
    }
    if (!reply.ok()) {
        DisplayStatusText(reply.text);
        ShowStatusError(true);
        // Remembered so the next successful exchange can clear exactly this status text.
        m_unanswered = reply.text;
        return;
    }
    // The device answers again: what the status line says of it is over (a newer text stays).
    if (const QString said = std::exchange(m_unanswered, {});
        !said.isEmpty() && core::Window().StatusBarText(1) == said) {
        DisplayStatusText(QString());
        ShowStatusError(false);
    }
    const QString hex = QString::fromLatin1(reply.bytes.toHex().toUpper());
    if (!automaton::EchoesSequence(hex, m_sequence))
        return;
    if (code == automaton::InputsCode) {
        const auto inputs = automaton::DecodeInputsAnswer(hex);
        if (!inputs)
            return;
        // Only a decoded inputs answer replaces m_inStates. Otherwise the previous states stay and
        // m_replyAccepted stays false.
        std::copy(inputs->cbegin(), inputs->cend(), m_inStates.begin());
    } else if (code == automaton::StateCode) {
        if (!automaton::DecodeStateAnswer(hex))
            return;
        // Kept as hex, because ShowAutomateState decodes it again.
        m_stateAnswer = hex;
    }
    // Set only after the answer echoed this request's sequence and decoded.
    m_replyAccepted = true;
}

QList<QLabel *> fControllerMatrixView::InStateLabels() const
{
    QList<QLabel *> shown;
    // Only shown text labels count; the picture labels are told apart by their object name.
    for (QLabel *l : m_inStateBoxes)
        if (!l->objectName().startsWith(QLatin1String("picInState")) && l->isVisibleTo(this))
            shown << l;
    return shown;
}

int fControllerMatrixView::InStateInput(const QLabel *label) const
{
    return label->property("input").toInt();
}

void fControllerMatrixView::DrawInStates()
{
    // Every call deletes all boxes and starts over, so no stale box survives a scroll or a failed
    // read.
    qDeleteAll(m_inStateBoxes);
    m_inStateBoxes.clear();
    if (!m_replyAccepted)
        return;
    // The left edge of the grid's viewport in this window's coordinates. It is also valid for
    // picStrip, since the strip starts at x 0.
    const int viewLeft = flgMatrix->x() + flgMatrix->viewport()->x();
    int k = 0;
    for (int i = 0; i < 24; ++i) {
        const int w = flgMatrix->columnWidth(i + 1);
        // Columns of 255 twips or less get no box, including unused inputs of width 0.
        if (PixelsToTwips(w) <= kNarrowColumn || flgMatrix->isColumnHidden(i + 1))
            continue;
        const int x = viewLeft + flgMatrix->columnViewportPosition(i + 1);
        if (x < viewLeft || x + w > viewLeft + flgMatrix->viewport()->width())
            continue; // scrolled out of the grid
        // Example: state 2 gives a green circle over resource text 9. State 5 gives a grey square
        // over no text, since any state above 3 is drawn as 6.
        const int s = m_inStates[i];
        auto *pic = NewLabel(picStrip, QStringLiteral("picInState(%1)").arg(k));
        pic->setPixmap(InStatePicture(s <= 3 ? s : 6));
        pic->setAlignment(Qt::AlignCenter);
        // The picture fills the strip's upper half and the text label its lower half, both exactly
        // as wide as the column.
        pic->setGeometry(x, 0, w, picStrip->height() / 2);
        auto *text = NewLabel(picStrip, QStringLiteral("lblInState(%1)").arg(k));
        text->setText(s <= 1 ? core::GetResString(8) : s <= 3 ? core::GetResString(9) : QString());
        text->setAlignment(Qt::AlignCenter);
        text->setFrameShape(QFrame::Box);
        QFont bold = text->font();
        bold.setBold(true);
        text->setFont(bold);
        text->setAutoFillBackground(true);
        SetColours(text, QColor(0xC0, 0xC0, 0xC0), Qt::black);
        text->setGeometry(x, picStrip->height() / 2, w, picStrip->height() / 2);
        text->setProperty("input", i);
        text->setToolTip(m_inputNames[i]);
        pic->show();
        text->show();
        m_inStateBoxes << pic << text;
        // k counts only the boxes created, so the names stay consecutive when columns are skipped.
        ++k;
    }
}

void fControllerMatrixView::ShowAutomateState()
{
    // Hidden first, so a failed or undecodable state read leaves them hidden.
    for (QLabel *l : { lblTransitState2, lblTimer, lblAutoTimerUnit })
        l->hide();
    const auto answer = automaton::DecodeStateAnswer(m_stateAnswer);
    if (!m_replyAccepted || !answer)
        return;
    const int s = answer->State;
    const QString name = s >= 0 && s < 24 ? StateNames()[s] : QString();
    // An empty name, a name of "255" or a state outside 0 to 23 gets the unnamed caption in red on
    // white.
    if (!name.isEmpty() && name != QLatin1String("255")) {
        lblTransitState2->setText(name);
        SetColours(lblTransitState2, platformwidgets::VbColor(StateBackColours()[s]),
            platformwidgets::VbColor(StateForeColours()[s]));
    } else {
        lblTransitState2->setText(UnnamedStateCaption(s));
        SetColours(lblTransitState2, Qt::white, Qt::red);
    }
    // The text colour is kept for ShowStateColours, which the checkbox also calls.
    m_stateText = lblTransitState2->palette().color(QPalette::WindowText);
    ShowStateColours();
    lblTransitState2->setToolTip(lblTransitState2->text());
    lblTransitState2->show();
    // A timer value of 255 shows the invalid text that the box was widened for.
    lblTimer->setText(answer->Timer == 255 ? core::gInvalidText() : QString::number(answer->Timer));
    lblTimer->show();
    lblAutoTimerUnit->show();
}

void fControllerMatrixView::ShowStateColours()
{
    // Invalid until ShowAutomateState has shown a state once.
    if (!m_stateText.isValid())
        return;
    // Without its own background the state lies on the frame (white on near-white).
    platformwidgets::ShowReadableText(lblTransitState2, m_stateText, fraStateAndTimer);
}

int fControllerMatrixView::TotalColumnWidth() const
{
    int total = 0;
    for (int c = 0; c < TransitionMatrixModel::Columns; ++c)
        total += flgMatrix->columnWidth(c);
    return total;
}

void fControllerMatrixView::UpdateInStates_Timer()
{
    // Compared with the last total, so the boxes are rebuilt only after a column width changed.
    const int total = TotalColumnWidth();
    if (total != m_lastTotalWidth) {
        DrawInStates();
        m_lastTotalWidth = total;
    }
    // Units 0 and 1 have their own texts; any other value is shown as its number.
    lblAutoTimerUnit->setText(shell::ControllerTimerUnit() == 0 ? core::GetResString(16)
            : shell::ControllerTimerUnit() == 1                 ? core::GetResString(17)
                                                : QString::number(shell::ControllerTimerUnit()));
}

void fControllerMatrixView::resizeEvent(QResizeEvent *event)
{
    pages::PageSkeleton::resizeEvent(event);
    // The grid fills the window below 1560 twips, under the frames and the input strip.
    const int top = TwipsToPixels(1560);
    flgMatrix->setGeometry(0, top, width(), std::max(0, height() - top));
    picStrip->resize(width(), picStrip->height());
    DrawInStates();
}

// A window of its own: Escape closes it, as its title bar does.
void fControllerMatrixView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    else
        pages::PageSkeleton::keyPressEvent(event);
}

void fControllerMatrixView::closeEvent(QCloseEvent *event)
{
    // Stopped first so that no tick reaches the window while it is being closed and deleted.
    tmrAutoPoll->stop();
    tmrUpdateInStates->stop();
    core::gMatrixViewOpen() = false;
    gMatrixView = nullptr; // going: the next opening loads a new window
    m_tableBuilt = false;
    m_tableKey.clear();
    pages::PageSkeleton::closeEvent(event);
}

} // namespace controller
