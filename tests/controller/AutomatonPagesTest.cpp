// The description loader, the transition graph and the matrix view with the automaton's live
// state, the whole way from the tree to the simulated device.
#include "controller/AutomatonViewTables.h"
#include "controller/TransitionMatrixModel.h"
#include "controller/fControllerMatrixView.h"
#include "controller/formConfigLoad.h"
#include "controller/formControllerTransitState.h"
#include "controllerfile/AutomatonCp.h"
#include "controllerfile/ControllerDescriptionFile.h"
#include "core/ShellServices.h"
#include "lns/AutomatonResponder.h"
#include "platform/Geometry.h"
#include "platformwidgets/Colors.h"
#include "sensor/SensorFixture.h"
#include "shell/OpenedObjects.h"
#include "support/TiedProcess.h"
#include "tree/ftree.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

const QString kSample = QStringLiteral(VARDEK_DEVICES_DIR "/SunBlind.INI");
const controllerfile::AutomatonCp *const kCps[]
    = { &controllerfile::InputStateCp, &controllerfile::TransitConditionCp,
          &controllerfile::OutputStateCp, &controllerfile::HeartbeatReactionCp };

class AutomatonPagesTest : public SensorTest
{
protected:
    void SetUp() override
    {
        SensorTest::SetUp();
        OpenDevices(3);
    }
    void TearDown() override
    {
        if (auto *view = controller::fControllerMatrixView::Loaded())
            delete view;
        const auto system = Server().Networks()->Item(NetName())->Systems()->Item(1);
        for (const auto &record : system->Extensions()->Items())
            system->Extensions()->Remove(record->Key());
        for (int d = 1; d <= 3; ++d) {
            if (Object(d, 7)->Extensions()->Count() > 0)
                Object(d, 7)->Extensions()->Remove(QStringLiteral("HELVOR_Matrix"));
            for (const controllerfile::AutomatonCp *cp : kCps)
                SetCp(d, *cp, cp->DefaultValue());
        }
        SensorTest::TearDown();
    }
    static std::shared_ptr<lns::ConfigProperty> CpOf(
        int device, const controllerfile::AutomatonCp &cp)
    {
        for (const auto &p : *Object(device, 7)->ConfigProperties())
            if (p->TypeIndex() == cp.TypeIndex && p->Dimension() == cp.Dimension)
                return p;
        return nullptr;
    }
    static QString Cp(int device, const controllerfile::AutomatonCp &cp)
    {
        return QString::fromLatin1(CpOf(device, cp)->RawValue().toHex().toUpper());
    }
    static void SetCp(int device, const controllerfile::AutomatonCp &cp, const QString &hex)
    {
        CpOf(device, cp)->SetRawValues(0, cp.Dimension, QByteArray::fromHex(hex.toLatin1()));
    }
    static QString Encoded(const controllerfile::AutomatonCp &cp)
    {
        const auto file = controllerfile::ControllerDescription::Load(kSample);
        QString all;
        for (int e = 0; e < cp.Dimension; ++e)
            all += controllerfile::EncodeDescriptionElement(file, cp.TypeIndex, e);
        return all;
    }
    // What lns-host sets: the device's state in the network database.
    void SetAutomaton(int device, int controller, const lns::AutomatonState &state)
    {
        lns::NetworkDb db(
            QDir(lns::ObjectServer::DatabaseFolder()).filePath(NetName() + ".sqlite"), false);
        lns::StoreAutomatonState(
            db, shell::gOpenedDevices().at(device - 1)->Handle(), controller, state);
    }
    static void Click(QWidget *w, QPoint at) { QTest::mouseClick(w, Qt::LeftButton, {}, at); }
    // The sample type on the first controller of device 1, its graph, and the matrix view.
    static controller::fControllerMatrixView *OpenSampleMatrixView()
    {
        const auto file = controllerfile::ControllerDescription::Load(kSample);
        if (!controllerfile::StoreControllerDescription(
                core::gSystem(), file.TypeDescription(), { Object(1, 7) }))
            return nullptr;
        for (const controllerfile::AutomatonCp *cp : kCps)
            SetCp(1, *cp, Encoded(*cp));
        shell::InitFeatures();
        shell::RebuildTree();
        ui::Select("BCoTypeMatrix00000000");
        auto *graph = Page<controller::formControllerTransitState>("formControllerTransitState");
        if (!graph)
            return nullptr;
        ui::ClickOn(graph->cmdMatrix);
        return controller::fControllerMatrixView::Loaded();
    }
};

} // namespace

