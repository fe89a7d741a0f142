// The page skeleton, through its telling member: the heartbeat interval page.
#include "SensorFixture.h"
#include "datapoints/SpinEdit.h"
#include "sensor/formSteps.h"
#include "support/WindowSystemInput.h"

#include <QAction>
#include <QLabel>
#include <functional>

using platformwidgets::DialogScript;

namespace {

class HeartbeatPage : public SensorTest
{
protected:
    // Two devices; sensor 0 of device 1 holds 30 s, and its page is open.
    void OpenPage()
    {
        OpenDevices(2);
        SetPacked(NvCp(1, 4, "SendHeartbeat"), "1E");
        Press("BSeSndHrtbt00000");
        page = Page<sensor::formSteps>("formSteps");
        ASSERT_NE(page, nullptr);
    }
    void LeaveTextBox()
    {
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(page->txtSteps, &out);
    }
    QString Text() const { return page->txtSteps->text(); }

    // The main window shown and active, as the user has it; hidden again when the test ends.
    void ShowMainWindow()
    {
        QWidget *window = mainwindow::MainWindow();
        window->show();
        window->activateWindow();
        m_shown = true;
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    void TearDown() override
    {
        if (m_shown && mainwindow::LoadedMainWindow())
            mainwindow::LoadedMainWindow()->hide();
        SensorTest::TearDown();
    }

    sensor::formSteps *page = nullptr;

private:
    bool m_shown = false;
};

} // namespace

TEST_F(HeartbeatPage, ShowsTheDeviceValueAndWritesToEveryTickedTarget)
{
    OpenPage();
    EXPECT_EQ(page->lblAll->text(), "VARDEK 1\\BlindsSwitch[0]\\" + core::GetResString(975));
    EXPECT_EQ(Text(), "30");
    EXPECT_EQ(page->spinSteps->Value(), 30);
    EXPECT_EQ(page->lblSteps->text(), core::GetResString(1182));
    EXPECT_EQ(page->lblSteps->toolTip(), "1, 2, ...254, " + core::gInvalidText());
    EXPECT_FALSE(page->btnWrite->isEnabled());
    EXPECT_TRUE(page->btnRead->isEnabled());
    EXPECT_TRUE(page->btnReset->isEnabled());
    EXPECT_FALSE(page->GetDisplayedCpItems()->Item(1)->Changed());

    Type(page->txtSteps, "45");
    EXPECT_TRUE(page->btnWrite->isEnabled());
    EXPECT_TRUE(page->GetDisplayedCpItems()->Item(1)->Changed());
    Tick(7, true); // sensor 0 of device 2
    page->btnWrite->click();
    EXPECT_EQ(Packed(NvCp(1, 4, "SendHeartbeat")), "2D");
    EXPECT_EQ(Packed(NvCp(2, 4, "SendHeartbeat")), "2D");
    EXPECT_EQ(Packed(NvCp(2, 5, "SendHeartbeat")), "FF"); // another sensor stays as it was
    EXPECT_FALSE(page->btnWrite->isEnabled());
    EXPECT_FALSE(page->GetDisplayedCpItems()->Item(1)->Changed());
}

TEST_F(HeartbeatPage, UsesTheCpOfTheSensorsOwnOutput)
{
    OpenDevices(1);
    SetPacked(NvCp(1, 6, "SendHeartbeat"), "0A"); // nvoSwitch_3
    Press("BSeSndHrtbt02000");
    EXPECT_EQ(Page<sensor::formSteps>("formSteps")->txtSteps->text(), "10");
}

TEST_F(HeartbeatPage, EditorStepsWrapsAndMarksInvalidEntries)
{
    OpenPage();
    QTest::keyClick(page->txtSteps, Qt::Key_Up);
    EXPECT_EQ(Text(), "31");
    QTest::keyClick(page->txtSteps, Qt::Key_Down);
    QTest::keyClick(page->txtSteps, Qt::Key_Down);
    EXPECT_EQ(Text(), "29");
    EXPECT_EQ(page->spinSteps->Value(), 29);

    // The maximum is taken like any other value, so Up goes on from it.
    Type(page->txtSteps, "254");
    EXPECT_EQ(page->spinSteps->Value(), 254);
    EXPECT_FALSE(ShowsError(page->txtSteps));
    QTest::keyClick(page->txtSteps, Qt::Key_Up);
    EXPECT_EQ(Text(), core::gInvalidText());
    QTest::keyClick(page->txtSteps, Qt::Key_Down);
    EXPECT_EQ(Text(), "254");

    // The minimum typed as a number is the invalid value.
    Type(page->txtSteps, "0");
    EXPECT_EQ(Text(), core::gInvalidText());
    EXPECT_EQ(page->spinSteps->Value(), 0);
    EXPECT_FALSE(ShowsError(page->txtSteps));
    EXPECT_EQ(page->GetDisplayedValueAsHex(1, 0), "FF");

    // Out of range: white on red, the up-down keeps its value, and nothing is written.
    Type(page->txtSteps, "12");
    Type(page->txtSteps, "300");
    EXPECT_EQ(Text(), "300");
    EXPECT_TRUE(ShowsError(page->txtSteps));
    EXPECT_EQ(page->spinSteps->Value(), 30); // from typing "30" on the way
    page->btnWrite->click();
    EXPECT_EQ(Packed(NvCp(1, 4, "SendHeartbeat")), "1E");
    EXPECT_TRUE(page->btnWrite->isEnabled());
    EXPECT_TRUE(page->GetDisplayedCpItems()->Item(1)->Changed());

    // Back in range: the saved colours again; leaving the box takes the entry.
    Type(page->txtSteps, "20");
    EXPECT_FALSE(ShowsError(page->txtSteps));
    LeaveTextBox();

    // An emptied box gets back the text it last took, in the saved colours, when it is left.
    Type(page->txtSteps, "");
    LeaveTextBox();
    EXPECT_EQ(Text(), "20");
    EXPECT_FALSE(ShowsError(page->txtSteps));

    // Return writes.
    QTest::keyClick(page->txtSteps, Qt::Key_Return);
    EXPECT_EQ(Packed(NvCp(1, 4, "SendHeartbeat")), "14");
    EXPECT_FALSE(page->btnWrite->isEnabled());
}

TEST_F(HeartbeatPage, ReadEnablesWriteWhenTheDeviceHoldsAnotherValue)
{
    OpenPage();
    SetPacked(NvCp(1, 4, "SendHeartbeat"), "3C");
    page->btnRead->click();
    EXPECT_EQ(Text(), "60");
    EXPECT_TRUE(page->btnWrite->isEnabled());
    EXPECT_FALSE(page->GetDisplayedCpItems()->Item(1)->Changed());
}

TEST_F(HeartbeatPage, SendChangesQuestionWhenAnotherNodeIsSelected)
{
    OpenPage();
    const QString other = QStringLiteral("BSeSndHrtbt01000");
    const auto pressOther = [&] {
        QTreeWidget *nodes = Tree()->trvObjects;
        QTest::mouseClick(nodes->viewport(), Qt::LeftButton, {},
            nodes->visualItemRect(Tree()->Node(other)).center());
    };

    // Nothing changed: no question.
    Press(other);
    Press("BSeSndHrtbt00000");
    page = Page<sensor::formSteps>("formSteps");

    // Cancel keeps the page with the typed value.
    Type(page->txtSteps, "45");
    DialogScript::expectMsgBox(platformwidgets::vbCancel, core::GetResString(1269));
    pressOther();
    EXPECT_EQ(tree::gSelectedNode(), "BSeSndHrtbt00000");
    ASSERT_EQ(Page<sensor::formSteps>("formSteps"), page);
    EXPECT_EQ(Text(), "45");
    ASSERT_EQ(DialogScript::shown().size(), 1);
    EXPECT_EQ(DialogScript::shown()[0].buttons,
        platformwidgets::vbYesNoCancel + platformwidgets::vbQuestion);

    // No drops the change.
    DialogScript::expectMsgBox(platformwidgets::vbNo);
    pressOther();
    EXPECT_EQ(tree::gSelectedNode(), other);
    EXPECT_EQ(Packed(NvCp(1, 4, "SendHeartbeat")), "1E");

    // Yes writes first.
    Press("BSeSndHrtbt00000");
    page = Page<sensor::formSteps>("formSteps");
    Type(page->txtSteps, "46");
    DialogScript::expectMsgBox(platformwidgets::vbYes);
    pressOther();
    EXPECT_EQ(tree::gSelectedNode(), other);
    EXPECT_EQ(Packed(NvCp(1, 4, "SendHeartbeat")), "2E");
}

// Every way of leaving a page asks the send question while the page holds an unsent change or
// a refused entry; Cancel (No where the question has no Cancel) keeps the page and the entry.
TEST_F(HeartbeatPage, EveryWayOfLeavingAsksAboutWhatIsNotSent)
{
    OpenPage();
    struct Entry
    {
        const char *what, *node, *page;
        std::function<void(QWidget *)> enter;
    };
    const Entry entries[] = {
        { "a changed value", "BSeSndHrtbt00000", "formSteps",
            [](QWidget *p) { ui::Type(static_cast<sensor::formSteps *>(p)->txtSteps, "45"); } },
        { "a refused entry", "BAcTiming00000", "formActrTiming",
            [](QWidget *p) {
                auto *spin = p->findChild<datapoints::SpinEdit *>("SpinEditTimingDelay");
                ASSERT_NE(spin, nullptr);
                ui::Type(spin->findChild<QLineEdit *>("Text1"), "99"); // above 38.1 s
            } },
    };
    struct Way
    {
        const char *what;
        int answer; // Read asks Yes/No, the others Yes/No/Cancel
        std::function<void(QWidget *)> leave;
    };
    const QString other = QStringLiteral("BSeSndHrtbt01000");
    const Way ways[] = {
        { "the page's own close", platformwidgets::vbCancel,
            [](QWidget *p) { p->parentWidget()->close(); } },
        { "another node by mouse", platformwidgets::vbCancel,
            [&](QWidget *) { ui::Press(other); } },
        { "another node by keyboard", platformwidgets::vbCancel,
            [&](QWidget *) {
                Tree()->trvObjects->setCurrentItem(Tree()->Node(other));
                QTest::keyClick(Tree()->trvObjects, Qt::Key_Return);
            } },
        { "Read", platformwidgets::vbNo,
            [](QWidget *p) { p->findChild<QPushButton *>("btnRead")->click(); } },
        { "the tree rebuilt (host command, import)", platformwidgets::vbCancel,
            [](QWidget *) { core::Window().RebuildTree(); } },
        { "File, End", platformwidgets::vbCancel,
            [](QWidget *) {
                mainwindow::MainWindow()->findChild<QAction *>("menClose")->trigger();
            } },
        { "the main window's close", platformwidgets::vbCancel,
            [](QWidget *) { mainwindow::MainWindow()->close(); } },
    };
    for (const Entry &entry : entries) {
        if (&entry != entries) // the entry left on the page before is dropped
            DialogScript::expectMsgBox(platformwidgets::vbNo, core::GetResString(1206));
        Press(QLatin1String(entry.node));
        EXPECT_EQ(DialogScript::finish(), QStringList());
        for (const Way &way : ways) {
            SCOPED_TRACE(std::string(entry.what) + ", " + way.what);
            QWidget *shown = ui::Page<QWidget>(entry.page);
            ASSERT_NE(shown, nullptr);
            entry.enter(shown);
            DialogScript::expectMsgBox(way.answer, core::GetResString(1206));
            way.leave(shown);
            EXPECT_EQ(DialogScript::finish(), QStringList());
            EXPECT_EQ(ui::Page<QWidget>(entry.page), shown);
            EXPECT_TRUE(shown->isVisibleTo(mainwindow::MainWindow()));
            EXPECT_EQ(tree::gSelectedNode(), QLatin1String(entry.node));
            EXPECT_EQ(endCount, 0);
        }
    }
}

// What runs while the page's question is up (a host command, say) may unload the pages or
// delete the asking one: the main window's unload leaves the asking page, whose answer still
// acts; a page deleted outright is not touched after its question.
TEST_F(HeartbeatPage, TheQuestionOutlivesWhatRunsWhileItIsUp)
{
    const struct
    {
        const char *what;
        std::function<void(QWidget *)> meanwhile;
        bool pageStays;
        const char *device;
    } cases[] = {
        { "the pages unloaded", [](QWidget *) { mainwindow::MainWindow()->InitForms(); }, true,
            "2D" },
        { "the page deleted", [](QWidget *p) { delete p->parentWidget(); }, false, "1E" },
    };
    OpenPage();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetPacked(NvCp(1, 4, "SendHeartbeat"), "1E");
        Press("BSeSndHrtbt00000");
        page = Page<sensor::formSteps>("formSteps");
        ASSERT_NE(page, nullptr);
        Type(page->txtSteps, "45");
        const QPointer<sensor::formSteps> asking = page;
        DialogScript::expectMsgBox(
            platformwidgets::vbYes, core::GetResString(1206), [&] { c.meanwhile(page); });
        EXPECT_EQ(page->CustomQueryUnload(3), c.pageStays);
        EXPECT_EQ(!asking.isNull(), c.pageStays);
        EXPECT_EQ(Packed(NvCp(1, 4, "SendHeartbeat")), QLatin1String(c.device));
        mainwindow::MainWindow()->InitForms();
    }
}

