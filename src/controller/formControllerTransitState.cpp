/*
 * Shows a controller type's automaton as a scrollable graph and opens the matrix view from it. A
 * read fills TransitionTable row by row through DisplayValue. When the last row arrives, the state
 * tables are built, LayoutTransitionGraph computes m_layout and the graph is redrawn; element 23
 * of item 2 sets the shared controller timer unit. TransitGraphView paints m_layout offset by the
 * scroll bars' values and turns clicks and keys into lblState_Click and imTransit_Click, both of
 * which go through OpenMatrix. The scroll ranges follow the graph area's size in twips and are
 * recomputed on each resize and after each new layout.
 */
#include "controller/formControllerTransitState.h"

#include "controller/fControllerMatrixView.h"
#include "core/BaseRes.h"
#include "core/CMouser.h"
#include "platform/Geometry.h"
#include "platformwidgets/Colors.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

namespace controller {

namespace {

QPointer<formControllerTransitState> gTransitState;

// Resource text for the status line that lists rows left out of the graph. btnRead_Click fills its
// %1 with the row numbers.
constexpr int kTextSkippedRows = 1398;

} // namespace

// The graph area: paints the page's layout scrolled to the scroll bars' columns and rows and
// turns clicks into the page's box and arrow clicks. Keyboard: Up and Down choose a box, Enter
// opens the matrix for its state, Space for the transition into it.
class TransitGraphView : public QFrame
{
public:
    // StrongFocus lets the arrow, Enter and Space keys reach keyPressEvent. autoFillBackground
    // makes the white palette the page sets fill the area.
    explicit TransitGraphView(formControllerTransitState *page)
        : QFrame(page)
        , m_page(page)
    {
        setObjectName(QStringLiteral("fraPaint"));
        setFrameShape(QFrame::Box);
        setFocusPolicy(Qt::StrongFocus);
        setAutoFillBackground(true);
    }
    int Chosen() const { return m_chosen; }
    void Reset() { m_chosen = 0; }

protected:
    // Clipping to contentsRect keeps the drawing off the frame border. The chosen box is
    // highlighted only while the view has focus, which is why focusInEvent and focusOutEvent
    // repaint.
    void paintEvent(QPaintEvent *event) override
    {
        QFrame::paintEvent(event);
        QPainter p(this);
        p.setClipRect(contentsRect());
        graphgeometry::Paint(p, m_page->Layout(), m_page->scrHor->value(), m_page->scrVert->value(),
            contentsRect().topLeft(), hasFocus() ? m_chosen : -1, palette().highlight().color());
    }
    // Arrows are tested before boxes, and from node 1 on, because imTransit_Click accepts only k >
    // 0. The first hit wins and also becomes the keyboard's chosen node.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        const auto &nodes = m_page->Layout().Nodes;
        for (int k = 1; k < nodes.size(); ++k)
            if (m_page->ArrowOnScreen(k).contains(event->position().toPoint())) {
                m_chosen = k;
                m_page->imTransit_Click(k);
                return;
            }
        for (int k = 0; k < nodes.size(); ++k)
            if (m_page->BoxOnScreen(k).contains(event->position().toPoint())) {
                m_chosen = k;
                m_page->lblState_Click(k);
                return;
            }
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        const int count = int(m_page->Layout().Nodes.size());
        switch (event->key()) {
        case Qt::Key_Down:
        case Qt::Key_Up:
            if (count > 0)
                m_chosen = (m_chosen + (event->key() == Qt::Key_Down ? 1 : count - 1)) % count;
            update();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // With no nodes, count is 0, so neither Enter nor Space opens anything.
            if (m_chosen < count)
                m_page->lblState_Click(m_chosen);
            return;
        case Qt::Key_Space:
            if (m_chosen > 0 && m_chosen < count)
                m_page->imTransit_Click(m_chosen);
            return;
        default:
            QFrame::keyPressEvent(event);
        }
    }
    void resizeEvent(QResizeEvent *event) override
    {
        // The page's room decides how much of the graph shows: the scroll bars follow it.
        QFrame::resizeEvent(event);
        m_page->UpdateScrollRanges();
    }
    void focusInEvent(QFocusEvent *event) override
    {
        QFrame::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QFrame::focusOutEvent(event);
        update();
    }

private:
    formControllerTransitState *m_page;
    int m_chosen = 0;
};