TEST_F(AutomatonPagesTest, LoadDescriptionDrawGraphOpenMatrixAndWatchTheLiveState)
{
    // The loader of controller 0 of device 1: no type yet.
    ui::Select("BCoTypeFile00000");
    auto *loader = Page<controller::formConfigLoad>("formConfigLoad");
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->lblMatrixInfo->text(), core::GetResString(32));
    EXPECT_FALSE(loader->btnWrite->isEnabled());
    platformwidgets::DialogScript::expectOpenFile(kSample);
    ui::ClickOn(loader->btnSelect);
    EXPECT_TRUE(loader->txtFileInfo->toPlainText().contains("Sun blind"));
    for (QCheckBox *box : loader->chkWriteDefault)
        EXPECT_TRUE(box->isChecked());
    ASSERT_TRUE(loader->btnWrite->isEnabled());
    for (int row = 1; row <= 18; ++row)
        Tick(row, row == 1 || row == 7); // controller 0 of devices 1 and 2
    ui::ClickOn(loader->btnWrite);
    QCoreApplication::processEvents(); // the tree's rebuild after the write

    const QString type = controllerfile::ControllerDescription::Load(kSample).Identity();
    for (int d = 1; d <= 2; ++d) {
        EXPECT_EQ(
            Cp(d, controllerfile::TransitConditionCp), Encoded(controllerfile::TransitConditionCp))
            << d;
        EXPECT_EQ(Cp(d, controllerfile::InputStateCp), Encoded(controllerfile::InputStateCp)) << d;
        EXPECT_EQ(Cp(d, controllerfile::OutputStateCp), Encoded(controllerfile::OutputStateCp))
            << d;
        EXPECT_EQ(Cp(d, controllerfile::HeartbeatReactionCp),
            Encoded(controllerfile::HeartbeatReactionCp))
            << d;
        EXPECT_EQ(core::GetMatrixExtension(Object(d, 7)), type) << d;
    }
    EXPECT_EQ(core::GetMatrixExtension(Object(3, 7)), "");
    EXPECT_EQ(Cp(3, controllerfile::TransitConditionCp),
        controllerfile::TransitConditionCp.DefaultValue());
    EXPECT_EQ(platformwidgets::DialogScript::shown().size(), 1); // the file dialog, no message
    // After the rebuild the loader presses the tree at 100, 500 twips: the second row (the
    // second device) is selected, not the first node the rebuild itself selects.
    QTreeWidget *tree = Tree()->trvObjects;
    ASSERT_GE(tree->topLevelItemCount(), 3);
    QTreeWidgetItem *pressed
        = tree->itemAt(platform::TwipsToPixels(100), platform::TwipsToPixels(500));
    ASSERT_NE(pressed, nullptr);
    EXPECT_NE(pressed, tree->topLevelItem(0));
    EXPECT_EQ(tree::gSelectedNode(), tree::ftree::NodeKey(pressed));

    // The type's nodes are in the tree: the graph of controller 0.
    ASSERT_NE(Tree()->Node("BCoTypeMatrix00000000"), nullptr);
    ui::Select("BCoTypeMatrix00000000");
    auto *graph = Page<controller::formControllerTransitState>("formControllerTransitState");
    ASSERT_NE(graph, nullptr);
    const auto &nodes = graph->Layout().Nodes;
    ASSERT_EQ(nodes.size(), 13); // the root and twelve transitions, all reachable
    EXPECT_EQ(nodes[0].Name, "Rest");
    EXPECT_EQ(nodes[1].Name, "Sun shade");
    EXPECT_EQ(shell::ControllerTimerUnit(), 1);

    // A click on the box of "Sun shade": every transition from or to state 1 is marked.
    Click(graph->fraPaint, graph->BoxOnScreen(1).center());
    auto *view = controller::fControllerMatrixView::Loaded();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(core::gMatrixViewOpen());
    for (int t = 0; t < 12; ++t)
        EXPECT_EQ(view->IsRowMarked(t),
            controller::TransitionTable()[t].From == 1 || controller::TransitionTable()[t].To == 1)
            << t;
    EXPECT_EQ(view->lblMatrix[1]->text(), "Sun shade");
    EXPECT_FALSE(view->lblMatrix[2]->isVisibleTo(view));
    EXPECT_FALSE(view->flgMatrix->isRowHidden(11));
    EXPECT_TRUE(view->flgMatrix->isRowHidden(12));
    EXPECT_EQ(view->flgMatrix->columnWidth(5), 0); // input 4 is not used
    // The device has no state set: state 0, no valid timer, all inputs 0.
    EXPECT_EQ(view->lblTransitState2->text(), "Rest");
    EXPECT_EQ(view->lblTimer->text(), core::gInvalidText());
    EXPECT_EQ(view->InStateLabels().size(), 4);

    // A click on the arrow into "Wind alarm" under "Sun shade" (row 5: 1 -> 2) marks that row.
    int windUnderSun = -1;
    for (int k = 1; k < nodes.size(); ++k)
        if (nodes[k].State == 2 && nodes[nodes[k].ParentIndex].State == 1)
            windUnderSun = k;
    ASSERT_GT(windUnderSun, 0);
    Click(graph->fraPaint, graph->ArrowOnScreen(windUnderSun).center());
    for (int t = 0; t < 12; ++t)
        EXPECT_EQ(view->IsRowMarked(t), t == 5) << t;
    EXPECT_EQ(view->lblMatrix[2]->text(), "Wind alarm");
    EXPECT_EQ(view->TableBuilds(), 1);

    // Live inputs and a state set on the device show in the strip and the state display.
    lns::AutomatonState live;
    live.State = 2;
    live.Timer = 12;
    live.Inputs = { 2, 3, 0, 1 };
    SetAutomaton(1, 0, live);
    view->cmdReadInState_Click();
    EXPECT_EQ(view->lblTransitState2->text(), "Wind alarm");
    EXPECT_EQ(view->lblTimer->text(), "12");
    QStringList strip;
    for (QLabel *l : view->InStateLabels())
        strip << QString::number(view->InStateInput(l)) + "=" + l->text();
    EXPECT_EQ(strip,
        QStringList({ "0=" + core::GetResString(9), "1=" + core::GetResString(9),
            "2=" + core::GetResString(8), "3=" + core::GetResString(8) }));
    live.State = 30; // a state without a name
    SetAutomaton(1, 0, live);
    view->cmdReadInState_Click();
    EXPECT_EQ(view->lblTransitState2->text(),
        core::GetResString(11) + ",  " + core::GetResString(1410) + ": 30");
}