// A question that ends in a failure is not left open: the page can go afterwards.
TEST_F(HeartbeatPage, AQuestionEndedByAFailureIsNotLeftOpen)
{
    OpenPage();
    Type(page->txtSteps, "45");
    DialogScript::expectMsgBox(platformwidgets::vbNo, core::GetResString(1206),
        [] { throw std::runtime_error("the box failed"); });
    EXPECT_THROW(page->CustomQueryUnload(3), std::runtime_error);
    EXPECT_FALSE(page->QuestionOpen());
}

TEST_F(HeartbeatPage, YesWithAFailedWriteKeepsThePageAndTheChange)
{
    OpenPage();
    Type(page->txtSteps, "45");
    Channel().SetOffline(*shell::gOpenedDevices().at(0), true);
    DialogScript::expectMsgBox(platformwidgets::vbYes);
    EXPECT_FALSE(page->CustomQueryUnload(3));
    EXPECT_TRUE(page->GetDisplayedCpItems()->Item(1)->Changed());
    EXPECT_TRUE(page->btnWrite->isEnabled());
}

// Write, and Yes in the leave question, with no object ticked: nothing goes out, the change
// stays, and the status line says why.
TEST_F(HeartbeatPage, NothingTickedWritesNothingAndSaysSo)
{
    OpenPage();
    Type(page->txtSteps, "45");
    Tick(1, false);
    const std::function<bool()> ways[] = {
        [&] {
            page->btnWrite->click();
            return true;
        },
        [&] {
            DialogScript::expectMsgBox(platformwidgets::vbYes);
            return !page->CustomQueryUnload(3);
        },
    };
    for (const auto &write : ways) {
        mainwindow::MainWindow()->SetStatusBarText(QString(), 1, 0);
        mainwindow::MainWindow()->ShowStatusError(false);
        EXPECT_TRUE(write()); // the page stays
        EXPECT_EQ(mainwindow::MainWindow()->StatusText(1), core::GetResString(1434));
        EXPECT_EQ(mainwindow::MainWindow()->StatusPicture(), 3);
        EXPECT_EQ(Packed(NvCp(1, 4, "SendHeartbeat")), "1E");
        EXPECT_TRUE(page->GetDisplayedCpItems()->Item(1)->Changed());
        EXPECT_TRUE(page->btnWrite->isEnabled());
    }
}

