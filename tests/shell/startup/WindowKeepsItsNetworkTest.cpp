// A window that holds devices of one network keeps them, and that network, whatever network a
// later host names; a host whose network another one replaced before the window held anything
// opens nothing. The opener leaves once the window is up, as `lns-host open` does; every host run
// is a connection of its own.
#include "ServedPlugIn.h"
#include "core/BaseRes.h"
#include "core/PlugInState.h"
#include "lns/Lns.h"
#include "mainwindow/fMain.h"
#include "platformwidgets/Dialogs.h"
#include "sensor/formSteps.h"
#include "shell/OpenedObjects.h"
#include "support/Harness.h"

#include <QJsonArray>
#include <QPointer>
#include <QPushButton>
#include <array>
#include <gtest/gtest.h>

namespace {

// Demo has five devices, Other three of the same names.
class TwoServedNetworks : public ServedPlugInTest
{
protected:
    static QString Demo() { return QStringLiteral("KeepDemo"); }
    static QString Other() { return QStringLiteral("KeepOther"); }
    static QString Device(int n) { return "Subsystem 1/VARDEK " + QString::number(n); }
    static QStringList Devices(int count)
    {
        QStringList names;
        for (int n = 1; n <= count; ++n)
            names << "VARDEK " + QString::number(n);
        return names;
    }

    static void SetUpTestSuite()
    {
        core::LoadLanguage();
        BuildSuiteNetwork(Demo(), { { "Subsystem 1", Devices(5) } });
        BuildSuiteNetwork(Other(), { { "Subsystem 1", Devices(3) } });
    }
    static void TearDownTestSuite()
    {
        RemoveSuiteNetwork(Demo());
        RemoveSuiteNetwork(Other());
    }

    void SetUp() override
    {
        ServedPlugInTest::SetUp();
        if (HasFatalFailure())
            return;
        RestoreSuiteNetwork(Demo());
        RestoreSuiteNetwork(Other());
    }

    // The lines of one `lns-host open` (visible) or `send` for one device.
    QByteArray Lines(const QString &network, int device, bool visible = false)
    {
        return HostCommandLines(m_instance++, network, { Device(device) }, { .visible = visible });
    }