TEST_F(AutomatonPagesTest, LoaderNamesAFailedBlockAndStillTypesTheOthers)
{
    ui::Select("BCoTypeFile00000");
    auto *loader = Page<controller::formConfigLoad>("formConfigLoad");
    ASSERT_NE(loader, nullptr);
    // A file of another kind is refused at once; Cancel chooses nothing.
    platformwidgets::DialogScript::expectOpenFile(QStringLiteral(VARDEK_DEVICES_DIR "/VARDEK.xif"));
    platformwidgets::DialogScript::expectMsgBox(platformwidgets::vbOK, core::GetResString(21));
    ui::ClickOn(loader->btnSelect);
    EXPECT_TRUE(loader->ChosenFile().isEmpty());
    EXPECT_FALSE(loader->btnWrite->isEnabled());
    platformwidgets::DialogScript::expectOpenFileCancel();
    ui::ClickOn(loader->btnSelect);
    EXPECT_FALSE(loader->chkWriteDefault[0]->isChecked());

    platformwidgets::DialogScript::expectOpenFile(kSample);
    ui::ClickOn(loader->btnSelect);
    ui::ClickOn(loader->chkWriteDefault[1]); // no transition conditions
    for (int row = 1; row <= 18; ++row)
        Tick(row, row == 1 || row == 7 || row == 13);
    Channel().SetOffline(*shell::gOpenedDevices().at(1), true);
    platformwidgets::DialogScript::expectMsgBox(
        platformwidgets::vbOK, core::GetResString(1397, { "%1", "VARDEK 2\\BlindsController[0]" }));
    ui::ClickOn(loader->btnWrite);
    EXPECT_TRUE(loader->btnWrite->isEnabled()); // the user may repeat the write
    QCoreApplication::processEvents();
    Channel().SetOffline(*shell::gOpenedDevices().at(1), false);
    EXPECT_EQ(platformwidgets::DialogScript::pendingCount(), 0);

    // Without the transition conditions the blocks take the ticked CPs but no type: a type name
    // would stand for transitions they do not carry.
    const QString type = controllerfile::ControllerDescription::Load(kSample).Identity();
    for (int d : { 1, 3 }) {
        EXPECT_EQ(core::GetMatrixExtension(Object(d, 7)), "") << d;
        EXPECT_EQ(Cp(d, controllerfile::OutputStateCp), Encoded(controllerfile::OutputStateCp))
            << d;
        EXPECT_EQ(Cp(d, controllerfile::TransitConditionCp),
            controllerfile::TransitConditionCp.DefaultValue())
            << d;
    }
    EXPECT_EQ(core::GetMatrixExtension(Object(2, 7)), "");
    EXPECT_EQ(Cp(2, controllerfile::OutputStateCp), controllerfile::OutputStateCp.DefaultValue());
    EXPECT_EQ(datapoints::GetMatrixRecordData(type), ""); // no type record either
    EXPECT_EQ(Tree()->Node("BCoTypeMatrix00000000"), nullptr);

    // With every box ticked the same write names the blocks that took their CPs.
    ui::Select("BCoTypeFile00000");
    loader = Page<controller::formConfigLoad>("formConfigLoad");
    ASSERT_NE(loader, nullptr);
    platformwidgets::DialogScript::expectOpenFile(kSample);
    ui::ClickOn(loader->btnSelect);
    for (int row = 1; row <= 18; ++row)
        Tick(row, row == 1 || row == 13);
    ui::ClickOn(loader->btnWrite);
    QCoreApplication::processEvents();
    for (int d : { 1, 3 })
        EXPECT_EQ(core::GetMatrixExtension(Object(d, 7)), type) << d;
    EXPECT_EQ(datapoints::GetMatrixRecordData(type), type); // the type record, once
    ASSERT_NE(Tree()->Node("BCoTypeMatrix00000000"), nullptr);
}

