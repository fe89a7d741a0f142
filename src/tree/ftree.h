#pragma once

#include <QHash>
#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>

class QFrame;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace lns {
class AppDevice;
class LonMarkObject;
} // namespace lns

namespace tree {

// Key of the selected tree node; empty while none is selected.
QString &gSelectedNode();
// The LonMark object of the selected node; handed to every page.
std::shared_ptr<lns::LonMarkObject> &gSelectedLonMarkObject();

// The tree window: the object tree, the splitter bar, the destination list and its two buttons.
// Positions are kept in twips; the node key of a tree item is its Qt::UserRole data.
class ftree : public QWidget
{
    Q_OBJECT

public:
    explicit ftree(QWidget *parent = nullptr);
    // The window keeps the size it was laid out for when the MDI area takes it in.
    QSize sizeHint() const override;
    ~ftree() override;

    QTreeWidget *const trvObjects;
    QLabel *const lblSeparator;
    QTreeWidget *const lstDest;
    QPushButton *const cmdSelectAll;
    QPushButton *const cmdDeselectAll;
    QFrame *const Line1;

    // Tree building.
    void UpdateTree();
    // A rebuild runs: the page its selection opens leaves the status line to it.
    bool Rebuilding() const { return m_rebuilding; }
    QTreeWidgetItem *Node(const QString &key) const;
    static QString NodeKey(const QTreeWidgetItem *item);

    // Selection.
    void ItemSelected();
    // False when a page would not be left (its changes not sent): nothing else happened then.
    bool trvObjects_MouseDown(qint16 &Button, qint16 &Shift, float &x, float &y);
    void trvObjects_KeyDown(qint16 KeyCode, qint16 Shift);
    void trvObjects_KeyPress(qint16 KeyAscii);
    void trvObjects_KeyUp(qint16 KeyCode, qint16 Shift);
    void trvObjects_NodeClick();

    // Destination list.
    bool GetSelectedObjects(QList<std::shared_ptr<lns::LonMarkObject>> &objs);
    bool GetSelectedDevices(QList<std::shared_ptr<lns::AppDevice>> &devs);
    void cmdSelectAll_Click();
    void cmdDeselectAll_Click();
    void KeepDestinationColumns(const QStringList &keep);

    // Layout and settings.
    void SaveColumnWidths();
    void SetTreeViewBackColor(QTreeWidget *tree, qint32 colour);
    // Splitter drops; x and y in twips of the window, the list or the tree.
    void Form_DragDrop(int x, int y);
    void lstDest_DragDrop(int x, int y);
    void trvObjects_DragDrop(int x, int y);
    void trvObjects_DragOver();
    QString DropHighlightKey() const { return m_dropHighlight; }
    // Keeps the window's frame in the main window where it stands now: dragged or sized, it
    // goes back there, so its buttons stay in reach.
    void PinFrame();
    QRect TwipsGeometry(const QWidget *control) const { return m_twips.value(control); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Load();
    void SetTwipsGeometry(QWidget *control, const QRect &twips);
    void RestoreColumnWidths(qint16 &col);
    void RefillDestinationList();
    void ApplyContextMenuRule();
    void KeepKeysWithTheTree();
    void SelectAll(bool bChecked);
    void SetDropHighlight(QTreeWidgetItem *item);

    bool m_busy = false;
    bool m_rebuilding = false;
    int m_deviceColumnWidth = 0; // the device column's last width in pixels; 0 until first shown
    QHash<const QWidget *, QRect> m_twips;
    QHash<QString, QTreeWidgetItem *> m_nodes;
    quint32 m_build = 0; // the number of the last build, which marks the nodes it handed out
    QString m_dropHighlight;
    QRect m_pinned; // the frame's place in the main window; empty until pinned
};

// The tree window inside the main window, created and shown on first use.
ftree *TreeWindow();
// Null while no tree window exists.
ftree *LoadedTreeWindow();

// The ticked devices and objects of the loaded tree window's destination list; false (nothing)
// without a tree window.
bool GetSelectedDevices(QList<std::shared_ptr<lns::AppDevice>> &devices);
bool GetSelectedObjects(QList<std::shared_ptr<lns::LonMarkObject>> &objects);
// A left press on the loaded tree window at x, y (twips): selects the node there and opens its
// page.
void PressTree(float x, float y);

// Registers the info window's page entries with the dispatch.
void InstallObjectTree();

} // namespace tree
