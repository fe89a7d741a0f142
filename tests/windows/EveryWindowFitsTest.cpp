// Every window opened as a user opens it, inside the main window at its own fixed size, shows
// each control and each text whole, in English and in German.
#include "actuator/SettleLayouts.h"
#include "actuator/fSearchMotors.h"
#include "actuator/fWendeAssi.h"
#include "actuator/formActrBlindConfig.h"
#include "actuator/formContactSet.h"
#include "controller/fControllerMatrixView.h"
#include "controller/formControllerTransitState.h"
#include "controllerfile/AutomatonCp.h"
#include "controllerfile/ControllerDescriptionFile.h"
#include "controllerfile/ControllerMatrix.h"
#include "core/BaseRes.h"
#include "core/SmallWindows.h"
#include "datapoints/SpinEdit.h"
#include "platform/Settings.h"
#include "platformwidgets/Dialogs.h"
#include "platformwidgets/InputState.h"
#include "sensor/formTime.h"
#include "shell/Features.h"
#include "shell/Startup.h"
#include "support/Harness.h"
#include "support/WindowFits.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <functional>
#include <memory>

namespace {

const QString kNet = QStringLiteral("FitNet");

// The demo's controller type: the sample description loaded into the first controller of
// "VARDEK 1", as the description loader tool does.
void LoadSampleDescription(lns::Network &network)
{
    const auto system = network.Systems()->Item(1);
    const auto object = system->Subsystems()
                            ->Item(QStringLiteral("Subsystem 1"))
                            ->AppDevices()
                            ->Item(QStringLiteral("VARDEK 1"))
                            ->Interface()
                            ->lonmarkObjects()
                            ->Item(QStringLiteral("BlindsController[0]"));
    const auto file = controllerfile::ControllerDescription::Load(
        QStringLiteral(VARDEK_DEVICES_DIR "/SunBlind.INI"));
    ASSERT_TRUE(controllerfile::ValidateDescription(file, system).Valid());
    for (const controllerfile::AutomatonCp *cp :
        { &controllerfile::InputStateCp, &controllerfile::TransitConditionCp,
            &controllerfile::OutputStateCp, &controllerfile::HeartbeatReactionCp }) {
        QString hex;
        for (int e = 0; e < cp->Dimension; ++e)
            hex += controllerfile::EncodeDescriptionElement(file, cp->TypeIndex, e);
        for (const auto &p : *object->ConfigProperties())
            if (p->TypeIndex() == cp->TypeIndex && p->Dimension() == cp->Dimension)
                p->SetRawValues(0, cp->Dimension, QByteArray::fromHex(hex.toLatin1()));
    }
    ASSERT_TRUE(
        controllerfile::StoreControllerDescription(system, file.TypeDescription(), { object }));
}

class WindowFitsTest : public PlugInTest, public ::testing::WithParamInterface<int>
{
protected:
    static void SetUpTestSuite()
    {
        core::LoadLanguage();
        BuildNetwork(kNet, { { "Subsystem 1", { "VARDEK 1", "VARDEK 2" } } },
            [](lns::Network &network) { LoadSampleDescription(network); });
    }
    static void TearDownTestSuite() { RemoveNetworkFiles(kNet); }

    void SetUp() override
    {
        PlugInTest::SetUp();
        core::gLanguage() = qint16(GetParam());
        core::LoadLanguage();
        shell::InstallQtTranslation(); // Qt's own texts in the language, as at a start
        core::gInvalidText() = core::GetResString(992);
        platform::SaveSetting(
            QStringLiteral("Optionen"), QStringLiteral("MsgIfCommFailure"), QStringLiteral("0"));
        api = std::make_unique<shell::LNSPlugInAPI>();
        api->SetnetworkName(kNet);
        for (int n = 1; n <= 2; ++n)
            api->SendCommand(
                13, 7, DevicePathIn(kNet, "Subsystem 1", "VARDEK " + QString::number(n)));
        for (int text : { 466, 454 })
            shell::gFeatures()
                ->Add(QString::number(text), core::GetResString(text), 0, 0, 0, {}, {})
                ->SetBerechtigung(shell::READ_AND_WRITE_PERMISSION);
        api->SetVisible(true);
    }
    void TearDown() override
    {
        if (auto *view = controller::fControllerMatrixView::Loaded())
            delete view;
        if (mainwindow::LoadedMainWindow())
            mainwindow::LoadedMainWindow()->InitForms();
        platformwidgets::ResetInputState();
        PlugInTest::TearDown();
    }