TEST_F(AutomatonPagesTest, MatrixViewShowsAMissingOrStaleAnswerAsNoAnswerAndTooltipsEveryRow)
{
    auto *view = OpenSampleMatrixView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->lblTransitState2->isVisibleTo(view));
    for (int t = 0; t < 12; ++t)
        EXPECT_FALSE(view->IsRowMarked(t)) << t;

    // An answer that does not echo the request, or none at all: nothing is shown as the state.
    struct Answering : lns::ServiceResponder
    {
        QByteArray answer;
        QByteArray Respond(lns::SimDevice &, const QByteArray &) override { return answer; }
    } device;
    lns::SetTestResponder(lns::ServiceProtocol::Automaton, &device);
    for (const QByteArray &answer :
        { QByteArray::fromHex("7F0000020A"), QByteArray::fromHex("7F0004FF"), QByteArray() }) {
        device.answer = answer;
        mainwindow::MainWindow()->SetStatusBarText("", 1);
        mainwindow::MainWindow()->ShowStatusError(false);
        view->cmdReadInState_Click();
        EXPECT_FALSE(mainwindow::MainWindow()->StatusText(1).isEmpty()) << answer.toHex().data();
        EXPECT_EQ(mainwindow::MainWindow()->StatusPicture(), 3) << answer.toHex().data();
        EXPECT_FALSE(view->lblTransitState2->isVisibleTo(view)) << answer.toHex().data();
        EXPECT_FALSE(view->lblTimer->isVisibleTo(view));
        EXPECT_TRUE(view->InStateLabels().isEmpty());
    }
    lns::SetTestResponder(lns::ServiceProtocol::Automaton, nullptr);
    view->cmdReadInState_Click();
    EXPECT_TRUE(view->lblTransitState2->isVisibleTo(view));
    // The device answers again: the status line no longer says it does not.
    EXPECT_EQ(mainwindow::MainWindow()->StatusText(1), QString());
    EXPECT_NE(mainwindow::MainWindow()->StatusPicture(), 3);

    // Every row has its tooltips where the grid shows the cell, also after scrolling; a target
    // state that names no state shows as such.
    QTest::keyClick(view->flgMatrix, Qt::Key_Escape); // closes the window
    EXPECT_FALSE(core::gMatrixViewOpen());
    controller::TransitionTable()[150]
        = controllerfile::TransitionEntry { 1, 40, "000000000000", false };
    ui::ClickOn(
        Page<controller::formControllerTransitState>("formControllerTransitState")->cmdMatrix);
    view = controller::fControllerMatrixView::Loaded();
    ASSERT_NE(view, nullptr);
    QTableView *grid = view->flgMatrix;
    const QModelIndex cell = view->Model()->index(150, 3);
    grid->scrollTo(cell);
    ASSERT_FALSE(grid->isRowHidden(150));
    const QModelIndex hit = grid->indexAt(grid->visualRect(cell).center());
    EXPECT_EQ(hit, cell);
    EXPECT_EQ(hit.data(Qt::ToolTipRole).toString(), "Night");
    EXPECT_EQ(hit.siblingAtColumn(0).data(Qt::ToolTipRole).toString(), core::GetResString(5));
    EXPECT_EQ(hit.siblingAtColumn(25).data(Qt::ToolTipRole).toString(), core::GetResString(14));
    EXPECT_EQ(hit.siblingAtColumn(25).data().toString(), core::GetResString(11));

    // The loader stops the view's automatic poll and closes it before it writes.
    view->chkAutoPoll->click();
    ASSERT_TRUE(view->chkAutoPoll->isChecked());
    ui::Select("BCoTypeFile00000");
    auto *loader = Page<controller::formConfigLoad>("formConfigLoad");
    ASSERT_NE(loader, nullptr);
    platformwidgets::DialogScript::expectOpenFile(kSample);
    ui::ClickOn(loader->btnSelect);
    ui::ClickOn(loader->btnWrite);
    QCoreApplication::processEvents();
    EXPECT_EQ(controller::fControllerMatrixView::Loaded(), nullptr);
    EXPECT_FALSE(core::gMatrixViewOpen());
}

