// Host commands that reach a plug-in whose opener has left, as `lns-host open` leaves once the
// window is up: the pages and windows the user kept open go on with the session they were
// opened in.
#include "ServedPlugIn.h"
#include "controller/fControllerMatrixView.h"
#include "controller/formControllerTransitState.h"
#include "controllerfile/ControllerDescriptionFile.h"
#include "controllerfile/ControllerMatrix.h"
#include "core/BaseRes.h"
#include "core/PlugInState.h"
#include "datapoints/StatusTexts.h"
#include "lns/AutomatonResponder.h"
#include "lns/Lns.h"
#include "mainwindow/fMain.h"
#include "platform/Settings.h"
#include "platformwidgets/Dialogs.h"
#include "sensor/formSteps.h"
#include "shell/AutomationServer.h"
#include "shell/Features.h"
#include "shell/OpenedObjects.h"
#include "support/Harness.h"
#include "tree/ftree.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

using platformwidgets::DialogScript;

namespace {

// Three devices in "Subsystem 1"; the plug-in serves a socket of its own. The opener hands over
// VARDEK 1, makes the window visible and leaves; each send comes on a connection of its own.
class HostCommandsAfterTheOpenerLeft : public ServedPlugInTest
{
protected:
    static QString NetName() { return QStringLiteral("KeptNet"); }
    static QString DevicePath(int n)
    {
        return DevicePathIn(NetName(), "Subsystem 1", "VARDEK " + QString::number(n));
    }

    static void SetUpTestSuite()
    {
        core::LoadLanguage();
        BuildSuiteNetwork(
            NetName(), { { "Subsystem 1", { "VARDEK 1", "VARDEK 2", "VARDEK 3" } } });
    }
    static void TearDownTestSuite() { RemoveSuiteNetwork(NetName()); }