    // The faults of the window, unless it is still placed in twips.
    void Check(QWidget *window, const QString &how)
    {
        if (!window)
            return;
        for (const QString &fault : fits::WindowFaults(window))
            faults << how + QStringLiteral(": ") + fault;
    }
    // Checks the modal window of type Window that `open` shows, then closes it.
    template <class Window> void CheckModal(const QString &how, const std::function<void()> &open)
    {
        bool seen = false;
        QTimer poll; // gone with this frame, so it never fires after the step
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *window = qobject_cast<Window *>(QApplication::activeModalWidget());
            if (!window || seen)
                return;
            poll.stop();
            seen = true;
            Check(window, how);
            window->close();
        });
        poll.start();
        open();
        EXPECT_TRUE(seen) << how.toStdString();
    }

    QStringList faults;
};

TEST_P(WindowFitsTest, EveryWindowFits)
{
    mainwindow::fMain *window = mainwindow::MainWindow();
    ASSERT_EQ(window->size(), QSize(774, 533));
    // A node of every kind as the user selects it (the kind is the key without its numbers;
    // nodes of one kind open the same window), with every window then in the main window.
    tree::ftree *tree = ui::Tree();
    tree->trvObjects->expandAll();
    QStringList keys, kinds;
    for (QTreeWidgetItemIterator it(tree->trvObjects); *it; ++it) {
        const QString key = tree::ftree::NodeKey(*it);
        const QString kind = key.left(key.indexOf(QRegularExpression(QStringLiteral("[0-9]"))));
        if (!kinds.contains(kind)) {
            kinds << kind;
            keys << key;
        }
    }
    ASSERT_TRUE(keys.contains(QStringLiteral("BCoTypeMatrix00000000")));
    for (const QString &key : keys) {
        ui::Select(key);
        for (QWidget *w : window->LoadedWindows())
            if (w->isVisible())
                Check(w, key);
    }

    // The clock page's daylight-saving section, open, with the factory rule ("last week" of a
    // month) in both of its modes.
    ui::Select(QStringLiteral("NodUhrzeit00000"));
    auto *clock = ui::Page<sensor::formTime>("formTime");
    ASSERT_NE(clock, nullptr);
    if (!clock->IsSectionExpanded())
        ui::ClickOn(clock->cmdSummerWinter);
    ASSERT_TRUE(clock->IsSectionExpanded());
    clock->btnFactoryPresets_Click();
    for (int mode = 0; mode < 2; ++mode) {
        const QString how = QStringLiteral("clock, daylight saving, ")
            + (clock->IsDayNumberMode() ? "day numbers" : "month, week, day");
        QCoreApplication::processEvents(); // the layout after the change of mode
        Check(clock, how);
        clock->cmdChangeType_Click();
    }
    // The week as the device's rule shows it: "last week".
    clock->SpinEditBeginWeek->SetText(core::GetResString(169));
    QCoreApplication::processEvents();
    Check(clock, QStringLiteral("clock, last week"));
    platformwidgets::DialogScript::expectMsgBox(platformwidgets::vbNo); // the rule is not sent

    // The transition matrix view, from a click on a state of the graph.
    ui::Select(QStringLiteral("BCoTypeMatrix00000000"));
    auto *graph = ui::Page<controller::formControllerTransitState>("formControllerTransitState");
    ASSERT_NE(graph, nullptr);
    QTest::mouseClick(graph->fraPaint, Qt::LeftButton, {}, graph->BoxOnScreen(1).center());
    ASSERT_NE(controller::fControllerMatrixView::Loaded(), nullptr);
    Check(controller::fControllerMatrixView::Loaded(), QStringLiteral("matrix view"));
    delete controller::fControllerMatrixView::Loaded();

    // The motor tools, from the Edit menu and from a channel.
    window->menEdit_Click();
    CheckModal<actuator::fSearchMotors>(QStringLiteral("Edit menu"),
        [&] { window->findChild<QAction *>("menSearchMotorsOfDevices")->trigger(); });
    window->menEdit_Click();
    CheckModal<actuator::fWendeAssi>(QStringLiteral("Edit menu"),
        [&] { window->findChild<QAction *>("menTurnPulses")->trigger(); });
    ui::Select(QStringLiteral("BAcBehangparameter00000"));
    auto *blind = ui::Page<actuator::formActrBlindConfig>("formActrBlindConfig");
    ASSERT_NE(blind, nullptr);
    ASSERT_TRUE(blind->cmdTurnAssi->isEnabled());
    CheckModal<actuator::fWendeAssi>(
        QStringLiteral("blind parameters"), [&] { blind->cmdTurnAssi->click(); });

    // The verification's Esc hint where the user looks while it runs, the page not scrolled.
    ui::Select(QStringLiteral("DevContactSet00000"));
    auto *motors = ui::Page<actuator::formContactSet>("formContactSet");
    ASSERT_NE(motors, nullptr);
    motors->cmdVerifyData->setText(core::GetResString(455));
    actuator::SettleLayouts();
    const auto *view = motors->findChild<QScrollArea *>(QStringLiteral("scrBody"))->viewport();
    const QRect hint(
        motors->cmdVerifyData->mapTo(view, QPoint(0, 0)), motors->cmdVerifyData->size());
    if (!view->rect().contains(hint))
        faults << QStringLiteral("motor assignment: the Esc hint at %1..%2 of a view %3 wide")
                      .arg(hint.left())
                      .arg(hint.right())
                      .arg(view->width());
    Check(motors, QStringLiteral("motor assignment, verifying"));
    motors->cmdVerifyData->setText(core::GetResString(137));
    // Its other view, the motor table.
    motors->cmdManageMotors->click();
    actuator::SettleLayouts();
    Check(motors, QStringLiteral("motor table"));

    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n"
                                  << faults.join(QLatin1Char('\n')).toStdString();
}