// A refused entry left for a block's info pane (No drops it): the line says "Ready" beside the
// idle picture; the refusal's error picture went with its text.
TEST_F(HeartbeatPage, LeavingARefusalForTheInfoPaneEndsItsErrorPicture)
{
    OpenDevices(1);
    Press("BAcTiming00000");
    auto *timing = ui::Page<QWidget>("formActrTiming");
    ASSERT_NE(timing, nullptr);
    auto *spin = timing->findChild<datapoints::SpinEdit *>("SpinEditTimingDelay");
    ASSERT_NE(spin, nullptr);
    ui::Type(spin->findChild<QLineEdit *>("Text1"), "99"); // above 38.1 s
    mainwindow::fMain *window = mainwindow::MainWindow();
    ASSERT_EQ(window->StatusPicture(), 3);
    DialogScript::expectMsgBox(platformwidgets::vbNo, core::GetResString(1206));
    Press("BAc00000");
    EXPECT_EQ(DialogScript::finish(), QStringList());
    EXPECT_EQ(tree::gSelectedNode(), "BAc00000");
    EXPECT_EQ(window->StatusText(1), core::GetResString(903));
    EXPECT_NE(window->StatusPicture(), 3);
}

TEST_F(HeartbeatPage, AWriteFailingOnOneTargetIsAFailure)
{
    OpenPage();
    Type(page->txtSteps, "45");
    Tick(7, true);
    Channel().SetOffline(*shell::gOpenedDevices().at(0), true);
    page->btnWrite->click();
    EXPECT_EQ(Packed(NvCp(2, 4, "SendHeartbeat")), "2D");
    EXPECT_TRUE(page->btnWrite->isEnabled());
    EXPECT_TRUE(page->GetDisplayedCpItems()->Item(1)->Changed());
}

