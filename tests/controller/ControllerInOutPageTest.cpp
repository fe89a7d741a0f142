// The controller channel page, opened from the tree of a network of two devices as the host
// opens it: the channel's and the shared inputs' values, writes to their own targets, hold-to-run,
// monitoring and the bold rows of the inputs the controller uses.
#include "controller/formControllerInOut.h"
#include "core/BaseRes.h"
#include "lns/AutomatonResponder.h"
#include "lns/NetworkDb.h"
#include "pages/SettingTrio.h"
#include "platformwidgets/Dialogs.h"
#include "support/OperatePageTest.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

class ControllerInOutPageTest : public OperatePageTest
{
protected:
    static QString NetName() { return QStringLiteral("ControllerInOutNet"); }
    static void SetUpTestSuite() { BuildDevices(NetName()); }
    static void TearDownTestSuite() { RemoveNetworkFiles(NetName()); }

    void SetUp() override
    {
        PlugInTest::SetUp();
        OpenDevices(NetName());
        // What the first device shows; the second one holds zeros.
        const struct
        {
            int nv;
            const char *hex;
        } values[] = { { 10, "03FF7FFF" }, { 22, "0364FF83" }, { 16, "00C90000" }, { 30, "007D" },
            { 31, "FFFF" }, { 28, "01F408CAEE6C" }, { 29, "FFFF7FFF7FFF" }, { 32, "0107" },
            { 33, "FF00" }, { 34, "04" }, { 35, "FF" }, { 36, "8000" }, { 37, "7FFF" } };
        for (const auto &v : values) {
            SetNv(1, v.nv, QLatin1String(v.hex));
            SetNv(2, v.nv, QString(qstrlen(v.hex), '0'));
        }
        SetRecord("InputStateRecord", kNoInputs);
    }
    static inline const QString kNoInputs = QString("FF" + QString(36, '0')).repeated(24);

    // CP of controller block 0 of the device.
    static std::shared_ptr<lns::ConfigProperty> Cp(int device, const char *name)
    {
        return Object(device, 7)->ConfigProperties()->Item(QLatin1String(name));
    }
    static void SetRecord(const char *name, const QString &hex)
    {
        const auto cp = Cp(1, name);
        cp->SetRawValues(0, cp->Dimension(), datapoints::HexToByteArray(hex));
    }
    static void SetState(int device, int controller, int state, int timer)
    {
        lns::NetworkDb db(
            QDir(lns::ObjectServer::DatabaseFolder()).filePath(NetName() + ".sqlite"), false);
        lns::AutomatonState s;
        s.State = quint8(state);
        s.Timer = quint8(timer);
        lns::StoreAutomatonState(
            db, shell::gOpenedDevices().at(device - 1)->Handle(), controller, s);
    }
    static bool Bold(datapoints::SpinEdit *spin)
    {
        return spin->findChild<QLabel *>("Label1")->font().bold();
    }
    static controller::formControllerInOut *Open()
    {
        ui::Select(QStringLiteral("BCoInOut00000"));
        return ui::Page<controller::formControllerInOut>("formControllerInOut");
    }
};

