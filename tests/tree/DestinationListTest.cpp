/*
 * Tests the tree window's destination list, which is filled when a node is selected. The tests
 * check the rows it shows, which rows it ticks, and what GetSelectedObjects and GetSelectedDevices
 * report for those ticks. They also cover the column widths and their stored settings, the
 * splitter between the tree and the list, and a page that refuses to close. Each case opens
 * devices through the TreeTest fixture, selects nodes by key with Press, and reads the list back
 * through RowTexts, TickedRows and Dest.
 */
#include "TreeFixture.h"
#include "platform/Settings.h"
#include "shell/PageDispatch.h"
#include "support/FormStub.h"

#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyle>

using ObjectList = QList<std::shared_ptr<lns::LonMarkObject>>;
using DeviceList = QList<std::shared_ptr<lns::AppDevice>>;

// The selection getters give one slot per row and leave the slots of unticked rows null. This
// function returns the positions of the filled slots; for example, {null, p, null, q} gives {1,
// 3}.
static QList<int> SetEntries(const auto &list)
{
    QList<int> set;
    for (int i = 0; i < list.size(); ++i)
        if (list[i])
            set << i;
    return set;
}

TEST_F(TreeTest, OneDeviceBlockRowsKeepTicksWithinTheBlock)
{
    OpenDevices({ DevA() });
    Press("BSe03000");
    EXPECT_EQ(RowTexts(),
        QStringList({ "BlindsSwitch[0]", "BlindsSwitch[1]", "BlindsSwitch[2]", "BlindsSwitch[3]",
            "BlindsSwitch[4]", "BlindsSwitch[5]" }));
    // TickedRows counts rows from 1, while SetEntries counts from 0. So row 4, "BlindsSwitch[3]",
    // the block of the pressed node, is entry 3 below.
    EXPECT_EQ(TickedRows(), QList<int>({ 4 }));
    EXPECT_EQ(Dest()->columnCount(), 1);
    ObjectList objs;
    ASSERT_TRUE(Tree()->GetSelectedObjects(objs));
    EXPECT_EQ(objs.size(), 6);
    EXPECT_EQ(SetEntries(objs), QList<int>({ 3 }));

    // The same block's page node keeps the rows and the user's ticks.
    Tick(1, true);
    Tree()->trvObjects->expandAll();
    Press("BSeInOut03000");
    EXPECT_EQ(TickedRows(), QList<int>({ 1, 4 }));
    // Both ticked rows sit on the one device: it is given once.
    DeviceList devs;
    ASSERT_TRUE(Tree()->GetSelectedDevices(devs));
    EXPECT_EQ(SetEntries(devs), QList<int>({ 0 }));
    EXPECT_EQ(devs[0]->Name(), "Dev A");

    // Another block rebuilds them.
    Press("BCo01000");
    EXPECT_EQ(RowTexts().first(), "BlindsController[0]");
    // Ticks are rebuilt, not carried over: the user's tick on row 1 is gone and only the new
    // block's own row 2 is ticked.
    EXPECT_EQ(TickedRows(), QList<int>({ 2 }));

    // The buttons act on all rows, and the next write uses them.
    Tree()->cmdSelectAll->click();
    EXPECT_EQ(TickedRows().size(), 6);
    // After deselecting all, GetSelectedObjects still succeeds but every slot it fills is null.
    Tree()->cmdDeselectAll->click();
    ASSERT_TRUE(Tree()->GetSelectedObjects(objs));
    EXPECT_TRUE(SetEntries(objs).isEmpty());
}

TEST_F(TreeTest, OneDeviceNodeRowsAreRebuiltOnEverySelection)
{
    OpenDevices({ DevA() });
    EXPECT_EQ(RowTexts(), QStringList({ "Dev A" }));
    // Unticking the device's only row lasts only until the next selection, which ticks it again;
    // the node object's single row is ticked the same way.
    Tick(1, false);
    Press("Dev00000");
    EXPECT_EQ(TickedRows(), QList<int>({ 1 }));
    Press("Nod00000");
    EXPECT_EQ(RowTexts(), QStringList({ "NodeObject" }));
    EXPECT_EQ(TickedRows(), QList<int>({ 1 }));
}