formControllerTransitState::formControllerTransitState()
    : pages::PageSkeleton(QStringLiteral("formControllerTransitState"))
{
    // The graph area gets a white background; the other widgets keep the page's palette.
    fraPaint = new TransitGraphView(this);
    QPalette white = fraPaint->palette();
    white.setColor(QPalette::Window, Qt::white);
    fraPaint->setPalette(white);
    scrVert = new QScrollBar(Qt::Vertical, this);
    scrVert->setObjectName(QStringLiteral("scrVert"));
    scrHor = new QScrollBar(Qt::Horizontal, this);
    scrHor->setObjectName(QStringLiteral("scrHor"));
    for (QScrollBar *bar : { scrVert, scrHor }) {
        // The bars start with nothing to scroll. Their values serve as the first column and row
        // that Paint draws, so one step moves one column or row. Value changes only repaint; the
        // ranges are left as they are.
        bar->setRange(0, 0);
        bar->setPageStep(1);
        connect(bar, &QScrollBar::valueChanged, this, [this] { DrawTransitionGraph(false); });
    }
    cmdMatrix = new QPushButton(this);
    cmdMatrix->setObjectName(QStringLiteral("cmdMatrix"));
    cmdMatrix->setProperty("tag", QStringLiteral("13"));
    connect(cmdMatrix, &QPushButton::clicked, this, [this] { cmdMatrix_Click(); });
    // The page only reads, so Write stays hidden here and again after the base Form_Load.
    btnWrite->hide();
    // The graph takes the room the page has, its scroll bars beside and below it; the matrix
    // button goes with Read and Reset.
    QGridLayout *body = Body();
    body->addWidget(fraPaint, 0, 0);
    body->addWidget(scrVert, 0, 1);
    body->addWidget(scrHor, 1, 0);
    body->setSpacing(0);
    // Room for a few boxes at the least, however small the page gets.
    fraPaint->setMinimumSize(
        20 * fontMetrics().averageCharWidth(), 8 * fontMetrics().lineSpacing());
    FillBody(true, true);
    ButtonRow()->insertWidget(3, cmdMatrix);
    // Tab order runs from the graph to cmdMatrix, Read and Reset, leaving out the hidden Write.
    setTabOrder(fraPaint, cmdMatrix);
    setTabOrder(cmdMatrix, btnRead);
    setTabOrder(btnRead, btnReset);
}

formControllerTransitState *formControllerTransitState::Load()
{
    return LoadPage(gTransitState);
}

void formControllerTransitState::Form_Load()
{
    pages::PageSkeleton::Form_Load();
    btnWrite->hide();
}

void formControllerTransitState::ShowForm(const datapoints::LonMarkObjectPtr &lmObj, bool bWrite,
    bool bRead, const QString &strMatrixKey, qint16 iUnused)
{
    m_matrixKey = strMatrixKey;
    m_unused = iUnused;
    // The key is kept for BuildStateTables and for the matrix view.
    OpenPage(lmObj, bWrite, bRead, 1327); // its header carries its text as tooltip
}

void formControllerTransitState::DefineItems()
{
    // Item "1" matches TransitConditionCp (8 bytes, 200 elements, type index 22) and item "2"
    // matches InputStateCp (19 bytes, 24 elements, type index 23), each with its fresh element.
    CpItems().Add(QStringLiteral("1"), 8, 200, 22, QString(), QStringLiteral("FF00000000000000"),
        datapoints::DisplayedCpItem::OwnerObject);
    CpItems().Add(QStringLiteral("2"), 19, 24, 23, QString(),
        QStringLiteral("FF000000000000000000000000000000000000"),
        datapoints::DisplayedCpItem::OwnerObject);
    CpItems().AttachNames(m_lmObj);
}

void formControllerTransitState::btnRead_Click()
{
    // Cleared before the read: if the read stops before the last row, m_layout is not replaced and
    // old skipped rows would otherwise be reported again.
    m_layout.SkippedRows.clear();
    pages::PageSkeleton::btnRead_Click();
    // Write stays disabled whatever the read set.
    SetWriteEnabled(false);
    // After the read's own status: rows that lead to no state are not drawn.
    QStringList rows;
    for (int row : std::as_const(m_layout.SkippedRows))
        rows << QString::number(row);
    if (!rows.isEmpty())
        DisplayStatusText(
            core::GetResString(
                kTextSkippedRows, { QStringLiteral("%1"), rows.join(QStringLiteral(", ")) }));
}

