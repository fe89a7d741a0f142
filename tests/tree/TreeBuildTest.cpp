#include "TreeFixture.h"
#include "mainwindow/MainWindowLink.h"
#include "support/TestEnv.h"
#include "tree/TreeBuilder.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <optional>

TEST_F(TreeTest, DeviceModeBuildsBothDevicesAndSelectsTheFirstNode)
{
    OpenDevices({ DevA(), DevB() });
    const QStringList keys = Keys();

    EXPECT_EQ(Nodes()->topLevelItemCount(), 2);
    EXPECT_EQ(keys.first(), "Dev00000");
    EXPECT_EQ(Text("Dev00000"), "Dev A");
    EXPECT_EQ(Text("Dev00001"), "Dev B");
    // Block nodes carry the objects' names, not the row texts.
    EXPECT_EQ(Text("Nod00000"), "NodeObject");
    EXPECT_EQ(Text("BSe03000"), "BlindsSwitch[3]");
    EXPECT_EQ(Text("BCo05001"), "BlindsController[5]");
    EXPECT_EQ(Text("BAc00001"), "BlindsActrSMI[0]");
    EXPECT_EQ(Text("BSeInOut03000"), core::GetResString(973));
    EXPECT_EQ(Tree()->Node("BSeInOut03001")->parent(), Tree()->Node("BSe03001"));
    for (const QString &key : keys) {
        EXPECT_FALSE(key.startsWith("DevMotorSearch")) << "rows of count 0 give no node";
        EXPECT_FALSE(key.startsWith("BCoType0")) << "no controller type records";
    }
    // Six sensors with five nodes each, per device.
    EXPECT_EQ(keys.filter(QRegularExpression("^BSe.*001$")).size(), 30);

    EXPECT_EQ(tree::gSelectedNode(), "Dev00000");
    EXPECT_EQ(tree::gSelectedLonMarkObject()->Index(), 0);
    EXPECT_EQ(mainwindow::MainWindow()->StatusText(1), core::GetResString(903));
    EXPECT_EQ(
        mainwindow::MainWindow()->ProgressValue(), mainwindow::MainWindow()->ProgressMaximum());
    auto *info = mainwindow::MainWindow()->findChild<QWidget *>("formInfo");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->findChild<QLabel *>("lblAll")->text(), "Dev A");
}

TEST_F(TreeTest, HostFeatureListWithProfilesAndAHiddenRow)
{
    api->SetFeatures(FeatureList({
        { "Dev00", "Device", "1", "Root" },
        { "DevMotorSearch", "Search", "0", "Dev00" },
        { "BSe&&", "Sensor &", "6", "Dev00", "", "2" }, // hidden, and so are its children
        { "BSeInOut&&", "In/Out", "6", "BSe&&" },
        { "BCo&&", "Controller &", "6", "Dev00" },
        { "BCoType000&&", "Std Rev. 1", "6", "BCo&&", "P1" },
        { "BCoTypeInput000001&&", "255", "6", "BCoType000&&", "P1" },
        { "BCoTypeInput000002&&", "Wind", "6", "BCoType000&&", "P1" },
        { "BCoInOut&&", "In/Out", "6", "BCo&&" },
    }));
    OpenDevices({ DevA(), DevB() });
    const QStringList keys = Keys();

    EXPECT_TRUE(keys.filter("BSe").isEmpty());
    EXPECT_EQ(keys.filter("BCoInOut").size(), 12) << "the rebuild went on past the hidden row";
    // Only controller block 2 of the first device carries the identity "P1".
    EXPECT_EQ(keys.filter("BCoType").size(), 2);
    EXPECT_EQ(Text("BCoType00002000"), "Std Rev. 1");
    EXPECT_EQ(Text("BCoTypeInput00000202000"), "Wind");
    EXPECT_EQ(Tree()->Node("BCoTypeInput00000202000")->parent(), Tree()->Node("BCoType00002000"));
    EXPECT_EQ(Tree()->Node("BCoTypeInput00000102000"), nullptr) << "text 255 is left out";
    EXPECT_EQ(tree::gSelectedNode(), "Dev00000");
}