// A status text longer than its line stays readable: the line shows what it can beside the
// progress bar, never under it, and its tooltip holds the whole text.
TEST_P(WindowFitsTest, LongStatusTextsAreReadableWhole)
{
    mainwindow::fMain *window = mainwindow::MainWindow();
    ASSERT_EQ(window->size(), QSize(774, 533));
    auto *line = window->findChild<QLabel *>(QStringLiteral("StatusBar1(1)"));
    auto *progress = window->findChild<QProgressBar *>(QStringLiteral("ProgressBar1"));
    ASSERT_NE(line, nullptr);
    ASSERT_NE(progress, nullptr);
    // Refusals that say nothing was written, the longest first; the ready text fits.
    for (int text : { 41, 1271, 32, 903 }) {
        const QString shown = core::GetResString(text);
        window->SetStatusBarText(shown, 1, 0);
        QCoreApplication::processEvents(); // the status bar lays out its panels
        const QString how = QStringLiteral("status text %1").arg(text);
        Check(window->statusBar(), how);
        EXPECT_EQ(window->StatusText(1), shown) << how.toStdString();
        const QRect bar(progress->mapTo(window, QPoint(0, 0)), progress->size());
        const QRect at(line->mapTo(window, QPoint(0, 0)), line->size());
        if (at.intersects(bar))
            faults << how + QStringLiteral(": the line runs under the progress bar");
    }
    EXPECT_TRUE(line->toolTip().isEmpty()) << "a text that fits needs no tooltip";
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n"
                                  << faults.join(QLatin1Char('\n')).toStdString();
}