void formControllerTransitState::DisplayValue(
    const QString &strValue, qint16 iItem, qint16 iElement)
{
    if (iItem == 1 && iElement >= 0 && iElement < kTransitionRows) {
        TransitionTable()[iElement] = controllerfile::DecodeTransitionEntry(strValue);
        // The layout is built only after the last row arrives, so the graph always comes from a
        // full table. Node indexes change with it, so the view's chosen node goes back to 0.
        if (iElement == kTransitionRows - 1) {
            BuildStateTables(m_matrixKey);
            m_layout = LayoutTransitionGraph(
                TransitionTable(), StateNames(), StateBackColours(), StateForeColours());
            static_cast<TransitGraphView *>(fraPaint)->Reset();
            DrawTransitionGraph(true);
        }
    } else if (iItem == 2 && iElement == 23) {
        // Bits 1-0 of the last byte of the last input state: the automaton's timer unit.
        bool ok = false;
        // An element is 19 bytes, or 38 hex digits, so index 37 is the last byte's low digit. For
        // example, a final "B" is 11, and 11 & 3 = 3. A digit that does not parse leaves the unit
        // unchanged.
        const int digit = strValue.mid(37, 1).toInt(&ok, 16);
        if (ok)
            shell::ControllerTimerUnit() = qint16(digit & 3);
    }
    cmdMatrix->setEnabled(true);
}

void formControllerTransitState::UpdateScrollRanges()
{
    using graphgeometry::MaxColumn;
    using graphgeometry::MaxRow;
    const QRect area = fraPaint->contentsRect();
    // MaxColumn and MaxRow measure the graph area in twips, so its pixel size is converted first.
    const int width = platform::PixelsToTwips(area.width());
    const int height = platform::PixelsToTwips(area.height());
    // Blocking signals keeps the clamping done by setMaximum from emitting valueChanged while both
    // ranges are being set.
    const QSignalBlocker h(scrHor), v(scrVert);
    scrHor->setMaximum(MaxColumn(m_layout, width));
    scrVert->setMaximum(MaxRow(m_layout, height));
    // A bar whose maximum is 0 shows the whole graph in its direction and is disabled.
    scrHor->setEnabled(scrHor->maximum() > 0);
    scrVert->setEnabled(scrVert->maximum() > 0);
}

void formControllerTransitState::DrawTransitionGraph(bool bRedraw)
{
    using graphgeometry::MaxColumn;
    using graphgeometry::MaxRow;
    ShowPage(true);
    // Ranges are recomputed only for a new layout. Scrolling just schedules a repaint.
    if (bRedraw)
        UpdateScrollRanges();
    fraPaint->update();
}

QRect formControllerTransitState::BoxOnScreen(int k) const
{
    // Uses the same scroll offsets and origin as paintEvent, so click tests match what is drawn. k
    // must be a valid node index.
    return graphgeometry::BoxPixels(
        m_layout.Nodes[k], scrHor->value(), scrVert->value(), fraPaint->contentsRect().topLeft());
}

QRect formControllerTransitState::ArrowOnScreen(int k) const
{
    return graphgeometry::ArrowPixels(
        m_layout.Nodes[k], scrHor->value(), scrVert->value(), fraPaint->contentsRect().topLeft());
}

void formControllerTransitState::OpenMatrix(qint16 from, qint16 to, qint16 mode)
{
    // The global flag is raised before the matrix view is loaded and shown.
    core::gMatrixViewOpen() = true;
    fControllerMatrixView::Load()->ShowMatrix(m_lmObj, m_matrixKey, from, to, mode);
}

void formControllerTransitState::lblState_Click(int k)
{
    if (k >= 0 && k < m_layout.Nodes.size())
        OpenMatrix(m_layout.Nodes[k].State, m_layout.Nodes[k].State, 2);
}

void formControllerTransitState::imTransit_Click(int k)
{
    if (k > 0 && k < m_layout.Nodes.size())
        OpenMatrix(m_layout.Nodes[m_layout.Nodes[k].ParentIndex].State, m_layout.Nodes[k].State, 1);
}

void formControllerTransitState::cmdMatrix_Click()
{
    // TransitionRow::EmptyFrom is passed at both ends for the whole table.
    OpenMatrix(
        controllerfile::TransitionRow::EmptyFrom, controllerfile::TransitionRow::EmptyFrom, 2);
}

} // namespace controller