TEST_F(ControllerInOutPageTest, ShowsTheChannelAndTheSharedInputsAsRead)
{
    auto *page = Open();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->lblAll->text(), "VARDEK 1\\BlindsController[0]\\" + core::GetResString(973));
    EXPECT_EQ(page->trio->Function->GetTextValue(), "SET_UP");
    EXPECT_EQ(page->trio->Setting->GetTextValue(), core::gInvalidText());
    EXPECT_EQ(page->trio->Rotation->GetTextValue(), core::gInvalidText());
    EXPECT_EQ(page->lblSetpointPos->text(), "SET_UP 50 -2.5");
    EXPECT_EQ(page->trioFB->Setting->GetTextValue(), core::gInvalidText()); // 201 shown strictly
    EXPECT_EQ(page->lblSetpointPos->palette().color(QPalette::Window), QColor(192, 192, 192));
    EXPECT_EQ(page->SpinEditWind0->GetTextValue(), "12");
    EXPECT_EQ(page->SpinEditWind1->GetTextValue(), core::gInvalidText());
    EXPECT_EQ(page->SpinEditLux0->GetTextValue(), "1");
    EXPECT_EQ(page->SpinEditElev0->GetTextValue(), "45");
    EXPECT_EQ(page->SpinEditAzi0->GetTextValue(), "-90");
    EXPECT_EQ(page->SpinEditLux1->GetTextValue(), core::gInvalidText());
    EXPECT_EQ(page->txtScene0->text(), "SC_LEARN 7");
    EXPECT_EQ(page->spinScene0->Value(), 7);
    EXPECT_EQ(page->txtScene1->text(), "SC_NUL 0");
    EXPECT_EQ(page->SpinEditOcc0->GetTextValue(), "4");
    EXPECT_EQ(page->SpinEditOcc1->GetTextValue(), core::gInvalidText());
    EXPECT_EQ(page->SpinEditTermLoad0->GetTextValue(), "-163.84");
    EXPECT_EQ(page->SpinEditTermLoad1->GetTextValue(), core::gInvalidText());
    EXPECT_EQ(page->Caption(2)->text(), "nviLuxAstro0");
    for (QWidget *w : std::initializer_list<QWidget *> { page->txtScene0, page->spinScene1,
             page->cmdDown, page->btnReset, page->chkAllAutoPoll, page->chkPollState })
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    // Values shown are no edits: nothing to write, nothing marked.
    EXPECT_FALSE(page->btnWrite->isEnabled());
    for (const auto &item : page->NvItems())
        EXPECT_FALSE(item->Changed()) << item->key.toStdString();
}

TEST_F(ControllerInOutPageTest, WritesOnlyEditedItemsEachToItsOwnTargets)
{
    auto *page = Open();
    ASSERT_NE(page, nullptr);
    ui::Tick(1, true);
    ui::Tick(7, true); // controller 0 of VARDEK 2
    Channel().ClearCallLog();
    Enter(page->SpinEditWind1, "7");
    Enter(page->trio->Function, "SET_STOP");
    EXPECT_TRUE(page->btnWrite->isEnabled());
    page->btnWrite->click();
    EXPECT_EQ(Writes(),
        QStringList({ "VARDEK 1:nviManSwitch_1=04FF7FFF", "VARDEK 2:nviManSwitch_1=04FF7FFF",
            "VARDEK 1:nviWindSpeed1=0046", "VARDEK 2:nviWindSpeed1=0046" }));
    EXPECT_EQ(NvHex(2, 31), "0046");
    EXPECT_EQ(NvHex(2, 30), "0000"); // the other shared inputs stay as the device has them
    EXPECT_FALSE(page->btnWrite->isEnabled());

    // A speed edited and put back is written as read: 12.5 m/s stays 12.5.
    Enter(page->SpinEditWind0, "13");
    Enter(page->SpinEditWind0, "12");
    page->btnWrite->click();
    EXPECT_EQ(NvHex(1, 30), "007D");
    EXPECT_EQ(NvHex(2, 30), "007D");
}

TEST_F(ControllerInOutPageTest, AnItemThatFailedIsNotSentToTheNextItemsTargets)
{
    auto *page = Open();
    ASSERT_NE(page, nullptr);
    ui::Tick(1, true);
    ui::Tick(7, true);
    Channel().SetOffline(*shell::gOpenedDevices().at(1), true);
    Channel().ClearCallLog();
    Enter(page->trio->Function, "SET_STOP");
    Enter(page->SpinEditWind1, "7");
    page->btnWrite->click();
    // The manual input failed on VARDEK 2 and stays to be sent; it never lands on the shared
    // block (whose first NV is a brightness).
    EXPECT_EQ(Writes(),
        QStringList({ "VARDEK 1:nviManSwitch_1=04FF7FFF", "VARDEK 1:nviWindSpeed1=0046" }));
    EXPECT_EQ(NvHex(1, 28), "01F408CAEE6C");
    EXPECT_TRUE(page->NvItems().Item(1)->Changed());
    EXPECT_TRUE(page->btnWrite->isEnabled());
}