// The matrix view's state box, as the channel page's: without its own background (automatic
// update off) a state's text colour that would vanish on the frame gives way to the frame's own.
TEST_F(AutomatonPagesTest, MatrixViewStateStaysReadableWithoutItsOwnBackground)
{
    auto *view = OpenSampleMatrixView();
    ASSERT_NE(view, nullptr);
    QLabel *label = view->lblTransitState2;
    const QColor frame
        = view->fraStateAndTimer->palette().color(view->fraStateAndTimer->backgroundRole());
    const auto readable = [&] {
        return platformwidgets::Contrast(label->palette().color(QPalette::WindowText),
                   label->autoFillBackground() ? label->palette().color(QPalette::Window) : frame)
            >= 3.0;
    };

    // "Wind alarm" is white on red, "Night" white on navy, "Rest" black on grey.
    for (const int state : { 2, 3, 0 }) {
        lns::AutomatonState live;
        live.State = state;
        SetAutomaton(1, 0, live);
        view->cmdReadInState_Click();
        const QString name = controller::StateNames()[state];
        ASSERT_EQ(label->text(), name);
        const QColor own = platformwidgets::VbColor(controller::StateForeColours()[state]);
        EXPECT_FALSE(view->chkAutoPoll->isChecked());
        EXPECT_FALSE(label->autoFillBackground());
        EXPECT_TRUE(readable()) << name.toStdString();

        // Polled, the box has the state's own colours.
        view->chkAutoPoll->click();
        EXPECT_TRUE(label->autoFillBackground());
        EXPECT_EQ(label->palette().color(QPalette::WindowText), own) << name.toStdString();
        EXPECT_EQ(label->palette().color(QPalette::Window),
            platformwidgets::VbColor(controller::StateBackColours()[state]));
        EXPECT_TRUE(readable()) << name.toStdString();
        view->chkAutoPoll->click();
        EXPECT_TRUE(readable()) << name.toStdString();
    }
}