TEST_F(HeartbeatPage, ResetAsksToSendChangesThenToReset)
{
    OpenPage();
    const auto resets = [] {
        int n = 0;
        for (const lns::CallRecord &call : Channel().CallLog())
            n += call.operation == "Reset" && call.device == "VARDEK 1";
        return n;
    };
    Type(page->txtSteps, "45");
    DialogScript::expectMsgBox(
        platformwidgets::vbNo, core::GetResString(1268)); // Yes/No: send changes?
    DialogScript::expectMsgBox(platformwidgets::vbNo, core::GetResString(1252));
    page->btnReset->click();
    EXPECT_EQ(resets(), 0);
    const auto shown = DialogScript::shown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].buttons, platformwidgets::vbYesNo + platformwidgets::vbQuestion);
    EXPECT_EQ(shown[1].buttons, platformwidgets::vbYesNoCancel + platformwidgets::vbQuestion);
    EXPECT_EQ(shown[1].title, core::PlugInName());

    DialogScript::expectMsgBox(platformwidgets::vbNo);
    DialogScript::expectMsgBox(platformwidgets::vbYes, core::GetResString(1252));
    page->btnReset->click();
    EXPECT_EQ(resets(), 1);
    EXPECT_EQ(Packed(NvCp(1, 4, "SendHeartbeat")), "1E");
}