TEST_F(TreeTest, EmptyFeatureListGivesAnEmptyTreeAndNoSelection)
{
    api->SetFeatures(std::make_shared<shell::CFeatures>());
    OpenDevices({ DevA() });
    EXPECT_EQ(Nodes()->topLevelItemCount(), 0);
    EXPECT_TRUE(tree::gSelectedNode().isEmpty());
    EXPECT_FALSE(shell::TreeHasNodes());
}

TEST_F(TreeTest, ObjectModeMakesOneTopNodePerBlock)
{
    api->SendCommand(13, 28, DevA() + "/BlindsController[2]");
    api->SendCommand(13, 28, DevB() + "/BlindsSwitch[1]");
    api->SendCommand(13, 28, DevB() + "/NodeObject"); // type 0: no node
    ASSERT_EQ(shell::gOpenedLonMarkObjects().size(), 3);

    EXPECT_EQ(Nodes()->topLevelItemCount(), 2);
    EXPECT_EQ(Text("BCo00000"), "BlindsController[2]   /Dev A");
    EXPECT_EQ(Text("BSe00001"), "BlindsSwitch[1]   /Dev B");
    EXPECT_EQ(Tree()->Node("BCoInOut00000")->parent(), Tree()->Node("BCo00000"));
    EXPECT_EQ(Tree()->Node("BCo01000"), nullptr) << "instance 0 only";
    for (const QString &key : Keys())
        EXPECT_TRUE(key.endsWith("000") || key.endsWith("001")) << key.toStdString();
    EXPECT_EQ(tree::gSelectedNode(), "BCo00000");
    EXPECT_EQ(tree::gSelectedLonMarkObject()->Name(), "BlindsController[2]");
}

TEST_F(TreeTest, MouseOpensBranchesAndSelectsNodes)
{
    OpenDevices({ DevA(), DevB() });
    QTreeWidget *tree = Tree()->trvObjects;
    QTreeWidgetItem *second = Tree()->Node("Dev00001");
    ASSERT_FALSE(second->isExpanded());

    // The arrow left of the text opens the branch and selects nothing.
    const QRect rect = tree->visualItemRect(second);
    QTest::mouseClick(
        tree->viewport(), Qt::LeftButton, {}, QPoint(rect.left() - 8, rect.center().y()));
    EXPECT_TRUE(second->isExpanded());
    EXPECT_EQ(tree::gSelectedNode(), "Dev00000");

    // The text selects the node; a double click closes the branch again.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(tree::gSelectedNode(), "Dev00001");
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_FALSE(second->isExpanded());
}

