/*
 * Runs the tree window: it lays out the object tree, a draggable bar and a ticked destination list
 * in twips, rebuilds the tree from BuildTreeNodes, and turns Qt mouse and key events into the
 * handlers that other code also calls. A rebuild keeps items by key in m_nodes, stamps each with
 * the build number, then removes unstamped ones; a simulated press near the top then selects a
 * node. Selection flows from trvObjects_MouseDown to ItemSelected, which derives the LonMark
 * object, refills the destination list and opens pages. The selected key and object live in the
 * current session, and the window itself in gTreeWindow.
 */
#include "tree/ftree.h"

#include "core/BaseRes.h"
#include "core/CMouser.h"
#include "core/Guard.h"
#include "core/IMainWindow.h"
#include "core/PlugInState.h"
#include "core/Session.h"
#include "datapoints/DeviceLayout.h"
#include "datapoints/INvForm.h"
#include "lns/Lns.h"
#include "platform/Geometry.h"
#include "platform/Settings.h"
#include "platform/Timing.h"
#include "platformwidgets/Colors.h"
#include "shell/Features.h"
#include "shell/OpenedObjects.h"
#include "tree/DestinationList.h"
#include "tree/InfoWindow.h"
#include "tree/NodeKeys.h"
#include "tree/TreeBuilder.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopedValueRollback>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <cmath>

namespace tree {

namespace {

// Selection is kept as a session part, so each session has its own node key and object.
struct SelectionState : core::SessionPart
{
    QString node;
    std::shared_ptr<lns::LonMarkObject> lonMarkObject;
};

// Looks the part up in the session that is current at the call, so the references gSelectedNode
// and gSelectedLonMarkObject return belong to that session.
SelectionState &Selection()
{
    return core::CurrentSession().part<SelectionState>();
}

} // namespace

QString &gSelectedNode()
{
    return Selection().node;
}

std::shared_ptr<lns::LonMarkObject> &gSelectedLonMarkObject()
{
    return Selection().lonMarkObject;
}

namespace {

const QString kSection = QStringLiteral("Optionen");
// Guarded pointer: it turns null once the window is deleted, which the WA_DeleteOnClose set in
// TreeWindow brings about on close.
QPointer<ftree> gTreeWindow;

// A node of the object tree: its key and pictures are members the roles read, not role entries
// each node would allocate; a rebuild makes a hundred thousand of them.
class TreeNode : public QTreeWidgetItem
{
public:
    // Stamps the node with the build that made it; RemoveStaleNodes later deletes any node whose
    // stamp differs from the latest build.
    TreeNode(const TreeNodeEntry &node, quint32 build)
        : QTreeWidgetItem(UserType)
        , m_key(node.key)
        , m_pict(node.pict)
        , m_selPict(node.selPict)
        , m_build(build)
    {
        setText(0, node.text);
    }

    // Takes a node of a later build into this item, which keeps its place.
    void Renew(const TreeNodeEntry &node, quint32 build)
    {
        // Resetting the count lets this build hand out children from position 0 again, so they are
        // placed in the order the build gives them.
        m_build = build;
        m_childrenHandedOut = 0;
        // Setting only what differs keeps an unchanged node from signalling the view, and on a
        // rebuild that changes little that is most nodes.
        if (text(0) != node.text)
            setText(0, node.text);
        if (m_pict != node.pict || m_selPict != node.selPict) {
            m_pict = node.pict;
            m_selPict = node.selPict;
            emitDataChanged();
        }
    }
    quint32 Build() const { return m_build; }
    // The place of the next child the build hands out under this node.
    int NextChildPosition() { return m_childrenHandedOut++; }

    // Column 0 answers Qt::UserRole with the key that NodeKey reads, UserRole + 1 with pict and
    // UserRole + 2 with selPict; other columns and roles go to the base item, which holds the text
    // and the drop highlight.
    QVariant data(int column, int role) const override
    {
        if (column == 0) {
            switch (role) {
            case Qt::UserRole:
                return m_key;
            case Qt::UserRole + 1:
                return m_pict;
            case Qt::UserRole + 2:
                return m_selPict;
            }
        }
        return QTreeWidgetItem::data(column, role);
    }