TEST_F(HeartbeatPage, WithoutWritePermissionNothingAsksOrWrites)
{
    OpenDevices(1);
    SetPacked(NvCp(1, 4, "SendHeartbeat"), "FF");
    page = sensor::formSteps::Load();
    page->ShowForm(Object(1, 1), false, true, 2, 4);
    EXPECT_FALSE(page->btnWrite->isEnabled());
    EXPECT_FALSE(page->btnReset->isEnabled());
    Type(page->txtSteps, "45");
    EXPECT_FALSE(page->btnWrite->isEnabled());
    EXPECT_TRUE(page->CustomQueryUnload(3)); // no question
    page->SyncDbToCurrentView();
    EXPECT_EQ(Packed(NvCp(1, 4, "SendHeartbeat")), "FF");
}

TEST_F(HeartbeatPage, ReceiveMonitoringTwinFindsNoCpOnThisDevice)
{
    OpenDevices(1);
    auto *twin = sensor::formRecHrtBt::Load();
    twin->ShowForm(Object(1, 1), true, true, 2, 4);
    EXPECT_EQ(twin->objectName(), "formRecHrtBt");
    EXPECT_EQ(twin->lblAll->text(), "VARDEK 1\\BlindsSwitch[0]\\" + core::GetResString(1188));
    EXPECT_EQ(twin->lblSteps->text(), core::GetResString(1295));
    EXPECT_EQ(twin->GetDisplayedCpItems()->Item(1)->TypeIndex(), 12);
    EXPECT_TRUE(twin->GetDisplayedCpItems()->Item(1)->Name().isEmpty());
}

