// The actuator operate page, opened from the tree of a network of two devices as the host opens
// it: setpoint and feedback, a write to two ticked channels, the hold-to-run and angle buttons and
// monitoring.
#include "actuator/formActrInOut.h"
#include "datapoints/ValueCodecs.h"
#include "platformwidgets/Dialogs.h"
#include "support/OperatePageTest.h"
#include "support/WindowSystemInput.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace {

class ActrInOutPageTest : public OperatePageTest
{
protected:
    static QString NetName() { return QStringLiteral("ActrInOutNet"); }
    static void SetUpTestSuite() { BuildDevices(NetName()); }
    static void TearDownTestSuite() { RemoveNetworkFiles(NetName()); }

    void SetUp() override
    {
        PlugInTest::SetUp();
        OpenDevices(NetName());
        for (int n = 1; n <= 2; ++n) {
            SetNv(n, 40, "00000000");
            ui::SetPacked(AngleBlock(n), "4B0005180518003900000000140302583C0A28012C000A");
        }
    }

    static std::shared_ptr<lns::ConfigProperty> AngleBlock(int device)
    {
        return Object(device, 14)->ConfigProperties()->Item(QStringLiteral("AngleBlock"));
    }
    static actuator::formActrInOut *Open(const char *key = "BAcInOut00000")
    {
        ui::Select(QLatin1String(key));
        return ui::Page<actuator::formActrInOut>("formActrInOut");
    }
};

TEST_F(ActrInOutPageTest, ReadsEditsAndWritesTheSetpointToTickedChannels)
{
    SetNv(1, 40, "03FF7FFF");
    SetNv(1, 46, "01C80000");
    auto *page = Open();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->lblAll->text(), "VARDEK 1\\BlindsActrSMI[0]\\" + core::GetResString(973));
    EXPECT_EQ(page->lblActrInOut0->text(), "nviSetpointPos_1");
    EXPECT_EQ(page->lblActrInOut1->text(), "nvoSetpointFb_1");
    EXPECT_EQ(page->SpinEditFunction->GetTextValue(), "SET_UP");
    EXPECT_EQ(page->SpinEditSetting->GetTextValue(), core::gInvalidText());
    EXPECT_EQ(page->SpinEditRotation->GetTextValue(), core::gInvalidText());
    EXPECT_EQ(page->lblCtrlInOut->text(), datapoints::MapHexToSNVTsetting("01C80000"));
    EXPECT_FALSE(page->btnWrite->isEnabled());
    EXPECT_TRUE(page->btnMaxAngle->isEnabled());
    EXPECT_EQ(page->Angles(), std::make_pair(qint16(75), qint16(0)));

    Enter(page->SpinEditFunction, "SET_STATE");
    Enter(page->SpinEditSetting, "50.5");
    Enter(page->SpinEditRotation, "-12.5");
    EXPECT_TRUE(page->btnWrite->isEnabled());
    ui::Tick(1, true);
    ui::Tick(7, true); // channel 0 of VARDEK 2
    page->btnWrite->click();
    EXPECT_EQ(NvHex(1, 40), "0565FD8F");
    EXPECT_EQ(NvHex(2, 40), "0565FD8F");
    EXPECT_FALSE(page->btnWrite->isEnabled());

    // Down and up clear setting and rotation, so the blind is driven with nothing stale.
    Enter(page->SpinEditFunction, "SET_DOWN");
    EXPECT_TRUE(page->SpinEditFunction->Commit()); // the typed name is taken
    EXPECT_EQ(page->SpinEditSetting->GetTextValue(), core::gInvalidText());
    page->btnWrite->click();
    EXPECT_EQ(NvHex(2, 40), "02FF7FFF");
    // Leaving after the write asks nothing (a question would fail the test).
    ui::Select("BAcInOut01000");
}