    void setData(int column, int role, const QVariant &value) override
    {
        // Writes to the three user roles land in the members and tell the view through
        // emitDataChanged; everything else is stored by the base item.
        if (column != 0 || role < Qt::UserRole || role > Qt::UserRole + 2)
            return QTreeWidgetItem::setData(column, role, value);
        if (role == Qt::UserRole)
            m_key = value.toString();
        else if (role == Qt::UserRole + 1)
            m_pict = qint16(value.toInt());
        else
            m_selPict = value.toInt();
        emitDataChanged();
    }

private:
    QString m_key;
    qint16 m_pict;
    qint32 m_selPict;
    quint32 m_build; // the build that handed this node out last
    // Children handed out under this node in the current build; NextChildPosition turns the count
    // into the insert position.
    int m_childrenHandedOut = 0;
};

// Removes every item of the tree that the build `build` did not hand out, with its subtree.
void RemoveStaleNodes(QTreeWidget *tree, quint32 build)
{
    // Every item in trvObjects is created by UpdateTree as a TreeNode, which this cast relies on.
    const auto stale = [build](QTreeWidgetItem *item) {
        return static_cast<TreeNode *>(item)->Build() != build;
    };
    QList<QTreeWidgetItem *> pending;
    // Walks backwards so that taking item i leaves the indices still to visit unchanged; deleting
    // a stale item drops its subtree too, so only kept items are searched further.
    for (int i = tree->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem *item = tree->topLevelItem(i);
        if (stale(item))
            delete tree->takeTopLevelItem(i);
        else
            pending.append(item);
    }
    // Depth first through a worklist rather than recursion, so each kept item's children are
    // checked the same way.
    while (!pending.isEmpty()) {
        QTreeWidgetItem *parent = pending.takeLast();
        for (int i = parent->childCount() - 1; i >= 0; --i) {
            QTreeWidgetItem *item = parent->child(i);
            if (stale(item))
                delete parent->takeChild(i);
            else
                pending.append(item);
        }
    }
}

int Px(int twips)
{
    return platform::TwipsToPixels(twips);
}

// Pixels back to twips, rounded to the nearest whole twip: at 15 twips per pixel, 10.4 px gives
// 156.
int Twips(double px)
{
    return int(std::nearbyint(px * platform::TwipsPerPixel));
}

// Sets gSelectedLonMarkObject() from a node key; a prefix that names no object keeps it.
void DeriveSelectedObject(const QString &key, bool nodeClick)
{
    // In object mode the key's index names the opened object directly; in device mode it picks the
    // device, and the prefix and number pick one of its LonMark objects.
    const qint16 d = GetNodeKeyIndex(key);
    if (!IsDeviceMode()) {
        gSelectedLonMarkObject() = OpenedObject(d);
        return;
    }
    const QString prefix = key.left(3);
    const qint16 m = GetNodeKeyNumber(key);
    // p is an item number in the device's object list: a Dev or Nod key takes 1, a BCo key with
    // number 2 takes 10, and a Met key takes 14 on a node click and its number plus 14 otherwise.
    qint32 p = 0;
    if (prefix == QLatin1String("Dev") || prefix == QLatin1String("Nod"))
        p = 1;
    else if (prefix == QLatin1String("BSe"))
        p = m + 2;
    else if (prefix == QLatin1String("BCo"))
        p = m + 8;
    else if (prefix == QLatin1String("BAc"))
        p = m + 15;
    else if (prefix == QLatin1String("Met"))
        p = nodeClick ? 14 : m + 14;
    // Any other prefix leaves p at 0, and the previously selected object stays.
    if (p)
        gSelectedLonMarkObject() = OpenedDevice(d)->Interface()->lonmarkObjects()->Item(p);
}

} // namespace

ftree::ftree(QWidget *parent)
    : QWidget(parent)
    , trvObjects(new QTreeWidget(this))
    , lblSeparator(new QLabel(this))
    , lstDest(new QTreeWidget(this))
    , cmdSelectAll(new QPushButton(this))
    , cmdDeselectAll(new QPushButton(this))
    , Line1(new QFrame(this))
{
    setObjectName(QStringLiteral("ftree"));
    trvObjects->setObjectName(QStringLiteral("trvObjects"));
    lblSeparator->setObjectName(QStringLiteral("lblSeparator"));
    lstDest->setObjectName(QStringLiteral("lstDest"));
    cmdSelectAll->setObjectName(QStringLiteral("cmdSelectAll"));
    cmdDeselectAll->setObjectName(QStringLiteral("cmdDeselectAll"));
    Line1->setObjectName(QStringLiteral("Line1"));
    cmdSelectAll->setProperty("tag", QStringLiteral("1201"));
    cmdDeselectAll->setProperty("tag", QStringLiteral("1202"));

    trvObjects->setHeaderHidden(true);
    trvObjects->setColumnCount(1);
    lstDest->setRootIsDecorated(false);
    lstDest->setColumnCount(1);
    lstDest->header()->setStretchLastSection(false);
    lblSeparator->setAutoFillBackground(true);
    lblSeparator->setStyleSheet(QStringLiteral("background: grey"));
    // The bar is a plain label dragged through eventFilter, which only sees its moves while a
    // button is held, since mouse tracking is not turned on.
    lblSeparator->setCursor(Qt::SizeVerCursor);
    Line1->setFrameShape(QFrame::VLine);

    SetTwipsGeometry(trvObjects, { 120, 120, 4335, 3825 });
    SetTwipsGeometry(lblSeparator, { 120, 3990, 4335, 75 });
    SetTwipsGeometry(lstDest, { 120, 4080, 4335, 2280 });
    SetTwipsGeometry(cmdSelectAll, { 480, 6480, 1800, 375 });
    SetTwipsGeometry(cmdDeselectAll, { 2430, 6480, 1800, 375 });
    SetTwipsGeometry(Line1, { 4673, 0, 15, 7050 }); // the window's height: it ends with it
    // The starting size comes from sizeHint, the twips layout's full extent in pixels.
    resize(sizeHint());

    // Presses land on the viewport and keys on the tree itself, so both are filtered, along with
    // the bar.
    trvObjects->viewport()->installEventFilter(this);
    trvObjects->installEventFilter(this);
    lblSeparator->installEventFilter(this);
    connect(cmdSelectAll, &QPushButton::clicked, this, &ftree::cmdSelectAll_Click);
    connect(cmdDeselectAll, &QPushButton::clicked, this, &ftree::cmdDeselectAll_Click);

    // Runs last, as it moves the bar and list that the geometry calls above placed.
    Form_Load();
}

ftree::~ftree() = default;

QSize ftree::sizeHint() const
{
    return QSize(Px(4695), Px(7050));
}

void ftree::Form_Load()
{
    core::LocaliseForm(this);
    trvObjects->setToolTip(core::GetResString(1236));
    lstDest->setHeaderLabels({ core::GetResString(904) });
    lstDest->setToolTip(core::GetResString(1235));
    lblSeparator->setToolTip(core::GetResString(1237));
    // Moves the bar to the given list height; a value outside Form_DragDrop's range keeps the
    // default layout.
    Form_DragDrop(1, core::gDestWindowHeight());
    // A col of -1 is raised to 1, so only the first column's width is restored here; the device
    // column's width comes when a refill first shows it.
    qint16 col = -1;
    try {
        RestoreColumnWidths(col);
    } catch (const std::exception &e) {
        core::LogFailure("tree column widths", e);
    }
}

void ftree::SetTwipsGeometry(QWidget *control, const QRect &twips)
{
    // m_twips keeps the twips rectangle each control was last given; the splitter and
    // TwipsGeometry read it back instead of converting pixels.
    m_twips.insert(control, twips);
    control->setGeometry(Px(twips.x()), Px(twips.y()), Px(twips.width()), Px(twips.height()));
}

void ftree::showEvent(QShowEvent *event)
{
    // The selected node stays highlighted while the focus is elsewhere.
    QPalette palette = trvObjects->palette();
    palette.setBrush(QPalette::Inactive, QPalette::Highlight,
        palette.brush(QPalette::Active, QPalette::Highlight));
    palette.setBrush(QPalette::Inactive, QPalette::HighlightedText,
        palette.brush(QPalette::Active, QPalette::HighlightedText));
    trvObjects->setPalette(palette);
    QWidget::showEvent(event);
}

void ftree::closeEvent(QCloseEvent *event)
{
    // Closed on its own, only a host command could bring it back: it goes with the main window,
    // which is busy while it unloads its windows.
    if (core::Window().Widget() && !core::Window().IsBusy()) {
        // Ignoring the event keeps the window open; the main window's own close gets through while
        // it is busy, and only then are the widths saved.
        event->ignore();
        return;
    }
    SaveColumnWidths();
    QWidget::closeEvent(event);
}

// ---- tree building ----

QString ftree::NodeKey(const QTreeWidgetItem *item)
{
    // A null item gives an empty key, which callers treat as no selection.
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

QTreeWidgetItem *ftree::Node(const QString &key) const
{
    // Null for a key that the last build did not hand out.
    return m_nodes.value(key);
}

void ftree::UpdateTree()
{
    core::CMouser mouser;
    mouser.SetBusy();
    core::IMainWindow &window = core::Window();
    // The bar counts queue positions, the same ones BuildTreeNodes reports through progress.
    window.SetProgressbarRange(0, qint16(LastQueuePosition() + 1));
    window.SetProgressbarValue(0);
    core::PassingStatus status;
    status.Show(core::GetResString(1230));

    // A rebuild mostly hands out the nodes the tree shows already: those items stay and take
    // the new texts, so only what changed is made or removed. New nodes grow apart from the
    // view and join it at once: a view told of every single node costs more than the nodes.
    SetDropHighlight(nullptr);
    // Each build gets a new number; items not stamped with it by the end are stale.
    const quint32 build = ++m_build;
    QHash<QString, QTreeWidgetItem *> previous;
    // previous holds the last build's items by key; each one this build reuses is taken out of it.
    previous.swap(m_nodes);
    m_nodes.reserve(previous.size());
    // An empty tree takes the fresh path: top nodes collect in topLevel and enter the view in one
    // call after the build.
    const bool fresh = previous.isEmpty();
    QList<QTreeWidgetItem *> topLevel;
    const bool complete = BuildTreeNodes(
        [&](const TreeNodeEntry &node) {
            auto *parent = static_cast<TreeNode *>(
                node.parentKey.isEmpty() ? nullptr : m_nodes.value(node.parentKey));
            // Where the node goes among its parent's children.
            const int position = parent ? parent->NextChildPosition() : int(topLevel.size());
            auto *item = static_cast<TreeNode *>(previous.take(node.key));
            // An item is reused only under the same parent and only once per build; otherwise a
            // new item is made, and an old one left elsewhere keeps its earlier stamp and goes
            // with the stale nodes.
            if (item && item->parent() == parent && item->Build() != build) {
                item->Renew(node, build);
                // A reused item that is not yet in its place is taken out and put back there,
                // keeping its subtree.
                if (parent && parent->child(position) != item)
                    parent->insertChild(position, parent->takeChild(parent->indexOfChild(item)));
                else if (!parent && trvObjects->topLevelItem(position) != item)
                    trvObjects->insertTopLevelItem(position,
                        trvObjects->takeTopLevelItem(trvObjects->indexOfTopLevelItem(item)));
            } else {
                item = new TreeNode(node, build);
                // On a fresh build a top node stays out of the view until addTopLevelItems, while
                // children go straight under parents that may not be in the view yet.
                if (parent)
                    parent->insertChild(position, item);
                else if (!fresh)
                    trvObjects->insertTopLevelItem(position, item);
            }
            if (!parent)
                topLevel.append(item);
            // m_nodes ends up holding only this build's items, so parent lookups and Node() find
            // current ones.
            m_nodes.insert(node.key, item);
        },
        [&window](qint16 i) { window.SetProgressbarValue(i); });
    // On a fresh build nothing was there to go stale.
    if (fresh)
        trvObjects->addTopLevelItems(topLevel);
    else
        RemoveStaleNodes(trvObjects, build);
    // As after a first build: every node closed, the view at its top.
    trvObjects->collapseAll();
    trvObjects->scrollToTop();
    // A failed build keeps the nodes handed out so far, selects nothing, and does not set the end
    // text.
    if (!complete)
        return;

    // A left press at 500, 100 twips aims at the top row of the view, which the collapse and
    // scroll above put in place; m_rebuilding tells the opened page, through Rebuilding(), that a
    // rebuild runs.
    qint16 button = 1, shift = 0;
    float x = 500, y = 100;
    {
        // The rollback restores the flag even if the handler throws.
        const QScopedValueRollback rebuilding(m_rebuilding, true);
        trvObjects_MouseDown(button, shift, x, y);
    }
    window.SetProgressbarValue(10000);
    // What the user's work or a page said meanwhile (a failed import, a write on the way out
    // that failed) stays; only the rebuild's own text gives way.
    status.End(core::GetResString(903));
    SetTreeViewBackColor(trvObjects, 16777215);
}

void ftree::SetTreeViewBackColor(QTreeWidget *tree, qint32 colour)
{
    QPalette palette = tree->palette();
    // VbColor turns the integer colour into the QColor painted behind the items.
    palette.setColor(QPalette::Base, platformwidgets::VbColor(colour));
    tree->setPalette(palette);
}

// ---- selection ----

void ftree::ItemSelected()
{
    core::IMainWindow &window = core::Window();
    try {
        // Import is disabled first and enabled again only once an object is derived, so an empty
        // key or an exception leaves it off.
        window.SetImportConfigEnabled(false);
        if (gSelectedNode().isEmpty())
            return;
        const QString key = gSelectedNode();
        DeriveSelectedObject(key, false);
        RefillDestinationList();
        window.InitForms();

        bool bWrite = false;
        bool bRead = false;
        // The row part is the key without its last five characters; it is compared with each
        // feature key without its last two (or with none of it when the key is shorter), and the
        // first match sets the rights.
        const QString row = key.chopped(5);
        for (const shell::CFeaturePtr &feature : *shell::CurrentFeatures()) {
            if (feature->Key().chopped(qMin<qsizetype>(2, feature->Key().size())) == row) {
                // Write needs read-and-write permission; read takes either permission; with no
                // matching feature both stay false.
                bWrite = feature->Berechtigung() == shell::READ_AND_WRITE_PERMISSION;
                bRead = feature->Berechtigung() == shell::READ_AND_WRITE_PERMISSION
                    || feature->Berechtigung() == shell::READ_ONLY_PERMISSION;
                break;
            }
        }
        window.ShowPropertyChild(bWrite, bRead);
        window.SetImportConfigEnabled(gSelectedLonMarkObject() != nullptr);
    } catch (const std::exception &e) {
        core::LogFailure("tree node selection", e);
    }
}

bool ftree::trvObjects_MouseDown(qint16 &Button, qint16 &, float &x, float &y)
{
    // While KeyUp forwards a key to the main window, presses are ignored but reported as handled.
    if (m_busy)
        return true;
    try {
        // A page that refuses to be left ends the press with false before anything changes.
        if (!core::Window().QueryUnloadForms())
            return false;
        // x and y are twips; a miss is tried again 500 twips further right, so a press left of a
        // node's text still finds its row.
        QTreeWidgetItem *item = trvObjects->itemAt(Px(int(x)), Px(int(y)));
        if (!item)
            item = trvObjects->itemAt(Px(int(x) + 500), Px(int(y)));
        if (!item)
            return true;
        gSelectedNode() = NodeKey(item);
        trvObjects->setCurrentItem(item);
        ItemSelected();
        if (Button == 2) {
            // Pending events run before the context menu opens.
            platform::DoEvents();
            ApplyContextMenuRule();
        }
    } catch (const std::exception &e) {
        core::LogFailure("tree click", e);
    }
    return true;
}

void ftree::ApplyContextMenuRule()
{
    // The edit menu opens for keys that start with Dev00, or else when any visible page that is an
    // INvForm reports displayed items.
    bool show = gSelectedNode().left(5) == QLatin1String("Dev00");
    if (!show) {
        for (QWidget *w : core::Window().VisiblePages()) {
            if (auto *page = dynamic_cast<datapoints::INvForm *>(w);
                page && page->GetDisplayedCpItems()) {
                show = true;
                break;
            }
        }
    }
    if (show)
        core::Window().PopupEditMenu(QCursor::pos());
}

void ftree::trvObjects_KeyDown(qint16 KeyCode, qint16 Shift)
{
    // Only the menu key, passed in as 93 by eventFilter, with no modifiers and with a node
    // selected, opens the menu.
    if (KeyCode != 93 || Shift != 0 || gSelectedNode().isEmpty())
        return;
    try {
        ApplyContextMenuRule();
    } catch (const std::exception &e) {
        core::LogFailure("tree context menu key", e);
    }
}

void ftree::trvObjects_KeyPress(qint16 KeyAscii)
{
    // Return or Enter (13) and Space (32) select the current node as a press would; other keys are
    // left to the tree.
    if (KeyAscii != 13 && KeyAscii != 32)
        return;
    try {
        if (!core::Window().QueryUnloadForms())
            return;
        QTreeWidgetItem *item = trvObjects->currentItem();
        // The key is set even when there is no current item, which empties the selection.
        gSelectedNode() = NodeKey(item);
        if (!item)
            return;
        trvObjects->setCurrentItem(item);
        ItemSelected();
        KeepKeysWithTheTree();
    } catch (const std::exception &e) {
        core::LogFailure("tree selection", e);
    }
}

void ftree::KeepKeysWithTheTree()
{
    // The page just opened takes the focus; the arrow keys are to go on moving through the tree.
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    // The sub-window is made active again only when the window is hosted in an MDI area.
    if (sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
    trvObjects->setFocus(Qt::OtherFocusReason);
}

void ftree::trvObjects_KeyUp(qint16 KeyCode, qint16 Shift)
{
    if (m_busy)
        return;
    // The flag blocks presses and nested key-ups while the main window handles the key.
    m_busy = true;
    core::Window().KeyUp(KeyCode, Shift);
    m_busy = false;
}

void ftree::trvObjects_NodeClick()
{
    // A node click passes nodeClick as true, which for a Met key picks object 14 whatever its
    // number.
    gSelectedNode() = NodeKey(trvObjects->currentItem());
    try {
        DeriveSelectedObject(gSelectedNode(), true);
    } catch (const std::exception &e) {
        core::LogFailure("tree node click", e);
    }
    // Runs even after a failure, so import follows whatever object is selected now.
    core::Window().SetImportConfigEnabled(gSelectedLonMarkObject() != nullptr);
}

void ftree::PinFrame()
{
    QWidget *frame = parentWidget();
    if (!frame)
        return;
    // Remembers the frame's geometry in its parent's coordinates, then watches the frame's moves
    // and resizes.
    m_pinned = frame->geometry();
    frame->installEventFilter(this);
}

bool ftree::eventFilter(QObject *watched, QEvent *event)
{
    // A moved or resized frame is put back; returning false lets the event go on to others.
    if (watched == parentWidget() && !m_pinned.isEmpty()
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        auto *frame = static_cast<QWidget *>(watched);
        // Setting only when the geometry differs means the restore's own Move and Resize events
        // change nothing.
        if (frame->geometry() != m_pinned)
            frame->setGeometry(m_pinned);
        return false;
    }
    if (watched == trvObjects->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        trvObjects->setFocus(Qt::MouseFocusReason);
        // A press on a branch's arrow only opens or closes the branch, as it selects nothing.
        if (QTreeWidgetItem *item = trvObjects->itemAt(mouse->position().toPoint()); item
            && item->childCount() > 0
            && mouse->position().x() < trvObjects->visualItemRect(item).left()) {
            item->setExpanded(!item->isExpanded());
            return true;
        }
        // Buttons become 1 for left, 2 for right and 4 for any other, and the position becomes
        // twips, as trvObjects_MouseDown expects.
        qint16 button = mouse->button() == Qt::LeftButton ? 1
            : mouse->button() == Qt::RightButton          ? 2
                                                          : 4;
        qint16 shift = 0;
        float x = float(Twips(mouse->position().x()));
        float y = float(Twips(mouse->position().y()));
        const QString before = gSelectedNode();
        trvObjects_MouseDown(button, shift, x, y);
        // The node click follows only when the press changed the selection to a node.
        if (!gSelectedNode().isEmpty() && gSelectedNode() != before)
            trvObjects_NodeClick();
        KeepKeysWithTheTree();
        // The tree's own highlight moves only through the handler, so a refusal keeps it.
        return true;
    }
    if (watched == trvObjects->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // A double click opens or closes the branch; selecting was done by the press.
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (QTreeWidgetItem *item = trvObjects->itemAt(mouse->position().toPoint()))
            item->setExpanded(!item->isExpanded());
        // Eaten so that the tree's own double-click handling does not toggle the branch a second
        // time.
        return true;
    }
    if (watched == trvObjects && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Modifier bits: 1 for Shift, 2 for Control, 4 for Alt.
        const qint16 shift = (key->modifiers() & Qt::ShiftModifier ? 1 : 0)
            | (key->modifiers() & Qt::ControlModifier ? 2 : 0)
            | (key->modifiers() & Qt::AltModifier ? 4 : 0);
        // Returning false below lets the tree still handle the key itself, so the arrow keys keep
        // moving through it.
        if (key->key() == Qt::Key_Menu)
            trvObjects_KeyDown(93, shift);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            trvObjects_KeyPress(13);
        else if (key->key() == Qt::Key_Space)
            trvObjects_KeyPress(32);
        return false;
    }
    if (watched == trvObjects && event->type() == QEvent::KeyRelease) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The Qt key code is cut to its low 16 bits to fit qint16, and Shift is passed as 0.
        trvObjects_KeyUp(qint16(key->key() & 0xffff), 0);
        return false;
    }
    if (watched == lblSeparator && event->type() == QEvent::MouseMove) {
        const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        // Dragging the bar over the tree clears the drop highlight; the move is eaten either way.
        if (trvObjects->viewport()->rect().contains(trvObjects->viewport()->mapFromGlobal(global)))
            trvObjects_DragOver();
        return true;
    }
    if (watched == lblSeparator && event->type() == QEvent::MouseButtonRelease) {
        const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        const QPoint inList = lstDest->mapFromGlobal(global);
        const QPoint inTree = trvObjects->viewport()->mapFromGlobal(global);
        // The release goes to the list, the tree's viewport or else the window, each with twips in
        // its own coordinates.
        if (lstDest->rect().contains(inList))
            lstDest_DragDrop(Twips(inList.x()), Twips(inList.y()));
        else if (trvObjects->viewport()->rect().contains(inTree))
            trvObjects_DragDrop(Twips(inTree.x()), Twips(inTree.y()));
        else {
            const QPoint inWindow = mapFromGlobal(global);
            Form_DragDrop(Twips(inWindow.x()), Twips(inWindow.y()));
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- splitter ----

void ftree::Form_DragDrop(int, int y)
{
    // y is the bar's new top in window twips; at 150 or less the tree, sized y - 150, would get no
    // height, and 5895 and above are refused too.
    if (y <= 150 || y >= 5895)
        return;
    platform::SaveSetting(kSection, QStringLiteral("DestWindowHeight"), QString::number(y));
    QRect bar = m_twips.value(lblSeparator);
    // Traced from the first layout with y 3000: delta is -990, the bar moves to 3000, the tree
    // becomes 2850 high, and the list starts at 3080 and grows to 3270; a negative height is
    // clamped to 0.
    const int delta = y - bar.y();
    bar.moveTop(y);
    SetTwipsGeometry(lblSeparator, bar);
    QRect tree = m_twips.value(trvObjects);
    tree.setHeight(y - 150);
    SetTwipsGeometry(trvObjects, tree);
    QRect list = m_twips.value(lstDest);
    const int height = list.height() - delta;
    list.moveTop(y + 80);
    list.setHeight(qMax(0, height));
    SetTwipsGeometry(lstDest, list);
}

void ftree::lstDest_DragDrop(int x, int y)
{
    const QRect list = m_twips.value(lstDest);
    // List twips plus the list's origin give window twips for Form_DragDrop.
    Form_DragDrop(x + list.x(), y + list.y());
}

void ftree::trvObjects_DragDrop(int x, int y)
{
    const QRect tree = m_twips.value(trvObjects);
    Form_DragDrop(x + tree.x(), y + tree.y());
    // The item under the drop point, converted back to viewport pixels, is highlighted; no item
    // clears the highlight.
    SetDropHighlight(trvObjects->itemAt(Px(x), Px(y)));
}

void ftree::trvObjects_DragOver()
{
    SetDropHighlight(nullptr);
}

void ftree::SetDropHighlight(QTreeWidgetItem *item)
{
    // The old highlight is found by key, so an item deleted by a rebuild is never touched.
    if (QTreeWidgetItem *old = m_nodes.value(m_dropHighlight))
        old->setData(0, Qt::BackgroundRole, QVariant());
    m_dropHighlight = NodeKey(item);
    if (item)
        item->setBackground(0, trvObjects->palette().brush(QPalette::Highlight));
}

// ---- column widths ----

void ftree::SaveColumnWidths()
{
    // Settings number columns from 1 and hold twips, matching RestoreColumnWidths.
    for (int c = 1; c <= lstDest->columnCount(); ++c)
        platform::SaveSetting(kSection, QStringLiteral("DestColWidth%1").arg(c),
            QString::number(Twips(lstDest->columnWidth(c - 1))));
}

void ftree::RestoreColumnWidths(qint16 &col)
{
    // A col below 1 is raised to 1; a column beyond the list's count is left alone.
    if (col < 1)
        col = 1;
    if (col > lstDest->columnCount())
        return;
    const int current = Twips(lstDest->columnWidth(col - 1));
    // Without a stored value the default is the current width in twips, so the column keeps about
    // its width.
    const QString stored = platform::GetSetting(
        kSection, QStringLiteral("DestColWidth%1").arg(col), QString::number(current));
    // A stored width that is no whole number of 0 to 32767 twips is not ours: keep the column.
    bool ok = false;
    const int width = stored.trimmed().toInt(&ok);
    if (!ok || width < 0 || width > 32767)
        return;
    lstDest->setColumnWidth(col - 1, Px(width));
}

// ---- destination list ----

void ftree::RefillDestinationList()
{
    // A refill without rebuild leaves the list as it is, ticks included.
    const DestRefill refill = RefillDestinations(gSelectedNode(), gSelectedLonMarkObject());
    if (!refill.rebuild)
        return;
    // The object column keeps its own width; the device column's is remembered for its return.
    if (lstDest->columnCount() > 1) {
        // The width is kept in pixels before the column goes, for when a later refill shows it
        // again.
        m_deviceColumnWidth = lstDest->columnWidth(1);
        lstDest->setColumnCount(1);
    }
    lstDest->clear();
    lstDest->headerItem()->setText(0, core::GetResString(904));
    for (const DestRow &row : refill.rows) {
        auto *item = new QTreeWidgetItem(lstDest);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setText(0, row.text);
        item->setCheckState(0, row.ticked ? Qt::Checked : Qt::Unchecked);
    }
    if (refill.columns == 2) {
        lstDest->setColumnCount(2);
        lstDest->headerItem()->setText(1, core::GetResString(905));
        // A width from an earlier showing wins; the stored setting is used only the first time.
        if (m_deviceColumnWidth > 0) {
            lstDest->setColumnWidth(1, m_deviceColumnWidth);
        } else {
            qint16 col = 2;
            RestoreColumnWidths(col);
        }
        // Device names are written by row index, which matches because the loop above added one
        // item per refill row in order.
        for (int i = 0; i < refill.rows.size(); ++i)
            if (!refill.rows[i].deviceName.isEmpty())
                lstDest->topLevelItem(i)->setText(1, refill.rows[i].deviceName);
    }
    // Rows that look alike cut short could not be told apart: a column is never narrower than
    // its names after a rebuild.
    for (int c = 0; c < lstDest->columnCount(); ++c) {
        // sizeHintForColumn is public only as declared in QAbstractItemView, so the call goes
        // through that type; the tree view's override still runs.
        const int needed = static_cast<const QAbstractItemView *>(lstDest)->sizeHintForColumn(c);
        if (lstDest->columnWidth(c) < needed)
            lstDest->setColumnWidth(c, needed);
    }
}

static QList<bool> Ticks(const QTreeWidget *list)
{
    // One entry per row, top to bottom, true when the row is ticked.
    QList<bool> ticks;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        ticks.append(list->topLevelItem(i)->checkState(0) == Qt::Checked);
    return ticks;
}

bool ftree::GetSelectedObjects(QList<std::shared_ptr<lns::LonMarkObject>> &objs)
{
    return SelectedObjects(Ticks(lstDest), objs);
}

bool ftree::GetSelectedDevices(QList<std::shared_ptr<lns::AppDevice>> &devs)
{
    return SelectedDevices(Ticks(lstDest), devs);
}

void ftree::SelectAll(bool bChecked)
{
    for (int i = 0; i < lstDest->topLevelItemCount(); ++i)
        lstDest->topLevelItem(i)->setCheckState(0, bChecked ? Qt::Checked : Qt::Unchecked);
}

void ftree::cmdSelectAll_Click()
{
    SelectAll(true);
}

void ftree::cmdDeselectAll_Click()
{
    SelectAll(false);
}

void ftree::KeepDestinationColumns(const QStringList &keep)
{
    // Walks from the last column so that removing one does not skip the next, and stops at one
    // column. Keeping B of columns A and B: B stays, then A's text, width and cells are replaced
    // by B's and the count drops to 1.
    for (int c = lstDest->columnCount() - 1; c >= 0 && lstDest->columnCount() > 1; --c) {
        if (keep.contains(lstDest->headerItem()->text(c)))
            continue;
        // Shift the later columns one to the left, then drop the last.
        for (int k = c; k < lstDest->columnCount() - 1; ++k) {
            lstDest->headerItem()->setText(k, lstDest->headerItem()->text(k + 1));
            lstDest->setColumnWidth(k, lstDest->columnWidth(k + 1));
            for (int i = 0; i < lstDest->topLevelItemCount(); ++i) {
                QTreeWidgetItem *item = lstDest->topLevelItem(i);
                item->setText(k, item->text(k + 1));
            }
        }
        lstDest->setColumnCount(lstDest->columnCount() - 1);
    }
}

// ---- the window in the shell ----

ftree *TreeWindow()
{
    // A tree window whose top-level window is not this main window is not reused.
    QWidget *window = core::Window().Load();
    // One left in a main window that is going away does not count.
    if (!gTreeWindow || gTreeWindow->window() != window) {
        auto *tree = new ftree;
        // A pane without title bar or border: always there, in its place, and whole in the room
        // the main window's fixed size leaves.
        QMdiSubWindow *sub
            = core::Window().MdiArea()->addSubWindow(tree, Qt::SubWindow | Qt::FramelessWindowHint);
        // Deleted with its sub-window on close, which nulls gTreeWindow for the next call.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->move(0, 0);
        gTreeWindow = tree;
        sub->show();
        // Pinned after being moved and shown, so the frame's final place is the one kept.
        tree->PinFrame();
    }
    return gTreeWindow;
}

ftree *LoadedTreeWindow()
{
    // Uses Widget() rather than Load() and creates nothing.
    if (!gTreeWindow || gTreeWindow->window() != core::Window().Widget())
        return nullptr;
    return gTreeWindow;
}

bool GetSelectedDevices(QList<std::shared_ptr<lns::AppDevice>> &devices)
{
    ftree *tree = LoadedTreeWindow();
    // False without a window, without reaching any list.
    return tree && tree->GetSelectedDevices(devices);
}

bool GetSelectedObjects(QList<std::shared_ptr<lns::LonMarkObject>> &objects)
{
    ftree *tree = LoadedTreeWindow();
    return tree && tree->GetSelectedObjects(objects);
}

void PressTree(float x, float y)
{
    // A left press with no modifiers; without a loaded window nothing happens.
    qint16 button = 1, shift = 0;
    if (ftree *tree = LoadedTreeWindow())
        tree->trvObjects_MouseDown(button, shift, x, y);
}

void InstallObjectTree()
{
    RegisterInfoWindowEntries();
}

} // namespace tree