// A press on another node that reaches the program right behind a press on Write or Read (both
// waiting in the window system's queue, as a quick user or a stalled moment delivers them) does
// not run inside their work: it comes to a busy window and is dropped. The work ends as the user
// asked it, no send question comes over it, and the page outlives it; No answers whatever
// question comes and sends nothing.
TEST_F(HeartbeatPage, ATreePressRightBehindWriteOrReadWaitsForTheirWork)
{
    const auto click = [](const char *button) {
        return [button](QWidget *p) { QueueClick(p->findChild<QPushButton *>(button)); };
    };
    const struct
    {
        const char *what, *node, *page, *typed;
        std::function<void(QWidget *)> start;
        int questions; // Read's own question about the entry
        const char *device;
        bool stays;
    } cases[] = {
        { "no work: the press selects", "BSeSndHrtbt00000", "formSteps", nullptr,
            [](QWidget *) {}, 0, "1E", false },
        { "Write", "BSeSndHrtbt00000", "formSteps", "45", click("btnWrite"), 0, "2D", true },
        { "Return in the box", "BSeSndHrtbt00000", "formSteps", "45",
            [](QWidget *p) {
                QLineEdit *box = static_cast<sensor::formSteps *>(p)->txtSteps;
                box->setFocus();
                QueueKey(box, Qt::Key_Return);
            },
            0, "2D", true },
        { "Alt+W", "BSeSndHrtbt00000", "formSteps", "45", [](QWidget *p) { QueueKey(p, Qt::Key_W, Qt::AltModifier); }, 0,
            "2D", true },
        { "Read", "BSeSndHrtbt00000", "formSteps", nullptr, click("btnRead"), 0, "1E", true },
        { "Read over an entry", "BSeSndHrtbt00000", "formSteps", "45", click("btnRead"), 1, "1E",
            true },
        { "Read on Watch/operate", "BSeInOut00000", "formBSensorInOut", nullptr,
            click("btnRead"), 0, "1E", true },
    };
    OpenPage();
    ShowMainWindow();
    const QString other = QStringLiteral("BSeSndHrtbt01000");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetPacked(NvCp(1, 4, "SendHeartbeat"), "1E");
        Press(QLatin1String(c.node));
        const QPointer<QWidget> shown = Page<QWidget>(c.page);
        ASSERT_NE(shown, nullptr);
        if (c.typed) {
            auto *box = static_cast<sensor::formSteps *>(shown.data())->txtSteps;
            Type(box, QLatin1String(c.typed));
            QTest::keyClick(box, Qt::Key_Tab); // taken, as the user leaves the box
        }
        for (int i = 0; i < 3; ++i)
            DialogScript::expectMsgBox(platformwidgets::vbNo);
        c.start(shown);
        QTreeWidget *nodes = Tree()->trvObjects;
        nodes->scrollToItem(Tree()->Node(other));
        QueueClick(nodes->viewport(), nodes->visualItemRect(Tree()->Node(other)).center());
        QCoreApplication::processEvents();
        QCoreApplication::processEvents(); // what the work left waiting

        EXPECT_EQ(DialogScript::shown().size(), c.questions);
        DialogScript::finish();
        EXPECT_EQ(Packed(NvCp(1, 4, "SendHeartbeat")), QLatin1String(c.device));
        EXPECT_EQ(!shown.isNull(), c.stays);
        EXPECT_EQ(tree::gSelectedNode(), c.stays ? QLatin1String(c.node) : other);
        EXPECT_EQ(endCount, 0);
        mainwindow::MainWindow()->InitForms();
    }
}