TEST_F(AutomatonPagesTest, GraphSkipsARowWithoutATargetStateAndIsUsableByKeyboard)
{
    const auto file = controllerfile::ControllerDescription::Load(kSample);
    ASSERT_TRUE(controllerfile::StoreControllerDescription(
        core::gSystem(), file.TypeDescription(), { Object(1, 7) }));
    // Rows 0 -> 1, 0 -> 30 (no such state), 1 -> 2; the rest empty.
    QString rows = controllerfile::TransitionRow { 0, {}, 1 }.ToHex()
        + controllerfile::TransitionRow { 0, {}, 30 }.ToHex()
        + controllerfile::TransitionRow { 1, {}, 2 }.ToHex();
    rows += QString("FF00000000000000").repeated(197);
    SetCp(1, controllerfile::TransitConditionCp, rows);
    shell::InitFeatures();
    shell::RebuildTree();
    ui::Select("BCoTypeMatrix00000000");
    auto *graph = Page<controller::formControllerTransitState>("formControllerTransitState");
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->Layout().Nodes.size(), 3);
    EXPECT_EQ(graph->Layout().SkippedRows, QList<int>({ 1 }));
    // The text names the rows, its placeholder filled in.
    EXPECT_EQ(mainwindow::MainWindow()->StatusText(1), core::GetResString(1398, { "%1", "1" }));
    EXPECT_FALSE(mainwindow::MainWindow()->StatusText(1).contains(QStringLiteral("%1")));

    // Keyboard: the next box, Enter for its state, Space for the transition into it.
    graph->fraPaint->setFocus();
    QTest::keyClick(graph->fraPaint, Qt::Key_Down);
    QTest::keyClick(graph->fraPaint, Qt::Key_Down);
    QTest::keyClick(graph->fraPaint, Qt::Key_Return);
    auto *view = controller::fControllerMatrixView::Loaded();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->lblMatrix[1]->text(), "Wind alarm");
    EXPECT_TRUE(view->IsRowMarked(2));
    EXPECT_FALSE(view->IsRowMarked(0));
    QTest::keyClick(graph->fraPaint, Qt::Key_Space);
    EXPECT_EQ(view->lblMatrix[1]->text(), "Sun shade");
    EXPECT_EQ(view->lblMatrix[2]->text(), "Wind alarm");

    // A read with fewer boxes leaves none of the earlier ones.
    SetCp(1, controllerfile::TransitConditionCp, controllerfile::TransitConditionCp.DefaultValue());
    ui::ClickOn(graph->btnRead);
    EXPECT_EQ(graph->Layout().Nodes.size(), 1);
    EXPECT_TRUE(graph->Layout().SkippedRows.isEmpty());
}

TEST_F(AutomatonPagesTest, TheDemosLoaderWritesADescriptionWithoutTheWindow)
{
    QString err;
    const auto run = [&err](const QStringList &args) {
        err.clear();
        TiedProcess p;
        p.start(QCoreApplication::applicationDirPath() + "/load-description", args);
        if (!p.waitForFinished(20000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        err = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    const QString block = "Subsystem 1/VARDEK 3/BlindsController[0]";
    // A file of another kind, or none that can be read, changes nothing and is named with its
    // cause; a named pipe is not waited on.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.filePath("pipe.INI");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const struct
    {
        QString file;
        QString cause;
    } refused[] = {
        { QStringLiteral(VARDEK_DEVICES_DIR "/VARDEK.xif"),
            " is no controller description of this block" },
        { dir.path(), " cannot be read: it is a folder, not a regular file" },
        { kSample + "/below", " cannot be read: " + QString::fromLocal8Bit(strerror(ENOTDIR)) },
        { pipe, " cannot be read: it is a named pipe (FIFO), not a regular file" },
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.file.toStdString());
        EXPECT_EQ(run({ NetName(), block, r.file }), 1);
        EXPECT_TRUE(err.contains("load-description: " + r.file + r.cause)) << err.toStdString();
        EXPECT_EQ(core::GetMatrixExtension(Object(3, 7)), "");
        EXPECT_EQ(Cp(3, controllerfile::TransitConditionCp),
            controllerfile::TransitConditionCp.DefaultValue());
    }

    ASSERT_EQ(run({ NetName(), block, kSample }), 0);
    EXPECT_EQ(core::GetMatrixExtension(Object(3, 7)),
        controllerfile::ControllerDescription::Load(kSample).Identity());
    for (const controllerfile::AutomatonCp *cp : kCps)
        EXPECT_EQ(Cp(3, *cp), Encoded(*cp)) << cp->TypeIndex;
}