TEST_F(TreeTest, TwoDevicesBlockRowsMapToTheirOwnDevice)
{
    OpenDevices({ DevA(), DevB() });
    Press("BCo01001");
    // In block mode with two devices, the list has a row per block of each device and a second
    // column for the device.
    ASSERT_EQ(Dest()->topLevelItemCount(), 12);
    EXPECT_EQ(Dest()->columnCount(), 2);
    EXPECT_EQ(TickedRows(), QList<int>({ 8 }));
    // Indexes 5 and 6 are where the rows of Dev A end and those of Dev B begin.
    EXPECT_EQ(RowTexts(1).mid(5, 2), QStringList({ "Dev A", "Dev B" }));
    EXPECT_EQ(Dest()->headerItem()->text(1), core::GetResString(905));

    // Row 2 is a block of device 0: it must not stand for device 1.
    Tick(2, true);
    DeviceList devs;
    ASSERT_TRUE(Tree()->GetSelectedDevices(devs));
    // Ticked rows 2 and 8 become device slots 1 and 7, and each slot holds the device of its own
    // row.
    EXPECT_EQ(SetEntries(devs), QList<int>({ 1, 7 }));
    EXPECT_EQ(devs[1]->Name(), "Dev A");
    EXPECT_EQ(devs[7]->Name(), "Dev B");

    // In device mode the list has one column and one row per device. The pressed Dev B is row 2,
    // which is ticked, and slot 1 holds it.
    Press("Dev00001");
    EXPECT_EQ(RowTexts(), QStringList({ "Dev A", "Dev B" }));
    EXPECT_EQ(TickedRows(), QList<int>({ 2 }));
    EXPECT_EQ(Dest()->columnCount(), 1);
    ASSERT_TRUE(Tree()->GetSelectedDevices(devs));
    EXPECT_EQ(SetEntries(devs), QList<int>({ 1 }));
    EXPECT_EQ(devs[1]->Name(), "Dev B");
}

TEST_F(TreeTest, NamesakeDeviceIsNotTicked)
{
    // Two devices with the same name: only the row of the pressed block's own device is ticked,
    // and its slot holds the object that the tree has selected.
    OpenDevices({ DevA(), DevA2() });
    Press("BSe00001");
    ASSERT_EQ(Dest()->topLevelItemCount(), 12);
    EXPECT_EQ(TickedRows(), QList<int>({ 7 }));
    ObjectList objs;
    ASSERT_TRUE(Tree()->GetSelectedObjects(objs));
    EXPECT_EQ(SetEntries(objs), QList<int>({ 6 }));
    EXPECT_EQ(objs[6], tree::gSelectedLonMarkObject());
}

TEST_F(TreeTest, ObjectModeListsOnlyBlocksOfTheSelectedKind)
{
    api->SendCommand(13, 28, DevA() + "/BlindsSwitch[0]");
    api->SendCommand(13, 28, DevB() + "/BlindsController[1]");
    EXPECT_EQ(RowTexts(), QStringList({ "BlindsSwitch[0]" }));
    EXPECT_EQ(RowTexts(1), QStringList({ "Dev A" }));
    EXPECT_EQ(TickedRows(), QList<int>({ 1 }));
    // Selecting the controller's node replaces the sensor row with the controller row, and the
    // device column stays.
    Press("BCo00001");
    EXPECT_EQ(RowTexts(), QStringList({ "BlindsController[1]" }));
    EXPECT_EQ(TickedRows(), QList<int>({ 1 }));
    EXPECT_EQ(Dest()->columnCount(), 2);
}

TEST_F(TreeTest, ColumnWidthsShowWholeNamesSurviveRebuildsAndIgnoreBadStoredWidths)
{
    // A stored width that is not a number must be ignored, not stop the list from being filled.
    platform::SaveSetting("Optionen", "DestColWidth2", "not a width");
    OpenDevices({ DevA(), DevB() });
    Press("BSe00000");
    ASSERT_EQ(Dest()->columnCount(), 2);
    EXPECT_GT(Dest()->columnWidth(1), 0);
    EXPECT_EQ(RowTexts(1).first(), "Dev A") << "the list was filled all the same";
    // Whole names: "BlindsSwitch[0]" and "BlindsSwitch[1]" differ only at their end.
    const int box = Dest()->style()->pixelMetric(QStyle::PM_IndicatorWidth);
    for (int c = 0; c < 2; ++c)
        for (const QString &text : RowTexts(c))
            EXPECT_GT(Dest()->columnWidth(c), Dest()->fontMetrics().horizontalAdvance(text) + box)
                << text.toStdString();

    // The widths the user gives are kept whatever the rebuilds do with the columns.
    Dest()->setColumnWidth(0, 220);
    Dest()->setColumnWidth(1, 150);
    // The keys give a block of another kind, then device mode with a single column, then two
    // columns again.
    for (const char *key : { "BCo00000", "Dev00000", "BSe00001" }) {
        Press(key);
        EXPECT_EQ(Dest()->columnWidth(0), 220) << key;
        EXPECT_EQ(Dest()->headerItem()->text(0), core::GetResString(904)) << key;
        if (Dest()->columnCount() == 2) {
            EXPECT_EQ(Dest()->columnWidth(1), 150) << key;
        }
    }
    ASSERT_EQ(Dest()->columnCount(), 2);

    // Widths are stored in twips at 15 per pixel: 220 pixels give 3300 and 150 give 2250.
    // DestColWidth1 belongs to column 0.
    Tree()->SaveColumnWidths();
    EXPECT_EQ(platform::GetSetting("Optionen", "DestColWidth1"), "3300");
    EXPECT_EQ(platform::GetSetting("Optionen", "DestColWidth2"), "2250");
}