// A message box shows its title whole: the box is as wide as the title with the frame's buttons.
TEST_P(WindowFitsTest, MessageBoxTitlesAreWhole)
{
    platformwidgets::DialogScript::setEnabled(false);
    CheckModal<QMessageBox>(QStringLiteral("message box"),
        [] { platformwidgets::MsgBox(QStringLiteral("OK?"), platformwidgets::vbOKOnly); });
    CheckModal<QInputDialog>(
        QStringLiteral("input box"), [] { platformwidgets::InputBox(QStringLiteral("Name?")); });
    platformwidgets::DialogScript::setEnabled(true);
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n"
                                  << faults.join(QLatin1Char('\n')).toStdString();
}

// The communication-failure notice shows its title whole.
TEST_P(WindowFitsTest, TheCommunicationFailureNoticeShowsItsTitleWhole)
{
    CheckModal<core::formMsg>(QStringLiteral("communication-failure notice"), [] {
        core::formMsg notice;
        platformwidgets::ExecModal(notice);
    });
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n"
                                  << faults.join(QLatin1Char('\n')).toStdString();
}

// The file dialog's own boxes, as Edit > save device configuration shows them for a name typed
// into a folder that does not exist and for a new file: their titles whole, their texts in the
// user's language.
TEST_P(WindowFitsTest, TheFileDialogsBoxesShowTheirTitlesWholeInTheLanguage)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const struct
    {
        const char *how;
        QString typed;
        QString prompt;
    } cases[] = {
        { "a folder that does not exist", folder.filePath(QStringLiteral("none/VARDEK 1.KDC")),
            core::GetResString(1440).arg(QDir::toNativeSeparators(folder.filePath("none"))) },
        { "a new file", folder.filePath(QStringLiteral("VARDEK 1.KDC")),
            core::GetResString(1441).arg(QStringLiteral("VARDEK 1.KDC")) },
    };
    platformwidgets::DialogScript::setEnabled(false);
    for (const auto &c : cases) {
        QStringList prompts;
        int shown = 0;
        QTimer poll; // the file dialog takes the name, then goes when its box was answered
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                prompts << box->text();
                Check(box, QLatin1String(c.how));
                box->close();
            } else if (auto *files = qobject_cast<QFileDialog *>(modal)) {
                auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                if (++shown > 1 || !name) {
                    files->reject();
                    return;
                }
                name->setText(c.typed);
                static_cast<QDialog *>(files)->accept(); // public there
            }
        });
        poll.start();
        platformwidgets::CommonDialog dialog;
        dialog.DialogTitle = core::GetResString(999) + QStringLiteral(" [VARDEK 1]");
        dialog.InitDir = folder.path();
        dialog.DefaultExt = QStringLiteral(".KDC");
        dialog.Flags = 0x20280A; // as the export asks: the folder must exist, a new file is asked
        dialog.ShowSave();
        poll.stop();
        EXPECT_EQ(prompts, QStringList { c.prompt }) << c.how;
    }
    platformwidgets::DialogScript::setEnabled(true);
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n"
                                  << faults.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowFitsTest, ::testing::Values(0, 1),
    [](const ::testing::TestParamInfo<int> &info) {
        return std::string(info.param == 0 ? "English" : "German");
    });

} // namespace

namespace {

// A view whose content stays put whatever its scroll bars say.
class StuckArea : public QScrollArea
{
protected:
    void scrollContentsBy(int, int) override { }
};

} // namespace