TEST_F(ControllerInOutPageTest, ASceneOutOfRangeIsAConversionErrorNotAFailure)
{
    auto *page = Open();
    ASSERT_NE(page, nullptr);
    ui::Tick(1, true);
    Channel().ClearCallLog();
    ui::Type(page->txtScene0, "SC_RECALL 300");
    EXPECT_EQ(page->txtScene0->palette().color(QPalette::Base), QColor(255, 0, 0));
    page->btnWrite->click();
    EXPECT_TRUE(Writes().isEmpty());
    EXPECT_EQ(mainwindow::MainWindow()->StatusText(1),
        "nviScene0: SC_RECALL 300 is not a value from SC_RECALL 0 to SC_NUL 255; nothing was "
        "written.");
    EXPECT_TRUE(page->NvItems().Item(8)->Changed());
    EXPECT_TRUE(page->btnWrite->isEnabled());
    ui::Type(page->txtScene0, "sc_nul 3");
    EXPECT_EQ(page->txtScene0->palette().color(QPalette::Text), QPalette().color(QPalette::Text));
    page->btnWrite->click();
    EXPECT_EQ(NvHex(1, 32), "FF03");
}

TEST_F(ControllerInOutPageTest, SceneArrowsCycleTheWordOrSetTheNumber)
{
    auto *page = Open();
    ASSERT_NE(page, nullptr);
    ui::Type(page->txtScene1, "SC_RECALL 5");
    page->txtScene1->setCursorPosition(2); // on the word
    const qint32 at = page->spinScene1->Value();
    const QStringList expected = { "SC_LEARN 5", "SC_NUL 5", "SC_RECALL 5" };
    for (int step = 1; step <= 3; ++step) {
        page->spinScene1->SetValue(at + step);
        EXPECT_EQ(page->txtScene1->text(), expected[step - 1]);
        page->txtScene1->setCursorPosition(2);
    }
    page->spinScene1->SetValue(at + 2); // one step down
    EXPECT_EQ(page->txtScene1->text(), "SC_NUL 5");
    page->txtScene1->setCursorPosition(int(page->txtScene1->text().size())); // on the number
    page->spinScene1->SetValue(9);
    EXPECT_EQ(page->txtScene1->text(), "SC_NUL 9");
    EXPECT_TRUE(page->NvItems().Item(9)->Changed());
    ui::Type(page->txtScene1, "");
    page->spinScene1->SetValue(10);
    EXPECT_EQ(page->txtScene1->text(), "SC_NUL 0");
}