    void SetUp() override
    {
        ServedPlugInTest::SetUp();
        if (HasFatalFailure())
            return;
        RestoreSuiteNetwork(NetName());
        JsonLineClient opener(true);
        ASSERT_TRUE(opener.Connect(m_name));
        for (const QJsonObject &reply : Exchange(opener, Lines(m_instance++, DevicePath(1), true)))
            ASSERT_TRUE(reply.contains("result")) << QJsonDocument(reply).toJson().toStdString();
        opener.socket().disconnectFromServer();
        const QDeadlineTimer deadline(5000);
        while (core::gInstanceCount() > 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(core::gInstanceCount(), 0);
        ASSERT_TRUE(mainwindow::MainWindow()->isVisible());
        ASSERT_EQ(endCount, 0);
    }

    void TearDown() override
    {
        delete controller::fControllerMatrixView::Loaded();
        ServedPlugInTest::TearDown();
    }

    // The lines `lns-host open` (visible) or `lns-host send` writes for one device.
    static QByteArray Lines(qint64 instance, const QString &device, bool visible = false)
    {
        return HostCommandLines(instance, NetName(), { device }, { .visible = visible });
    }

    // Object `index` of opened device `device`, as the session has it now.
    static std::shared_ptr<lns::LonMarkObject> Object(int device, int index)
    {
        return shell::gOpenedDevices()
            .at(device - 1)
            ->Interface()
            ->lonmarkObjects()
            ->Item(index + 1);
    }
    // The heartbeat interval of sensor 0 of VARDEK 1, looked up afresh.
    static std::shared_ptr<lns::ConfigProperty> SendHeartbeatCp()
    {
        return shell::gOpenedDevices()
            .at(0)
            ->Interface()
            ->NetworkVariables()
            ->Item(5)
            ->ConfigProperties()
            ->Item(QStringLiteral("SendHeartbeat"));
    }
    static lns::Channel &Channel() { return mainwindow::MainWindow()->LcaOS->Channel(); }
    static int Resets()
    {
        int n = 0;
        for (const lns::CallRecord &call : Channel().CallLog())
            n += call.operation == "Reset" && call.device == "VARDEK 1";
        return n;
    }

    qint64 m_instance = 1; // the next one the server makes
};

// What the user does with the page of VARDEK 1's heartbeat after typing 41 over 30.
struct Round
{
    const char *name;
    bool askedFirst; // the send arrives while the question of another node's press is up
    bool offline; // VARDEK 1 does not answer
    QList<int> answers; // to the questions whether to send the change, in turn
    enum { Nothing, Write, ReadAnsweredNo, Reset } then;
    const char *heartbeat; // the device's bytes afterwards
    bool pageKept;
};

void PrintTo(const Round &round, std::ostream *os)
{
    *os << round.name;
}

class HostCommandRounds : public HostCommandsAfterTheOpenerLeft,
                          public ::testing::WithParamInterface<Round>
{
};

} // namespace

TEST_P(HostCommandRounds, TheKeptPageAndTheAnswersActOnTheDevice)
{
    using namespace platformwidgets;
    const Round &c = GetParam();
    const QString question = core::GetResString(1206);
    ui::SetPacked(SendHeartbeatCp(), "1E");
    ui::Select("BSeSndHrtbt00000");
    QPointer<sensor::formSteps> page = ui::Page<sensor::formSteps>("formSteps");
    ASSERT_NE(page, nullptr);
    ui::Type(page->txtSteps, "41");
    if (c.offline)
        Channel().SetOffline(*shell::gOpenedDevices().at(0), true);

    JsonLineClient send(true);
    ASSERT_TRUE(send.Connect(m_name));
    QList<int> answers = c.answers;
    if (c.askedFirst) {
        DialogScript::expectMsgBox(answers.takeFirst(), question, [&] {
            send.SendRaw(Lines(m_instance, DevicePath(2)));
            EXPECT_TRUE(send.ReadReply().contains("waiting"));
        });
        for (int answer : std::as_const(answers))
            DialogScript::expectMsgBox(answer, question);
        ui::Press("BSeTastenfunktion00000");
    } else {
        send.SendRaw(Lines(m_instance, DevicePath(2)));
        for (int answer : std::as_const(answers))
            DialogScript::expectMsgBox(answer, question);
    }
    const QList<QJsonObject> replies = ReadUpToReply(send, 5);
    ASSERT_FALSE(replies.isEmpty());
    EXPECT_EQ(replies.last()["result"].toObject()["opened"].toArray(), QJsonArray { "VARDEK 2" });
    EXPECT_EQ(DialogScript::finish(), QStringList());
    ASSERT_EQ(page && page->isVisibleTo(mainwindow::MainWindow()), c.pageKept);
    mainwindow::fMain *window = mainwindow::MainWindow();
    if (c.offline) {
        // What the failed write said stays: the rebuild's "Ready" does not cover it.
        EXPECT_EQ(window->StatusText(1), core::GetResString(datapoints::TextSendError));
        EXPECT_EQ(window->StatusPicture(), 3);
        Channel().SetOffline(*shell::gOpenedDevices().at(0), false);
    }

    const int resets = Resets();
    switch (c.then) {
    case Round::Nothing:
        break;
    case Round::Write:
        ui::ClickOn(page->btnWrite);
        EXPECT_FALSE(page->btnWrite->isEnabled());
        EXPECT_NE(window->StatusPicture(), 3) << window->StatusText(1).toStdString();
        break;
    case Round::ReadAnsweredNo:
        DialogScript::expectMsgBox(vbNo, question);
        ui::ClickOn(page->btnRead);
        EXPECT_EQ(page->txtSteps->text(), "30"); // what the device holds
        EXPECT_NE(window->StatusPicture(), 3) << window->StatusText(1).toStdString();
        break;
    case Round::Reset:
        DialogScript::expectMsgBox(vbNo, question);
        DialogScript::expectMsgBox(vbYes, core::GetResString(1252));
        ui::ClickOn(page->btnReset);
        EXPECT_EQ(Resets(), resets + 1);
        EXPECT_NE(window->StatusPicture(), 3) << window->StatusText(1).toStdString();
        break;
    }
    EXPECT_EQ(DialogScript::finish(), QStringList());
    EXPECT_EQ(ui::Packed(SendHeartbeatCp()), QLatin1String(c.heartbeat));
    EXPECT_EQ(endCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Rounds, HostCommandRounds,
    ::testing::Values(
        Round { "SendThenYes", false, false, { platformwidgets::vbYes }, Round::Nothing, "29",
            false },
        Round { "HeldSendCancelThenYes", true, false,
            { platformwidgets::vbCancel, platformwidgets::vbYes }, Round::Nothing, "29", false },
        Round { "HeldSendCancelCancelThenWrite", true, false,
            { platformwidgets::vbCancel, platformwidgets::vbCancel }, Round::Write, "29", true },
        Round { "SendCancelThenReadAnsweredNo", false, false, { platformwidgets::vbCancel },
            Round::ReadAnsweredNo, "1E", true },
        Round { "SendCancelThenReset", false, false, { platformwidgets::vbCancel }, Round::Reset,
            "1E", true },
        Round { "SendYesWithTheDeviceAway", false, true, { platformwidgets::vbYes },
            Round::Nothing, "1E", true }),
    [](const ::testing::TestParamInfo<Round> &info) { return std::string(info.param.name); });

// The matrix view is a window of its own that a rebuild leaves open: it goes on asking the
// device after a send.
TEST_F(HostCommandsAfterTheOpenerLeft, TheMatrixViewPollsOnAfterASend)
{
    const auto file = controllerfile::ControllerDescription::Load(
        QStringLiteral(VARDEK_DEVICES_DIR "/SunBlind.INI"));
    controllerfile::WriteDescriptionIntoBlock(core::gSystem(), Object(1, 7), file);
    shell::InitFeatures();
    shell::RebuildTree();
    ui::Select("BCoTypeMatrix00000000");
    auto *graph = ui::Page<controller::formControllerTransitState>("formControllerTransitState");
    ASSERT_NE(graph, nullptr);
    ui::ClickOn(graph->cmdMatrix);
    QPointer<controller::fControllerMatrixView> view = controller::fControllerMatrixView::Loaded();
    ASSERT_NE(view, nullptr);

    JsonLineClient send(true);
    ASSERT_TRUE(send.Connect(m_name));
    const QList<QJsonObject> replies = Exchange(send, Lines(m_instance, DevicePath(2)));
    ASSERT_FALSE(replies.isEmpty());
    EXPECT_TRUE(replies.last().contains("result"));
    ASSERT_NE(view, nullptr);

    lns::AutomatonState live;
    live.State = 2;
    live.Timer = 12;
    {
        lns::NetworkDb db(
            QDir(lns::ObjectServer::DatabaseFolder()).filePath(NetName() + ".sqlite"), false);
        lns::StoreAutomatonState(db, shell::gOpenedDevices().at(0)->Handle(), 0, live);
    }
    view->cmdReadInState_Click(); // what its poll does
    EXPECT_EQ(view->lblTransitState2->text(), "Wind alarm");
    EXPECT_EQ(view->lblTimer->text(), "12");
    EXPECT_NE(mainwindow::MainWindow()->StatusPicture(), 3)
        << mainwindow::MainWindow()->StatusText(1).toStdString();
}