TEST_F(TreeTest, TheTreeWindowCannotBeLostButGoesWithTheMainWindow)
{
    OpenDevices({ DevA() });
    api->SetVisible(true);
    auto *sub = qobject_cast<QMdiSubWindow *>(Tree()->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_FALSE(sub->windowFlags() & Qt::WindowCloseButtonHint);
    // However it is asked to close (its title bar's menu, a key), it stays.
    EXPECT_FALSE(sub->close());
    EXPECT_FALSE(Tree()->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(tree::LoadedTreeWindow(), nullptr);
    EXPECT_TRUE(sub->isVisible());

    QPointer<tree::ftree> tree = Tree();
    EXPECT_TRUE(mainwindow::MainWindow()->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(tree.isNull());
}

TEST_F(TreeTest, TheTreeWindowStaysWhereTheProgramPutsIt)
{
    OpenDevices({ DevA() });
    api->SetVisible(true);
    auto *sub = qobject_cast<QMdiSubWindow *>(Tree()->parentWidget());
    ASSERT_NE(sub, nullptr);
    const QRect placed = sub->geometry();
    // Dragged by its title bar, or moved or sized any other way, it keeps its place and size.
    sub->move(200, 150);
    sub->resize(placed.size() / 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(sub->geometry(), placed);
    EXPECT_TRUE(mainwindow::MainWindow()->MdiArea()->viewport()->rect().contains(
        Tree()->cmdDeselectAll->geometry().translated(
            Tree()->mapTo(mainwindow::MainWindow()->MdiArea()->viewport(), QPoint()))));
}

TEST_F(TreeTest, CtrlF4EndsThePlugInWhileTheTreeHasTheFocus)
{
    OpenDevices({ DevA() });
    api->SetVisible(true);
    QApplication::setActiveWindow(mainwindow::MainWindow());
    Nodes()->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), Nodes());
    QTest::keyClick(Nodes(), Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(endCount, 1);
    EXPECT_EQ(mainwindow::LoadedMainWindow(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(TreeTest, ArrowKeysMoveThroughTheTreeAfterAClickOpenedAPage)
{
    OpenDevices({ DevA() });
    api->SetVisible(true);
    QApplication::setActiveWindow(mainwindow::MainWindow());
    Press("BSeSndHrtbt00000");
    ASSERT_NE(mainwindow::MainWindow()->findChild<QWidget *>("formSteps"), nullptr);
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), Nodes());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_NE(tree::ftree::NodeKey(Nodes()->currentItem()), "BSeSndHrtbt00000");
    // An arrow only moves the tree's highlight: the node and its page stay.
    EXPECT_EQ(tree::gSelectedNode(), "BSeSndHrtbt00000");
    EXPECT_NE(mainwindow::MainWindow()->findChild<QWidget *>("formSteps"), nullptr);
    // Enter opens the node's page and leaves the keys with the tree as well.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(tree::gSelectedNode(), tree::ftree::NodeKey(Nodes()->currentItem()));
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), Nodes());
}

namespace {

// The tree as "depth key text" lines in tree order.
QStringList Shape(QTreeWidget *tree)
{
    QStringList lines;
    std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *item, int depth) {
        lines
            << QStringLiteral("%1 %2 %3").arg(depth).arg(tree::ftree::NodeKey(item), item->text(0));
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), 0);
    return lines;
}

// What a first build shows: the builder's nodes under their parents, in the order handed out.
QStringList BuiltShape()
{
    QHash<QString, QList<tree::TreeNodeEntry>> children;
    tree::BuildTreeNodes(
        [&](const tree::TreeNodeEntry &node) { children[node.parentKey].append(node); });
    QStringList lines;
    std::function<void(const QString &, int)> walk = [&](const QString &parent, int depth) {
        for (const tree::TreeNodeEntry &node : children.value(parent)) {
            lines << QStringLiteral("%1 %2 %3").arg(depth).arg(node.key, node.text);
            walk(node.key, depth + 1);
        }
    };
    walk(QString(), 0);
    return lines;
}

} // namespace

// A rebuild keeps the items of nodes that stay, yet shows exactly what a first build would:
// after rows appear and vanish, texts change and devices go, all closed and scrolled to the top.
TEST_F(TreeTest, ARebuildShowsWhatAFirstBuildWouldAndKeepsTheItemsThatStay)
{
    const auto features = [](bool second) {
        QList<QStringList> rows
            = { { "Dev00", "Device", "1", "Root" }, { "BSe&&", "Sensor &", "6", "Dev00" },
                  { "BSeInOut&&", second ? "Inputs" : "In/Out", second ? "3" : "6", "BSe&&" },
                  { "BCo&&", "Controller &", "6", "Dev00", "", second ? "2" : "0" },
                  { "BCoInOut&&", "In/Out", "6", "BCo&&" } };
        if (second)
            rows.insert(1, { "BAc&&", "Actuator &", "2", "Dev00" });
        return rows;
    };
    api->SetFeatures(FeatureList(features(false)));
    OpenDevices({ DevA(), DevB(), DevA2() });
    EXPECT_EQ(Shape(Nodes()), BuiltShape());
    QTreeWidgetItem *kept = Tree()->Node("BSeInOut02001");
    Tree()->Node("Dev00001")->setExpanded(true);
    Tree()->Node("BSe02001")->setExpanded(true);

    api->SetFeatures(FeatureList(features(true)));
    shell::RebuildTree();
    EXPECT_EQ(Shape(Nodes()), BuiltShape());
    EXPECT_EQ(Tree()->Node("BSeInOut02001"), kept);
    EXPECT_EQ(kept->text(0), "Inputs");
    EXPECT_EQ(Tree()->Node("BCo00001"), nullptr);
    EXPECT_EQ(Tree()->Node("BSeInOut04001"), nullptr);
    EXPECT_NE(Tree()->Node("BAc01001"), nullptr);
    for (QTreeWidgetItemIterator it(Nodes()); *it; ++it)
        EXPECT_FALSE((*it)->isExpanded()) << tree::ftree::NodeKey(*it).toStdString();

    // The first device closed: every key of the others moves down by one.
    shell::gOpenedDevices().removeFirst();
    shell::gCommandQueue().removeFirst();
    shell::RebuildTree();
    EXPECT_EQ(Shape(Nodes()), BuiltShape());
    EXPECT_EQ(Nodes()->topLevelItemCount(), 2);
    EXPECT_EQ(tree::gSelectedNode(), "Dev00000");
}