TEST_F(ControllerInOutPageTest, HoldToRunSendsTheManualInputOnly)
{
    auto *page = Open();
    ASSERT_NE(page, nullptr);
    ui::Tick(1, true);
    Channel().ClearCallLog();
    QTest::mousePress(page->cmdDown, Qt::LeftButton);
    QTest::mouseRelease(page->cmdDown, Qt::LeftButton);
    QCoreApplication::processEvents();
    QTest::mousePress(page->cmdDown, Qt::LeftButton);
    QTest::mouseRelease(page->cmdDown, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(Writes(), QStringList(2, "VARDEK 1:nviManSwitch_1=02FF7FFF"));

    page->chkEnableSetOff->setChecked(true);
    Channel().ClearCallLog();
    QTest::mousePress(page->cmdUp, Qt::LeftButton);
    QTest::mouseRelease(page->cmdUp, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(Writes(),
        QStringList({ "VARDEK 1:nviManSwitch_1=03FF7FFF", "VARDEK 1:nviManSwitch_1=00FF7FFF" }));
    EXPECT_EQ(NvHex(1, 10), "00FF7FFF");
}

TEST_F(ControllerInOutPageTest, MonitoringShowsUpdatesUntilSwitchedOff)
{
    auto *page = Open();
    ASSERT_NE(page, nullptr);
    SetNv(1, 30, "0064");
    Poll();
    EXPECT_EQ(page->SpinEditWind0->GetTextValue(), "12");

    page->chkAllAutoPoll->click();
    Poll();
    EXPECT_EQ(page->SpinEditWind0->GetTextValue(), "10");
    EXPECT_FALSE(page->btnWrite->isEnabled());
    EXPECT_FALSE(page->NvItems().Item(4)->Changed());

    // An edit survives updates until it is sent.
    Enter(page->SpinEditOcc0, "BYPASS");
    SetNv(1, 34, "01");
    Poll();
    EXPECT_EQ(page->SpinEditOcc0->GetTextValue(), "BYPASS");

    page->chkAllAutoPoll->click();
    EXPECT_EQ(mainwindow::MainWindow()->StatusText(1), core::GetResString(903));
    SetNv(1, 30, "0014");
    Poll();
    EXPECT_EQ(page->SpinEditWind0->GetTextValue(), "10");
    platformwidgets::DialogScript::expectMsgBox(platformwidgets::vbNo, core::GetResString(1206));
    ui::Select("BCoInOut01000");
    EXPECT_TRUE(platformwidgets::DialogScript::finish().isEmpty());
}

// An entry still being typed when a monitored update arrives is an edit of the update's value:
// it is written as typed, and the fields not typed in give the update's bytes. The stand-in's
// poll reports a value also when it did not change, so an update with the bytes read counts too.
TEST_F(ControllerInOutPageTest, AnEntryTypedWhileMonitoredIsWrittenAsTyped)
{
    const struct
    {
        const char *edit;
        int nv;
        const char *read, *typed, *update;
        bool withReturn;
        const char *written;
    } cases[] = {
        { "SpinEditLux0", 28, "01F408CAEE6C", "3", "0BB80960F000", true, "05DC0960F000" },
        { "SpinEditLux0", 28, "01F408CAEE6C", "3", "0BB80960F000", false, "05DC0960F000" },
        { "SpinEditLux0", 28, "01F408CAEE6C", "3", "01F408CAEE6C", true, "05DC08CAEE6C" },
        { "SpinEditLux0", 28, "01F408CAEE6C", "3", "01F408CAEE6C", false, "05DC08CAEE6C" },
        { "SpinEditSetting", 10, "03FF7FFF", "30", "0364FF83", true, "033CFF83" },
        { "SpinEditSetting", 10, "03FF7FFF", "30", "0364FF83", false, "033CFF83" },
        { "SpinEditSetting", 10, "03FF7FFF", "30", "03FF7FFF", false, "033C7FFF" },
    };
    for (const auto &c : cases) {
        SetNv(1, c.nv, QLatin1String(c.read));
        auto *page = Open();
        ASSERT_NE(page, nullptr);
        page->chkAllAutoPoll->click();
        auto *spin = page->findChild<datapoints::SpinEdit *>(QLatin1String(c.edit));
        ASSERT_NE(spin, nullptr) << c.edit;
        TypeThroughUpdateAndWrite(spin, page->btnWrite, c.nv, QLatin1String(c.typed),
            QLatin1String(c.update), c.withReturn);
        EXPECT_EQ(NvHex(1, c.nv), QLatin1String(c.written))
            << c.edit << " " << c.update << " return " << c.withReturn;
        EXPECT_EQ(mainwindow::MainWindow()->StatusText(1), core::GetResString(933));
        mainwindow::MainWindow()->InitForms();
    }
}

// Updates waiting in the event queue when Write is pressed are not shown over what the boxes
// show: neither over the entry the press commits nor over the edits committed before, which the
// write marks one item after the other.
TEST_F(ControllerInOutPageTest, AWriteSendsWhatTheBoxesShowedWhateverUpdatesWait)
{
    const struct
    {
        bool windEdited; // the wind speed edited first
        bool luxLeft; // the box left before Write, which commits its entry
    } cases[] = { { false, false }, { true, true } };
    ShowMainWindow();
    for (const auto &c : cases) {
        SetNv(1, 28, QStringLiteral("01F408CAEE6C"));
        SetNv(1, 30, QStringLiteral("007D"));
        auto *page = Open();
        ASSERT_NE(page, nullptr);
        page->chkAllAutoPoll->click();
        if (c.windEdited)
            ui::Type(page->SpinEditWind0->findChild<QLineEdit *>("Text1"), QStringLiteral("25"));
        ui::Type(page->SpinEditLux0->findChild<QLineEdit *>("Text1"), QStringLiteral("3"));
        if (c.luxLeft)
            page->chkEnableSetOff->setFocus();
        QueueUpdate(28, QStringLiteral("0BB80960F000"));
        ui::ClickOn(page->btnWrite);
        EXPECT_EQ(NvHex(1, 28), "05DC08CAEE6C") << c.windEdited;
        EXPECT_EQ(NvHex(1, 30), c.windEdited ? "00FA" : "007D");
        EXPECT_EQ(mainwindow::MainWindow()->StatusText(1), core::GetResString(933));
        mainwindow::MainWindow()->InitForms();
    }
}

// A box emptied while an update arrives gets the update's text back, not the one it showed
// before: a write of another field of the value keeps the update's bytes in it.
TEST_F(ControllerInOutPageTest, AnEntryEmptiedWhileMonitoredGetsTheUpdateBack)
{
    auto *page = Open();
    ASSERT_NE(page, nullptr);
    page->chkAllAutoPoll->click();
    TypeThroughUpdateAndWrite(
        page->SpinEditLux0, page->btnWrite, 28, QString(), QStringLiteral("0BB80960F000"), false);
    EXPECT_EQ(page->SpinEditLux0->GetTextValue(), "6");
    EXPECT_FALSE(page->NvItems().Item(6)->Changed());
    Enter(page->SpinEditElev0, "30");
    page->btnWrite->click();
    EXPECT_EQ(NvHex(1, 28), "0BB805DCF000");
}

TEST_F(ControllerInOutPageTest, RowsOfTheInputsInUseAreBold)
{
    // Input 0 watches nviLuxAstro1 (29), input 1 nviScene0 (32), input 2 the manual pseudo
    // input, input 3 the controller's own setpoint (22), input 4 selector FE.
    QString inputs = kNoInputs;
    const char *selectors[] = { "1D", "20", "64", "16", "FE" };
    for (int i = 0; i < 5; ++i)
        inputs.replace(i * 38, 2, QLatin1String(selectors[i]));
    SetRecord("InputStateRecord", inputs);
    auto *page = Open();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(Bold(page->SpinEditLux1));
    EXPECT_TRUE(Bold(page->SpinEditAzi1));
    EXPECT_TRUE(Bold(page->SpinEditElev1));
    EXPECT_TRUE(page->Caption(3)->font().bold());
    EXPECT_TRUE(page->Caption(10)->font().bold());
    EXPECT_FALSE(page->txtScene0->font().bold());
    EXPECT_TRUE(page->Caption(0)->font().bold());
    EXPECT_TRUE(Bold(page->trio->Function));
    EXPECT_FALSE(Bold(page->SpinEditLux0));
    EXPECT_FALSE(page->Caption(15)->font().bold());
    EXPECT_FALSE(Bold(page->trioFB->Function));

    // An output learning a scene from the feedback marks the feedback row.
    QString outputs = QString("FF" + QString(16, '0')).repeated(24);
    outputs.replace(2, 2, "64");
    SetRecord("OutputStateRecord", outputs);
    SetRecord("InputStateRecord", kNoInputs);
    page->btnRead->click();
    EXPECT_TRUE(page->Caption(15)->font().bold());
    EXPECT_TRUE(Bold(page->trioFB->Function));
    EXPECT_FALSE(Bold(page->SpinEditLux1));
    EXPECT_FALSE(page->Caption(0)->font().bold());
    SetRecord("OutputStateRecord", QString("FF" + QString(16, '0')).repeated(24));
}

TEST_F(ControllerInOutPageTest, TheStateIsAskedOnReadAndPolledWhileTicked)
{
    SetState(1, 0, 5, 10);
    Channel().ClearCallLog();
    auto *page = Open();
    ASSERT_NE(page, nullptr);
    const QString unnamed = core::GetResString(11) + ",  " + core::GetResString(1410) + ": ";
    EXPECT_EQ(page->lblTransitState2->text(), unnamed + "5");
    EXPECT_EQ(page->lblTransitState2->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(page->lblTimer->text(), "10");
    EXPECT_TRUE(Writes().contains("VARDEK 1:nviService=7F0000" + QString(34, '0')));

    // The timer asks only while the poll is ticked.
    auto *timer = page->findChild<QTimer *>("tmrPoll");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 3000);
    EXPECT_TRUE(timer->isActive());
    SetState(1, 0, 7, 255);
    page->PollTimer_Timer();
    EXPECT_EQ(page->lblTimer->text(), "10");
    page->chkPollState->click();
    page->PollTimer_Timer();
    EXPECT_EQ(page->lblTransitState2->text(), unnamed + "7");
    EXPECT_EQ(page->lblTimer->text(), "255");

    // Monitoring and the state poll exclude each other; a monitored nvoService is no state.
    page->chkAllAutoPoll->click();
    EXPECT_FALSE(page->chkPollState->isChecked());
    page->OnNvUpdateOccurs(39, QStringLiteral("7F\t00\t00\t01\t02"), nullptr);
    EXPECT_EQ(page->lblTransitState2->text(), unnamed + "7");
    page->chkPollState->click();
    EXPECT_FALSE(page->chkAllAutoPoll->isChecked());
    EXPECT_EQ(mainwindow::MainWindow()->StatusText(1), core::GetResString(903));
}

TEST_F(ControllerInOutPageTest, TheStateStaysReadableWithoutItsOwnBackground)
{
    // State 3 of the controller's type is white on dark grey.
    const QString identity = QStringLiteral("9FFFB20C0A1B0401\\22003\\Grey\\1\\1.0\\");
    AddExtension(Object(1, 7)->Extensions(), QStringLiteral("HELVOR_Matrix"), identity);
    AddExtension(core::gSystem()->Extensions(), QStringLiteral("HELVOR_Matrix_1"), identity,
        QStringLiteral("x\\"),
        QString("255\\x\\x\\x\\0\\0\\x\\").repeated(3) + "Dark\\x\\x\\x\\4210752\\1\\x\\");
    SetState(1, 0, 3, 10);
    auto *page = Open();
    ASSERT_NE(page, nullptr);
    QLabel *label = page->lblTransitState2;
    ASSERT_EQ(label->text(), "Dark");
    const QColor white(255, 255, 255);
    // Not polled, the label lies on the page's own background: white would vanish there.
    EXPECT_FALSE(label->autoFillBackground());
    EXPECT_NE(label->palette().color(QPalette::WindowText), white);
    page->chkPollState->click();
    EXPECT_TRUE(label->autoFillBackground());
    EXPECT_EQ(label->palette().color(QPalette::WindowText), white);
    EXPECT_EQ(label->palette().color(QPalette::Window), QColor(0x40, 0x40, 0x40));
    page->chkPollState->click();
    EXPECT_NE(label->palette().color(QPalette::WindowText), white);

    Object(1, 7)->Extensions()->Remove(QStringLiteral("HELVOR_Matrix"));
    core::gSystem()->Extensions()->Remove(QStringLiteral("HELVOR_Matrix_1"));
}

// While the device does not answer, state and timer show as unknown, with the error in the
// status bar; the first answer shows the state again and clears the error.
TEST_F(ControllerInOutPageTest, WithoutAnAnswerStateAndTimerAreUnknownUntilTheNextAnswer)
{
    SetState(1, 0, 5, 10);
    auto *page = Open();
    ASSERT_NE(page, nullptr);
    page->chkPollState->click();
    EXPECT_EQ(page->lblTimer->text(), "10");

    Channel().SetOffline(*shell::gOpenedDevices().at(0), true);
    page->PollTimer_Timer();
    EXPECT_EQ(page->lblTransitState2->text(), core::GetResString(1418));
    EXPECT_EQ(page->lblTimer->text(), core::GetResString(1418));
    EXPECT_EQ(mainwindow::MainWindow()->StatusPicture(), 3); // the error
    EXPECT_FALSE(mainwindow::MainWindow()->StatusText(1).isEmpty()); // and what it is
    page->PollTimer_Timer();
    EXPECT_EQ(page->lblTimer->text(), core::GetResString(1418));

    Channel().SetOffline(*shell::gOpenedDevices().at(0), false);
    SetState(1, 0, 6, 11);
    page->PollTimer_Timer();
    EXPECT_EQ(page->lblTransitState2->text(),
        core::GetResString(11) + ",  " + core::GetResString(1410) + ": 6");
    EXPECT_EQ(page->lblTimer->text(), "11");
    EXPECT_NE(mainwindow::MainWindow()->StatusPicture(), 3);
    EXPECT_EQ(mainwindow::MainWindow()->StatusText(1), QString());
}

// Write with no block ticked, and Yes in the leave question, write nothing and say so.
TEST_F(ControllerInOutPageTest, NothingTickedWritesNothingAndSaysSo)
{
    auto *page = Open();
    ASSERT_NE(page, nullptr);
    ui::Tick(1, false);
    Channel().ClearCallLog();
    Enter(page->SpinEditWind1, "7");
    page->btnWrite->click();
    EXPECT_EQ(mainwindow::MainWindow()->StatusText(1), core::GetResString(1434));
    mainwindow::MainWindow()->SetStatusBarText(QString(), 1, 0);
    platformwidgets::DialogScript::expectMsgBox(platformwidgets::vbYes);
    EXPECT_FALSE(page->CustomQueryUnload(3));
    EXPECT_EQ(mainwindow::MainWindow()->StatusText(1), core::GetResString(1434));
    EXPECT_EQ(Writes(), QStringList());
    EXPECT_TRUE(page->btnWrite->isEnabled());
}

} // namespace