TEST_F(ActrInOutPageTest, HoldToRunSendsOnEveryPressAndSetOffOnceOnRelease)
{
    auto *page = Open();
    ASSERT_NE(page, nullptr);
    ui::Tick(1, true);
    Channel().ClearCallLog();
    QTest::mousePress(page->cmdDown, Qt::LeftButton);
    QTest::mouseRelease(page->cmdDown, Qt::LeftButton);
    QCoreApplication::processEvents();
    // A second press sends again, although the fields show what it sends already.
    QTest::mousePress(page->cmdDown, Qt::LeftButton);
    QTest::mouseRelease(page->cmdDown, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(Writes("nviSetpointPos_1"), QStringList({ "02FF7FFF", "02FF7FFF" }));

    // With SET_OFF ticked each release sends SET_OFF once, also when the send's busy lock took
    // the button's own release.
    page->chkEnableSetOff->setChecked(true);
    Channel().ClearCallLog();
    QTest::mousePress(page->cmdUp, Qt::LeftButton);
    EXPECT_EQ(Writes("nviSetpointPos_1"), QStringList({ "03FF7FFF" }));
    QTest::mouseRelease(page->cmdUp, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(Writes("nviSetpointPos_1"), QStringList({ "03FF7FFF", "00FF7FFF" }));
    EXPECT_EQ(NvHex(1, 40), "00FF7FFF");

    // Released while the press was sending (the key's own press): SET_OFF right after it.
    Channel().ClearCallLog();
    page->cmdDown->setFocus();
    QTest::keyClick(page->cmdDown, Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_EQ(Writes("nviSetpointPos_1"), QStringList({ "02FF7FFF", "00FF7FFF" }));

    // Stop has no release handling.
    Channel().ClearCallLog();
    QTest::mousePress(page->cmdStop, Qt::LeftButton);
    QTest::mouseRelease(page->cmdStop, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(Writes("nviSetpointPos_1"), QStringList({ "04FF7FFF" }));
}

// A click on another node waits in the events the press lets run before it sends: the page
// closes there, and the press sends nothing from the closed page.
TEST_F(ActrInOutPageTest, APressWhosePumpClosesThePageSendsNothing)
{
    QPointer<actuator::formActrInOut> page = Open();
    ASSERT_NE(page, nullptr);
    ui::Tick(1, true);
    Channel().ClearCallLog();
    QMetaObject::invokeMethod(
        qApp, [] { ui::Press(QStringLiteral("BAcInOut01000")); }, Qt::QueuedConnection);
    emit page->cmdDown->pressed();
    EXPECT_TRUE(page.isNull());
    EXPECT_EQ(Writes("nviSetpointPos_1"), QStringList());
    EXPECT_EQ(tree::gSelectedNode(), "BAcInOut01000");
}

TEST_F(ActrInOutPageTest, AngleButtonsTurnToTheChannelsOwnAnglesOnly)
{
    ui::SetPacked(AngleBlock(1), "7E82" + QString(42, '0'));
    auto *page = Open();
    ASSERT_NE(page, nullptr);
    ui::Tick(1, true);
    Channel().ClearCallLog();
    QTest::mouseClick(page->btnMaxAngle, Qt::LeftButton);
    QTest::mouseClick(page->btnMinAngle, Qt::LeftButton);
    EXPECT_EQ(Writes("nviSetpointPos_1"), QStringList({ "05FF189C", "05FFE764" }));

    // The same channel of the other device, whose angle block cannot be read: no angles of the
    // device read before.
    ui::Select("BAcInOut00001");
    page = ui::Page<actuator::formActrInOut>("formActrInOut");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->btnMaxAngle->isEnabled());
    Channel().FailNext(1);
    page->btnRead->click();
    EXPECT_FALSE(page->Angles());
    EXPECT_FALSE(page->btnMaxAngle->isEnabled());
    EXPECT_FALSE(page->btnMinAngle->isEnabled());
    EXPECT_TRUE(page->cmdDown->isEnabled());
}

TEST_F(ActrInOutPageTest, MonitoringShowsUpdatesWithoutMarkingThemAndKeepsEdits)
{
    auto *page = Open();
    ASSERT_NE(page, nullptr);
    SetNv(1, 40, "01640000");
    Poll();
    EXPECT_EQ(page->SpinEditFunction->GetTextValue(), "SET_OFF"); // not monitored yet

    page->chkAllAutoPoll->click();
    Poll();
    EXPECT_EQ(page->SpinEditFunction->GetTextValue(), "SET_ON");
    EXPECT_EQ(page->SpinEditSetting->GetTextValue(), "50");
    // An update is no edit: nothing to write, nothing to ask when leaving.
    EXPECT_FALSE(page->btnWrite->isEnabled());
    EXPECT_FALSE(page->NvItems().Item(1)->Changed());

    // The user's edit survives a later update.
    Enter(page->SpinEditSetting, "20");
    SetNv(1, 40, "04100000");
    Poll();
    EXPECT_EQ(page->SpinEditSetting->GetTextValue(), "20");
    EXPECT_TRUE(page->SpinEditSetting->Commit()); // taken as typed: an edit to send
    EXPECT_TRUE(page->NvItems().Item(1)->Changed());
    SetNv(1, 40, "01640000");
    Poll();
    EXPECT_EQ(page->SpinEditSetting->GetTextValue(), "20");

    page->chkAllAutoPoll->click();
    EXPECT_EQ(mainwindow::MainWindow()->StatusText(1), core::GetResString(903));
    SetNv(1, 46, "05000000");
    Poll();
    EXPECT_NE(page->lblCtrlInOut->text(), datapoints::MapHexToSNVTsetting("05000000"));
    // The edit not sent: leaving asks.
    platformwidgets::DialogScript::expectMsgBox(platformwidgets::vbNo, core::GetResString(1206));
    ui::Select("BAcInOut01000");
    EXPECT_TRUE(platformwidgets::DialogScript::finish().isEmpty());
}

// An entry still being typed when a monitored update arrives is written as typed; the fields not
// typed in give the update's bytes, also when the update repeats the bytes read.
TEST_F(ActrInOutPageTest, AnEntryTypedWhileMonitoredIsWrittenAsTyped)
{
    const struct
    {
        const char *edit;
        const char *typed, *update;
        bool withReturn;
        const char *written;
    } cases[] = {
        { "SpinEditSetting", "30", "0364FF83", true, "033CFF83" },
        { "SpinEditSetting", "30", "0364FF83", false, "033CFF83" },
        { "SpinEditSetting", "30", "03FF7FFF", true, "033C7FFF" },
        { "SpinEditSetting", "30", "03FF7FFF", false, "033C7FFF" },
        { "SpinEditRotation", "-12.5", "0364FF83", false, "0364FD8F" },
    };
    for (const auto &c : cases) {
        SetNv(1, 40, QStringLiteral("03FF7FFF"));
        auto *page = Open();
        ASSERT_NE(page, nullptr);
        page->chkAllAutoPoll->click();
        auto *spin = page->findChild<datapoints::SpinEdit *>(QLatin1String(c.edit));
        ASSERT_NE(spin, nullptr) << c.edit;
        TypeThroughUpdateAndWrite(spin, page->btnWrite, 40, QLatin1String(c.typed),
            QLatin1String(c.update), c.withReturn);
        EXPECT_EQ(NvHex(1, 40), QLatin1String(c.written))
            << c.edit << " " << c.update << " return " << c.withReturn;
        EXPECT_EQ(mainwindow::MainWindow()->StatusText(1), core::GetResString(933));
        mainwindow::MainWindow()->InitForms();
    }
}

// An update waiting in the event queue when Write's press commits the entry is not shown over
// it: the setpoint goes out as the fields showed it when Write was pressed.
TEST_F(ActrInOutPageTest, AWriteSendsWhatTheBoxShowedWhateverUpdatesWait)
{
    ShowMainWindow();
    SetNv(1, 40, QStringLiteral("03FF7FFF"));
    auto *page = Open();
    ASSERT_NE(page, nullptr);
    page->chkAllAutoPoll->click();
    ui::Type(page->SpinEditSetting->findChild<QLineEdit *>("Text1"), QStringLiteral("30"));
    QueueUpdate(40, QStringLiteral("0364FF83"));
    ui::ClickOn(page->btnWrite);
    EXPECT_EQ(NvHex(1, 40), "033C7FFF");
    EXPECT_EQ(mainwindow::MainWindow()->StatusText(1), core::GetResString(933));
}

// The operate pages share the spin edits' rule: a number typed key by key goes out as typed on
// Return; a refused one is shown as typed, in red, and nothing goes out.
TEST_F(ActrInOutPageTest, OperatePagesSendTypedNumbersAsTypedOrNothing)
{
    const struct
    {
        const char *node, *page, *edit, *nv;
        int from, length; // the hex digits of the NV value the field fills
        const char *typed, *hex, *refused;
    } cases[] = {
        { "BAcInOut00000", "formActrInOut", "SpinEditSetting", "nviSetpointPos_1", 2, 2, "12.5",
            "19", "100.5" },
        { "BAcInOut00000", "formActrInOut", "SpinEditRotation", "nviSetpointPos_1", 4, 4, "-12.34",
            "FD97", "360.02" },
        { "BCoInOut00000", "formControllerInOut", "SpinEditSetting", "nviManSwitch_1", 2, 2, "2.5",
            "05", "101" },
        { "BCoInOut00000", "formControllerInOut", "SpinEditWind0", "nviWindSpeed0", 0, 4, "25",
            "00FA", "201" },
    };
    for (const auto &c : cases) {
        ui::Select(QLatin1String(c.node));
        auto *page = ui::Page<pages::PageSkeleton>(c.page);
        ASSERT_NE(page, nullptr) << c.page;
        auto *spin = page->findChild<datapoints::SpinEdit *>(QLatin1String(c.edit));
        ASSERT_NE(spin, nullptr) << c.edit;
        QLineEdit *box = spin->findChild<QLineEdit *>(QStringLiteral("Text1"));
        Channel().ClearCallLog();

        ui::Type(box, QLatin1String(c.typed));
        EXPECT_EQ(spin->GetTextValue(), QLatin1String(c.typed)) << c.edit;
        EXPECT_TRUE(Writes(c.nv).isEmpty()) << c.edit; // nothing before Return
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(spin->GetTextValue(), QLatin1String(c.typed)) << c.edit;
        const QStringList sent = Writes(c.nv);
        ASSERT_EQ(sent.size(), 1) << c.edit;
        EXPECT_EQ(sent[0].mid(c.from, c.length), QLatin1String(c.hex)) << c.edit;

        Channel().ClearCallLog();
        ui::Type(box, QLatin1String(c.refused));
        QTest::keyClick(box, Qt::Key_Return);
        page->btnWrite_Click();
        EXPECT_EQ(spin->GetTextValue(), QLatin1String(c.refused)) << c.edit;
        EXPECT_TRUE(spin->IsRefused()) << c.edit;
        EXPECT_TRUE(Writes().isEmpty()) << c.edit;
        EXPECT_NE(mainwindow::MainWindow()->StatusText(1), core::GetResString(933)) << c.edit;
        mainwindow::MainWindow()->InitForms();
    }
}

// A short click on Write reaches the program with its release already queued behind the press;
// the press commits the entry, and the release still clicks the button: the entry is written
// and the button comes up again.
TEST_F(ActrInOutPageTest, AShortClickOnWriteWritesTheEntryTheClickCommits)
{
    const struct
    {
        const char *node, *page, *edit, *typed;
        int nv;
        const char *written;
    } cases[] = {
        { "BAcInOut00000", "formActrInOut", "SpinEditSetting", "30", 40, "033C7FFF" },
        { "BCoInOut00000", "formControllerInOut", "SpinEditWind0", "25", 30, "00FA" },
    };
    ShowMainWindow();
    for (const auto &c : cases) {
        SetNv(1, 40, QStringLiteral("03FF7FFF"));
        ui::Select(QLatin1String(c.node));
        auto *page = ui::Page<pages::PageSkeleton>(c.page);
        ASSERT_NE(page, nullptr) << c.page;
        auto *spin = page->findChild<datapoints::SpinEdit *>(QLatin1String(c.edit));
        ASSERT_NE(spin, nullptr) << c.edit;
        ui::Type(spin->findChild<QLineEdit *>("Text1"), QLatin1String(c.typed));
        QueueClick(page->btnWrite);
        QCoreApplication::processEvents();
        EXPECT_EQ(NvHex(1, c.nv), QLatin1String(c.written)) << c.edit;
        EXPECT_FALSE(page->btnWrite->isDown()) << c.edit;
        EXPECT_EQ(mainwindow::MainWindow()->StatusText(1), core::GetResString(933)) << c.edit;
        mainwindow::MainWindow()->InitForms();
    }
}

// A monitored update that waits in the events a hold-to-run press or its release lets run before
// it sends is not shown over the command: the press drives the blind and the release stops it,
// whatever the device reported meanwhile.
TEST_F(ActrInOutPageTest, AHoldToRunCommandGoesOutWhateverUpdatesWait)
{
    const struct
    {
        const char *node, *page, *nv;
        int index;
    } cases[] = {
        { "BAcInOut00000", "formActrInOut", "nviSetpointPos_1", 40 },
        { "BCoInOut00000", "formControllerInOut", "nviManSwitch_1", 10 },
    };
    for (const auto &c : cases) {
        SetNv(1, c.index, QStringLiteral("00000000"));
        ui::Select(QLatin1String(c.node));
        auto *page = ui::Page<pages::PageSkeleton>(c.page);
        ASSERT_NE(page, nullptr) << c.page;
        auto *down = page->findChild<QPushButton *>(QStringLiteral("cmdDown"));
        page->findChild<QCheckBox *>(QStringLiteral("chkAllAutoPoll"))->click();
        page->findChild<QCheckBox *>(QStringLiteral("chkEnableSetOff"))->setChecked(true);
        ui::Tick(1, true);

        // The press handled while an update waits: the press drives the blind.
        QueueUpdate(c.index, QStringLiteral("0164FF83"));
        Channel().ClearCallLog();
        QTest::mousePress(down, Qt::LeftButton);
        EXPECT_EQ(Writes(c.nv), QStringList({ "02FF7FFF" })) << c.page;
        // The button let go while another waits: the release stops it.
        QTest::mouseRelease(down, Qt::LeftButton);
        QueueUpdate(c.index, QStringLiteral("0432FF83"));
        Channel().ClearCallLog();
        emit down->released();
        QCoreApplication::processEvents();
        EXPECT_EQ(Writes(c.nv), QStringList({ "00FF7FFF" })) << c.page;
        EXPECT_EQ(NvHex(1, c.index), "00FF7FFF") << c.page;
        EXPECT_EQ(mainwindow::MainWindow()->StatusText(1), core::GetResString(933)) << c.page;
        mainwindow::MainWindow()->InitForms();
    }
}

} // namespace

namespace {

// A press on another node right behind Write or Read on the operate page, both queued as the
// window system delivers them: the setpoint goes out to every ticked channel, or is read, and
// the press, come to a busy window, is dropped; no question, no page gone under the work.
TEST_F(ActrInOutPageTest, ATreePressRightBehindWriteOrReadIsDroppedByTheBusyWindow)
{
    const struct
    {
        const char *what, *button;
        const char *device1, *device2;
    } cases[] = {
        { "Write", "btnWrite", "033C7FFF", "033C7FFF" },
        { "Read", "btnRead", "03FF7FFF", "00000000" },
    };
    ShowMainWindow();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetNv(1, 40, QStringLiteral("03FF7FFF"));
        SetNv(2, 40, QStringLiteral("00000000"));
        const QPointer<actuator::formActrInOut> page = Open();
        ASSERT_NE(page, nullptr);
        ui::Tick(7, true); // channel 0 of VARDEK 2
        if (QLatin1String(c.button) == QLatin1String("btnWrite")) {
            ui::Type(page->SpinEditSetting->findChild<QLineEdit *>("Text1"), "30");
            QTest::keyClick(page->SpinEditSetting->findChild<QLineEdit *>("Text1"), Qt::Key_Tab);
        }
        platformwidgets::DialogScript::expectMsgBox(platformwidgets::vbNo);
        QueueClick(page->findChild<QPushButton *>(QLatin1String(c.button)));
        QTreeWidget *nodes = ui::Tree()->trvObjects;
        QTreeWidgetItem *other = ui::Tree()->Node(QStringLiteral("BAcInOut01000"));
        nodes->scrollToItem(other);
        QueueClick(nodes->viewport(), nodes->visualItemRect(other).center());
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();

        EXPECT_TRUE(platformwidgets::DialogScript::shown().isEmpty());
        platformwidgets::DialogScript::finish();
        EXPECT_EQ(NvHex(1, 40), QLatin1String(c.device1));
        EXPECT_EQ(NvHex(2, 40), QLatin1String(c.device2));
        EXPECT_FALSE(page.isNull());
        EXPECT_EQ(tree::gSelectedNode(), "BAcInOut00000");
        EXPECT_EQ(endCount, 0);
        mainwindow::MainWindow()->InitForms();
    }
}

} // namespace