// A build that fails and a selection that fails are logged as every other guard's failures.
TEST_F(TreeTest, AFailedBuildAndAFailedSelectionAreLogged)
{
    // A type row counted past the six controller blocks names no block: the build ends there.
    api->SetFeatures(FeatureList({
        { "Dev00", "Device", "1", "Root" },
        { "BCoType000&&", "Std Rev. 1", "7", "Dev00", "P1" },
    }));
    {
        WarningCapture warnings;
        OpenDevices({ DevA() });
        EXPECT_TRUE(tree::gSelectedNode().isEmpty());
        EXPECT_EQ(warnings.messages().filter("tree build failed").size(), 1)
            << warnings.messages().join('\n').toStdString();
    }

    // Unloading the open page fails while a node is selected.
    class FailingUnload : public mainwindow::MainWindowLink
    {
    public:
        FailingUnload()
            : m_previous(core::SetWindow(this))
        {
        }
        ~FailingUnload() override { core::SetWindow(m_previous); }
        void InitForms() override { throw std::runtime_error("no unloading"); }

    private:
        core::IMainWindow *m_previous;
    };
    WarningCapture warnings;
    FailingUnload failing;
    Press("Dev00000");
    EXPECT_EQ(warnings.messages().filter("tree node selection failed: no unloading").size(), 1)
        << warnings.messages().join('\n').toStdString();
}

// A rebuild (a host command served after the user's work, or the rebuild alone) leaves a failure
// that stands beside the error picture for the user to read; it replaces only its own
// "Initialize display" text, not one that the page it opens set meanwhile.
TEST_F(TreeTest, ARebuildReplacesOnlyItsOwnStatusText)
{
    OpenDevices({ DevA() });
    mainwindow::fMain *window = mainwindow::MainWindow();
    const QString failure = core::GetResString(1417);
    const QString pageSays = QStringLiteral("what the page says");
    const struct
    {
        const char *what;
        bool failed; // the status line shows the failure when the rebuild begins
        bool pageSets; // the page the rebuild opens sets its own text
        std::function<void()> rebuild;
        QString text;
        int picture;
    } cases[] = {
        { "a failure, then the rebuild", true, false, [] { core::Window().RebuildTree(); },
            failure, 3 },
        { "a failure, then a host command", true, false, [this] { OpenDevices({ DevB() }); },
            failure, 3 },
        { "the rebuild alone", false, false, [] { core::Window().RebuildTree(); },
            core::GetResString(903), 2 },
        { "a host command alone", false, false, [this] { OpenDevices({ DevA2() }); },
            core::GetResString(903), 2 },
        { "the page opened says something", false, true, [] { core::Window().RebuildTree(); },
            pageSays, 2 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        window->SetStatusBarText(c.failed ? failure : core::GetResString(1004), 1, 0);
        window->ShowStatusError(c.failed);
        std::optional<ScopedPageEntry> page;
        if (c.pageSets)
            page.emplace(QStringLiteral("Dev"), [&](shell::PageArgs &) {
                core::Window().SetStatusBarText(pageSays, 1);
            });
        c.rebuild();
        EXPECT_EQ(window->StatusText(1), c.text);
        EXPECT_EQ(window->StatusPicture(), c.picture);
    }
}