// A label cut short is a fault, also when its tooltip holds its text (only the status panels end
// a long text in "…"); a dialog needs its title's width and eight line heights for the frame.
TEST(WindowFaults, FindCutLabelsAndTitles)
{
    const QFontMetrics title = [] {
        QFont font = QApplication::font("QMdiSubWindowTitleBar");
        font.setBold(true);
        return QFontMetrics(font);
    }();
    const struct
    {
        const char *fault;
        std::function<QWidget *()> build;
    } cases[] = {
        { "needs",
            [] {
                auto *window = new QWidget;
                auto *label
                    = new QLabel(QStringLiteral("A text far longer than its label"), window);
                label->setToolTip(label->text());
                label->setGeometry(0, 0, 40, 30);
                window->resize(200, 50);
                return window;
            } },
        { "title",
            [&] {
                auto *dialog = new QDialog;
                dialog->setWindowTitle(QStringLiteral("Save device configuration [VARDEK 1]"));
                dialog->resize(
                    title.horizontalAdvance(dialog->windowTitle()) + 7 * title.height(), 50);
                return dialog;
            } },
    };
    for (const auto &c : cases) {
        const std::unique_ptr<QWidget> window(c.build());
        window->setObjectName(QStringLiteral("fixture"));
        window->show();
        QCoreApplication::processEvents();
        const QStringList found = fits::WindowFaults(window.get());
        EXPECT_TRUE(found.join(u'\n').contains(QLatin1String(c.fault)))
            << c.fault << ": " << found.join(u'\n').toStdString();
    }
}

// The faults a view's scroll bars can hide: a control they cannot bring into view, a thumb that
// does not move the content, a second bar drawn over the view's own.
TEST(WindowFaults, FindControlsTheScrollBarsDoNotReach)
{
    const struct
    {
        const char *fault;
        std::function<void(QWidget &window, QScrollArea *&area)> build;
    } cases[] = {
        { "out of reach of the scroll bars",
            [](QWidget &window, QScrollArea *&area) {
                area = new QScrollArea(&window);
                area->setWidget(new QWidget);
                area->widget()->resize(300, 50);
                (new QWidget(area->widget()))->setGeometry(280, 0, 20, 20);
                area->setGeometry(0, 0, 200, 100);
                window.show();
                QCoreApplication::processEvents();
                // A range that lags the content, as when the other bar came after it was set.
                area->horizontalScrollBar()->setRange(0, 80);
            } },
        { "at its end shows the content from",
            [](QWidget &window, QScrollArea *&area) {
                area = new StuckArea;
                area->setParent(&window);
                area->setWidget(new QWidget);
                area->widget()->resize(300, 50);
                area->setGeometry(0, 0, 200, 100);
                window.show();
                QCoreApplication::processEvents();
            } },
        { "two scroll bars over each other",
            [](QWidget &window, QScrollArea *&area) {
                area = new QScrollArea(&window);
                area->setWidget(new QWidget);
                area->widget()->resize(300, 50);
                area->setGeometry(0, 0, 200, 100);
                window.show();
                QCoreApplication::processEvents();
                auto *other = new QScrollBar(Qt::Horizontal, &window);
                other->setGeometry(area->horizontalScrollBar()->parentWidget()->geometry());
                other->show();
            } },
    };
    for (const auto &c : cases) {
        QWidget window;
        window.setObjectName(QStringLiteral("fixture"));
        window.resize(220, 120);
        QScrollArea *area = nullptr;
        c.build(window, area);
        const QStringList found = fits::WindowFaults(&window);
        EXPECT_TRUE(found.join(u'\n').contains(QLatin1String(c.fault)))
            << c.fault << ": " << found.join(u'\n').toStdString();
    }
    // The same view, well made, has none of them.
    QWidget window;
    auto *area = new QScrollArea(&window);
    area->setWidget(new QWidget);
    area->widget()->resize(300, 50);
    (new QWidget(area->widget()))->setGeometry(280, 0, 20, 20);
    area->setGeometry(0, 0, 200, 100);
    window.resize(220, 120);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(fits::WindowFaults(&window).join(u'\n').toStdString(), "");
}