TEST_F(TreeTest, StoredColumnWidthsComeBackWithTheWindow)
{
    platform::SaveSetting("Optionen", "DestColWidth1", "3000");
    platform::SaveSetting("Optionen", "DestColWidth2", "1800");
    OpenDevices({ DevA(), DevB() });
    Press("BSe00000");
    ASSERT_EQ(Dest()->columnCount(), 2);
    // Stored widths go the other way: 3000 twips / 15 = 200 pixels, and 1800 / 15 = 120.
    EXPECT_EQ(Dest()->columnWidth(0), 200);
    EXPECT_EQ(Dest()->columnWidth(1), 120);
}

TEST_F(TreeTest, SplitterPlacementAndLimits)
{
    OpenDevices({ DevA() });
    EXPECT_EQ(Tree()->TwipsGeometry(Tree()->lblSeparator).y(), 3510);
    EXPECT_EQ(Tree()->TwipsGeometry(Tree()->trvObjects).height(), 3360);
    EXPECT_EQ(Tree()->TwipsGeometry(Tree()->lstDest).y(), 3590);

    // Neither a drop at y 150 nor one at 5895 moves the separator from 3510. A drop at 151 does
    // move it, and leaves the tree only 1 twip high.
    Tree()->Form_DragDrop(1, 150);
    Tree()->Form_DragDrop(1, 5895);
    EXPECT_EQ(Tree()->TwipsGeometry(Tree()->lblSeparator).y(), 3510);
    // A drop inside the list counts from the list's top: 3590 + 20 = 3610. The new height is also
    // saved as DestWindowHeight.
    Tree()->lstDest_DragDrop(10, 20);
    EXPECT_EQ(Tree()->TwipsGeometry(Tree()->lblSeparator).y(), 3610);
    EXPECT_EQ(platform::GetSetting("Optionen", "DestWindowHeight"), "3610");
    Tree()->Form_DragDrop(1, 151);
    EXPECT_EQ(Tree()->TwipsGeometry(Tree()->trvObjects).height(), 1);

    Tree()->Form_DragDrop(1, 3510);
    // A drop on the tree at (30, 20) highlights the node there, the first device; the drag-over
    // that follows clears the highlight.
    Tree()->trvObjects_DragDrop(30, 20);
    EXPECT_EQ(Tree()->DropHighlightKey(), "Dev00000");
    Tree()->trvObjects_DragOver();
    EXPECT_TRUE(Tree()->DropHighlightKey().isEmpty());
}

namespace {

// A page whose close question the test answers.
class RefusingPage : public QWidget, public FormStub
{
public:
    // The answer and the count are static, so the test can set and read them without holding the
    // page that the entry creates.
    static inline bool agree = true;
    static inline int asked = 0;
    RefusingPage() { setObjectName("formRefusing"); }
    // Returning false refuses the close, so the page stays open and the tree keeps its old node.
    bool CustomQueryUnload(qint16) override
    {
        ++asked;
        return agree;
    }
};

} // namespace

TEST_F(TreeTest, RefusingPageKeepsTheOldNode)
{
    // The stub is registered under the page id that the InOut node's key decodes to, so selecting
    // that node opens RefusingPage.
    const QString id = shell::DecodeNodeKey("BSeInOut03000").value(0).page;
    const ScopedPageEntry refusing(id, [](shell::PageArgs &) {
        mainwindow::MainWindow()->MdiArea()->addSubWindow(new RefusingPage)->show();
    });
    OpenDevices({ DevA() });
    Tree()->trvObjects->expandAll();
    Press("BSeInOut03000");
    ASSERT_EQ(tree::gSelectedNode(), "BSeInOut03000");
    ASSERT_NE(mainwindow::MainWindow()->findChild<QWidget *>("formRefusing"), nullptr);
    const auto object = tree::gSelectedLonMarkObject();
    const QStringList rows = RowTexts();

    RefusingPage::agree = false;
    RefusingPage::asked = 0;
    // The refusal is asked exactly once, and it undoes the whole selection: the selected node, the
    // object, the rows and the tree's current item all stay on the old node.
    Press("Nod00000");
    EXPECT_EQ(RefusingPage::asked, 1);
    EXPECT_EQ(tree::gSelectedNode(), "BSeInOut03000");
    EXPECT_EQ(tree::gSelectedLonMarkObject(), object);
    EXPECT_EQ(RowTexts(), rows);
    EXPECT_EQ(tree::ftree::NodeKey(Tree()->trvObjects->currentItem()), "BSeInOut03000");
    EXPECT_NE(mainwindow::MainWindow()->findChild<QWidget *>("formRefusing"), nullptr);

    // Enter asks too; an agreeing page lets the tree's node be selected.
    Tree()->trvObjects->setCurrentItem(Tree()->Node("Nod00000"));
    QTest::keyClick(Tree()->trvObjects, Qt::Key_Return);
    EXPECT_EQ(tree::gSelectedNode(), "BSeInOut03000");
    RefusingPage::agree = true;
    QTest::keyClick(Tree()->trvObjects, Qt::Key_Return);
    EXPECT_EQ(tree::gSelectedNode(), "Nod00000");
    // Once the page agrees, it is closed and can no longer be found in the main window.
    EXPECT_EQ(mainwindow::MainWindow()->findChild<QWidget *>("formRefusing"), nullptr);
}