    // Every line one host run read; its connection is gone when this returns. Run as `lns-host`
    // does, it stops at the first error; `goesOn` sends every line whatever the replies.
    QList<QJsonObject> Replies(const QByteArray &lines, bool goesOn = false)
    {
        JsonLineClient host(true);
        EXPECT_TRUE(host.Connect(m_name));
        const QList<QJsonObject> read
            = goesOn ? Exchange(host, lines) : ExchangeUntilError(host, lines);
        host.socket().disconnectFromServer();
        const QDeadlineTimer deadline(5000);
        while (core::gInstanceCount() > 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(core::gInstanceCount(), 0);
        return read;
    }
    // The reply that ended one host run.
    QJsonObject Run(const QString &network, int device, bool visible = false)
    {
        const QList<QJsonObject> read = Replies(Lines(network, device, visible));
        return read.isEmpty() ? QJsonObject() : read.last();
    }
    static QJsonValue Opened(const QJsonObject &reply)
    {
        return reply["result"].toObject()["opened"];
    }
    // A send of a device that is open already: the opening tells the user it is dropped.
    QJsonObject RunAgain(int device)
    {
        platformwidgets::DialogScript::expectMsgBox(
            platformwidgets::vbOK, core::GetResString(1233));
        const QJsonObject reply = Run(Demo(), device);
        EXPECT_EQ(platformwidgets::DialogScript::finish(), QStringList());
        return reply;
    }
    // The window's devices by name, and whether they are still the objects `held`.
    static QStringList HeldNames()
    {
        QStringList names;
        for (const auto &device : std::as_const(shell::gOpenedDevices()))
            names << device->Name();
        return names;
    }
    static bool StillHeld(const QList<std::shared_ptr<lns::AppDevice>> &held)
    {
        return shell::gOpenedDevices() == held;
    }

    // VARDEK 1's heartbeat interval as the session has it.
    static std::shared_ptr<lns::ConfigProperty> HeartbeatCp()
    {
        return shell::gOpenedDevices()
            .at(0)
            ->Interface()
            ->NetworkVariables()
            ->Item(5)
            ->ConfigProperties()
            ->Item(QStringLiteral("SendHeartbeat"));
    }
    // VARDEK 1's heartbeat interval in the database of `network`, read apart from the plug-in.
    static QString HeartbeatIn(const QString &network)
    {
        lns::ObjectServer reader;
        reader.Open();
        const auto opened = reader.Networks()->Item(network);
        opened->Open();
        const auto device = opened->Systems()
                                ->Item(1)
                                ->Subsystems()
                                ->Item(QStringLiteral("Subsystem 1"))
                                ->AppDevices()
                                ->Item(QStringLiteral("VARDEK 1"));
        const QString hex
            = ui::Packed(device->Interface()->NetworkVariables()->Item(5)->ConfigProperties()->Item(
                QStringLiteral("SendHeartbeat")));
        opened->Close();
        reader.Close();
        return hex;
    }

    qint64 m_instance = 1; // the next one the server makes
};

// The window holds all five devices of Demo.
class AWindowKeepsItsNetwork : public TwoServedNetworks
{
protected:
    void SetUp() override
    {
        TwoServedNetworks::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(Opened(Run(Demo(), 1, true)), QJsonArray { "VARDEK 1" });
        ASSERT_TRUE(mainwindow::MainWindow()->isVisible());
        for (int n = 2; n <= 5; ++n)
            ASSERT_EQ(Opened(Run(Demo(), n)), QJsonArray { "VARDEK " + QString::number(n) });
    }
};

struct Refusal
{
    const char *name;
    const char *network;
    bool goesOn; // a host that sends its further lines after the refusal
    const char *description;
};

void PrintTo(const Refusal &refusal, std::ostream *os)
{
    *os << refusal.name;
}

class ANetworkNamedBeside : public AWindowKeepsItsNetwork,
                            public ::testing::WithParamInterface<Refusal>
{
};

} // namespace

// A send naming another network, or one that cannot be opened, is refused; the window goes on
// with its own network, devices and page, and the next send tells only what it opened.
TEST_P(ANetworkNamedBeside, IsRefusedAndTheWindowGoesOnWithItsOwn)
{
    const Refusal &c = GetParam();
    ui::SetPacked(HeartbeatCp(), "1E");
    const QString otherBefore = HeartbeatIn(Other());
    ui::Select("BSeSndHrtbt00000");
    QPointer<sensor::formSteps> page = ui::Page<sensor::formSteps>("formSteps");
    ASSERT_NE(page, nullptr);
    ui::Type(page->txtSteps, "41");
    mainwindow::fMain *window = mainwindow::MainWindow();
    const auto devices = shell::gOpenedDevices();
    const QString caption = window->windowTitle();

    const QList<QJsonObject> replies = Replies(Lines(c.network, 2), c.goesOn);
    ASSERT_GE(replies.size(), 2);
    const QJsonObject put = replies[1]; // networkName
    EXPECT_EQ(ErrorNumber(put), 20006);
    EXPECT_EQ(put["error"].toObject()["description"].toString(), QString(c.description));
    EXPECT_EQ(ErrorNumber(replies.last()), 20006) << "the batch of the refused network is refused";
    for (const QJsonObject &reply : replies)
        EXPECT_TRUE(Opened(reply).toArray().isEmpty());
    EXPECT_EQ(platformwidgets::DialogScript::finish(), QStringList());

    EXPECT_EQ(core::gNetworkName(), Demo());
    EXPECT_EQ(HeldNames(), Devices(5));
    EXPECT_TRUE(StillHeld(devices));
    EXPECT_EQ(window->windowTitle(), caption);
    ASSERT_TRUE(page && page->isVisibleTo(window));
    ui::ClickOn(page->btnWrite);
    EXPECT_NE(window->StatusPicture(), 3) << window->StatusText(1).toStdString();
    EXPECT_EQ(HeartbeatIn(Demo()), "29");
    EXPECT_EQ(HeartbeatIn(Other()), otherBefore);

    EXPECT_EQ(Opened(RunAgain(3)), QJsonArray());
    EXPECT_EQ(HeldNames(), Devices(5));
    EXPECT_EQ(endCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Sends, ANetworkNamedBeside,
    ::testing::Values(
        Refusal { "AnotherNetwork", "KeepOther", false,
            "Cannot open the network KeepOther: the window holds objects of the network "
            "KeepDemo; close the window before naming another network" },
        Refusal { "AnotherNetworkByAHostThatGoesOn", "KeepOther", true,
            "Cannot open the network KeepOther: the window holds objects of the network "
            "KeepDemo; close the window before naming another network" },
        Refusal { "NoSuchNetwork", "Nonet", false,
            "Cannot open the network Nonet: Networks: no network named \"Nonet\"" },
        Refusal { "NoSuchNetworkByAHostThatGoesOn", "Nonet", true,
            "Cannot open the network Nonet: Networks: no network named \"Nonet\"" }),
    [](const ::testing::TestParamInfo<Refusal> &info) { return std::string(info.param.name); });

// The open network's name in another letter case is that network: nothing is refused.
TEST_F(AWindowKeepsItsNetwork, ItsOwnNameInAnotherCaseIsItsNetwork)
{
    const auto devices = shell::gOpenedDevices();
    platformwidgets::DialogScript::expectMsgBox(platformwidgets::vbOK, core::GetResString(1233));
    const QJsonObject reply = Run(Demo().toLower(), 2);
    EXPECT_EQ(platformwidgets::DialogScript::finish(), QStringList());
    EXPECT_TRUE(reply.contains("result")) << QJsonDocument(reply).toJson().toStdString();
    EXPECT_EQ(Opened(reply), QJsonArray());
    EXPECT_EQ(core::gNetworkName(), Demo());
    EXPECT_EQ(HeldNames(), Devices(5));
    EXPECT_TRUE(StillHeld(devices));
}

// Reopening the object server would close the network whose objects the tree and the pages use:
// a host's Remote put is refused naming that network and changes nothing, so the next host that
// names another network is refused as well, and a Write on the page lands in the window's network.
TEST_F(AWindowKeepsItsNetwork, ARemotePutIsRefusedAndTheWindowGoesOnWithItsNetwork)
{
    ui::SetPacked(HeartbeatCp(), "1E");
    const QString otherBefore = HeartbeatIn(Other());
    ui::Select("BSeSndHrtbt00000");
    QPointer<sensor::formSteps> page = ui::Page<sensor::formSteps>("formSteps");
    ASSERT_NE(page, nullptr);
    ui::Type(page->txtSteps, "41");
    mainwindow::fMain *window = mainwindow::MainWindow();
    const auto devices = shell::gOpenedDevices();
    const QString caption = window->windowTitle();

    const qint64 instance = m_instance++;
    QByteArray lines;
    for (const QJsonObject &line : { QJsonObject { { "id", 1 }, { "op", "create" } },
             QJsonObject { { "id", 2 }, { "op", "put" }, { "instance", instance },
                 { "property", "Remote" }, { "value", true } },
             QJsonObject { { "id", 3 }, { "op", "get" }, { "instance", instance },
                 { "property", "Remote" } } })
        lines += QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    const QList<QJsonObject> replies = Replies(lines, true);
    ASSERT_EQ(replies.size(), 3);
    EXPECT_EQ(ErrorNumber(replies[1]), 20006);
    EXPECT_EQ(replies[1]["error"].toObject()["description"].toString(),
        "Cannot reopen the object server: the window holds objects of the network KeepDemo; close "
        "the window before changing Remote");
    EXPECT_EQ(replies[2]["result"], QJsonValue(false));

    const QJsonObject refused = Run(Other(), 3);
    EXPECT_EQ(ErrorNumber(refused), 20006);
    EXPECT_EQ(refused["error"].toObject()["description"].toString(),
        "Cannot open the network KeepOther: the window holds objects of the network KeepDemo; "
        "close the window before naming another network");
    EXPECT_EQ(platformwidgets::DialogScript::finish(), QStringList());
    EXPECT_EQ(core::gNetworkName(), Demo());
    EXPECT_TRUE(StillHeld(devices));
    EXPECT_EQ(window->windowTitle(), caption);
    ASSERT_TRUE(page && page->isVisibleTo(window));
    ui::ClickOn(page->btnWrite);
    EXPECT_NE(window->StatusPicture(), 3) << window->StatusText(1).toStdString();
    EXPECT_EQ(HeartbeatIn(Demo()), "29");
    EXPECT_EQ(HeartbeatIn(Other()), otherBefore);
    EXPECT_EQ(endCount, 0);
}

namespace {

struct NamedAtOnce
{
    const char *name;
    bool otherPutFirst; // else the host of Demo puts first
    bool firstPutCommandsFirst;
    int firstDevice; // what the host of the first put sends; the other host sends VARDEK 1
    const char *refusal; // what the host of the first put is told
};

void PrintTo(const NamedAtOnce &named, std::ostream *os)
{
    *os << named.name;
}

class HostsNamingTwoNetworks : public TwoServedNetworks,
                               public ::testing::WithParamInterface<NamedAtOnce>
{
};

} // namespace

// Two `lns-host open` runs at once on a plug-in that holds nothing yet: both name their network
// before either sends its command, so the second names the window's network. The first host is
// refused naming both networks and opens nothing; the second is told its device is open, and a
// Write on that device's page lands in its network's database alone.
TEST_P(HostsNamingTwoNetworks, OnlyTheHostOfTheWindowsNetworkOpensItsDevice)
{
    const NamedAtOnce &c = GetParam();
    const QString firstNetwork = c.otherPutFirst ? Other() : Demo();
    const QString secondNetwork = c.otherPutFirst ? Demo() : Other();
    const QString firstBefore = HeartbeatIn(firstNetwork);
    ASSERT_NE(HeartbeatIn(secondNetwork), "29");

    struct Host
    {
        JsonLineClient client { true };
        QList<QByteArray> lines;
        qsizetype sent = 0;
        QList<QJsonObject> replies; // one for each line
        int notices = 0; // told while a question waits for the user
    };
    Host hosts[2];
    hosts[0].lines = Lines(firstNetwork, c.firstDevice, true).split('\n');
    hosts[1].lines = Lines(secondNetwork, 1, true).split('\n');
    for (Host &host : hosts) {
        host.lines.removeLast(); // after the last '\n'
        ASSERT_TRUE(host.client.Connect(m_name));
    }
    // Each line waits for its reply, as `lns-host` sends them; the refusal comes with the last.
    const auto sendUpTo = [](Host &host, qsizetype count) {
        for (; host.sent < count; ++host.sent) {
            host.client.SendRaw(host.lines[host.sent] + '\n');
            for (const QJsonObject &reply : ReadUpToReply(host.client, int(host.sent + 1))) {
                if (reply.contains("waiting"))
                    ++host.notices;
                else
                    host.replies.append(reply);
            }
        }
    };
    sendUpTo(hosts[0], 2); // its instance and the network
    sendUpTo(hosts[1], 2);
    for (Host *host : c.firstPutCommandsFirst ? std::array { &hosts[0], &hosts[1] }
                                              : std::array { &hosts[1], &hosts[0] }) {
        sendUpTo(*host, host->lines.size());
        host->client.socket().disconnectFromServer();
    }
    const QDeadlineTimer deadline(5000);
    while (core::gInstanceCount() > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(core::gInstanceCount(), 0);

    for (const Host &host : hosts) {
        EXPECT_EQ(host.notices, 0);
        ASSERT_EQ(host.replies.size(), host.lines.size());
        for (qsizetype i = 0; i + 1 < host.replies.size(); ++i)
            EXPECT_TRUE(host.replies[i].contains("result"))
                << QJsonDocument(host.replies[i]).toJson().toStdString();
    }
    const QJsonObject refused = hosts[0].replies.last();
    EXPECT_EQ(ErrorNumber(refused), 20006);
    EXPECT_EQ(refused["error"].toObject()["description"].toString(), QString(c.refusal));
    EXPECT_EQ(Opened(hosts[1].replies.last()), QJsonArray { "VARDEK 1" });
    EXPECT_EQ(platformwidgets::DialogScript::finish(), QStringList());
    EXPECT_EQ(core::gNetworkName(), secondNetwork);
    EXPECT_EQ(HeldNames(), QStringList { "VARDEK 1" });

    mainwindow::fMain *window = mainwindow::MainWindow();
    ASSERT_TRUE(window->isVisible());
    ui::Select("BSeSndHrtbt00000");
    QPointer<sensor::formSteps> page = ui::Page<sensor::formSteps>("formSteps");
    ASSERT_NE(page, nullptr);
    ui::Type(page->txtSteps, "41");
    ui::ClickOn(page->btnWrite);
    EXPECT_NE(window->StatusPicture(), 3) << window->StatusText(1).toStdString();
    EXPECT_EQ(HeartbeatIn(secondNetwork), "29");
    EXPECT_EQ(HeartbeatIn(firstNetwork), firstBefore);
    EXPECT_EQ(endCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostsNamingTwoNetworks,
    ::testing::Values(
        NamedAtOnce { "DemoFirstCommandsInPutOrder", false, true, 3,
            "Command refused: the network KeepDemo named before is not open; the open network is "
            "KeepOther" },
        NamedAtOnce { "OtherFirstCommandsReversedOnNamesakes", true, false, 1,
            "Command refused: the network KeepOther named before is not open; the window holds "
            "objects of the network KeepDemo" }),
    [](const ::testing::TestParamInfo<NamedAtOnce> &info) { return std::string(info.param.name); });
