#include "HostFixture.h"
#include "controller/AutomatonViewTables.h"
#include "datapoints/NvPollStates.h"
#include "datapoints/SmallTables.h"
#include "platform/Settings.h"
#include "shell/Features.h"
#include "shell/Startup.h"
#include "shell/TypeRecords.h"
#include "support/FullDisk.h"
#include "tree/DestinationList.h"
#include "tree/ftree.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlQuery>

using ReadOnlyGetter = QString (shell::LNSPlugInAPI::*)() const;
using ReadOnlySetter = void (shell::LNSPlugInAPI::*)(const QString &);

TEST_F(HostTest, ReadOnlyPropertiesReturnTheirValueAndRefusePuts)
{
    const struct
    {
        ReadOnlyGetter get;
        ReadOnlySetter put;
        QString value;
    } cases[] = {
        { &shell::LNSPlugInAPI::ManufacturerID, &shell::LNSPlugInAPI::SetManufacturerID,
            "1048498" },
        { &shell::LNSPlugInAPI::ManufacturerName, &shell::LNSPlugInAPI::SetManufacturerName,
            "HELVOR electronic GmbH" },
        { &shell::LNSPlugInAPI::LcaVersion, &shell::LNSPlugInAPI::SetLcaVersion, "1.5" },
        { &shell::LNSPlugInAPI::Version, &shell::LNSPlugInAPI::SetVersion, "1.0" },
        { &shell::LNSPlugInAPI::Name, &shell::LNSPlugInAPI::SetName,
            QStringLiteral("HELVOR QTV52804 für Progamm-Id 9FFFB20C0A1B0401") },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(((*api).*c.get)(), c.value);
        EXPECT_AUTOMATION_ERROR(
            ((*api).*c.put)("x"), 20002, "Attempt to write to read-only property");
        EXPECT_EQ(((*api).*c.get)(), c.value);
    }
}

TEST_F(HostTest, GeometryIsInPixelsAndRefusedWhileMinimizedOrMaximized)
{
    api->SetLeft(37);
    api->SetTop(21);
    EXPECT_EQ(api->Left(), 37);
    EXPECT_EQ(api->Top(), 21);
    EXPECT_EQ(mainwindow::MainWindow()->pos(), QPoint(37, 21));
    api->SetWidth(640);
    EXPECT_EQ(api->Width(), mainwindow::MainWindow()->width());
    api->SetHeight(480);
    EXPECT_EQ(api->Height(), mainwindow::MainWindow()->height());

    const QString text = "Plug-in can't be moved or sized while minimized or maximized";
    for (const Qt::WindowState state : { Qt::WindowMinimized, Qt::WindowMaximized }) {
        mainwindow::MainWindow()->setWindowState(state);
        EXPECT_AUTOMATION_ERROR(api->SetLeft(1), 20006, text);
        EXPECT_AUTOMATION_ERROR(api->SetTop(1), 20006, text);
        EXPECT_AUTOMATION_ERROR(api->SetWidth(1), 20006, text);
        EXPECT_AUTOMATION_ERROR(api->SetHeight(1), 20006, text);
        EXPECT_EQ(api->Left(), 37); // gets never fail and nothing moved
        EXPECT_EQ(api->Top(), 21);
    }
}

// Twips are pixels times 15: a put must not overflow on the way to the window.
TEST_F(HostTest, GeometryOutOfRangeIsRefusedAndChangesNothing)
{
    api->SetLeft(37);
    api->SetTop(21);
    api->SetWidth(900);
    api->SetHeight(700);
    const QRect before = mainwindow::MainWindow()->geometry();
    using Setter = void (shell::LNSPlugInAPI::*)(qint32);
    const struct
    {
        Setter put;
        qint32 value;
    } cases[] = {
        { &shell::LNSPlugInAPI::SetLeft, INT32_MAX },
        { &shell::LNSPlugInAPI::SetLeft, 143165577 },
        { &shell::LNSPlugInAPI::SetTop, INT32_MIN },
        { &shell::LNSPlugInAPI::SetTop, QWIDGETSIZE_MAX + 1 },
        { &shell::LNSPlugInAPI::SetWidth, INT32_MAX },
        { &shell::LNSPlugInAPI::SetWidth, -1 },
        { &shell::LNSPlugInAPI::SetHeight, INT32_MIN },
    };
    for (const auto &c : cases) {
        EXPECT_AUTOMATION_ERROR(((*api).*c.put)(c.value), 380, "Invalid property value");
        EXPECT_EQ(mainwindow::MainWindow()->geometry(), before);
    }
}

TEST_F(HostTest, MinimizedWhileHiddenSetsTheStateAndFails)
{
    EXPECT_AUTOMATION_ERROR(api->SetMinimized(true), 20006,
        "Can not modify the minimzed property when invisble. The property will be applied the "
        "next time the plug-in is made visible");
    EXPECT_TRUE(api->Minimized());

    api->SetVisible(true);
    EXPECT_TRUE(api->Visible());
    api->SetMinimized(false);
    EXPECT_FALSE(api->Minimized());
    api->SetMinimized(true);
    EXPECT_TRUE(api->Minimized());
}

TEST_F(HostTest, NetworkNameOpensServerNetworkAndFirstSystem)
{
    EXPECT_EQ(api->networkName(), "");
    OpenNetwork();
    EXPECT_EQ(api->networkName(), NetName());
    EXPECT_TRUE(core::gServerOpen());
    EXPECT_TRUE(core::gNetworkOpen());
    ASSERT_TRUE(core::gSystem());
    EXPECT_TRUE(core::gSystem()->IsOpen());
    EXPECT_EQ(core::gSystem()->NumericSetting(), 200);
    EXPECT_FALSE(core::gObjectServer()->Remote());

    // The same name again keeps what is open.
    const auto network = core::gNetwork();
    const auto system = core::gSystem();
    OpenNetwork();
    EXPECT_EQ(core::gNetwork(), network);
    EXPECT_EQ(core::gSystem(), system);
}

// The open network's objects stay in use: a name that cannot be opened changes nothing, and the
// instance that named it sends no command until it names a network that is open.
TEST_F(HostTest, AFailedNetworkNameKeepsTheNetworkOfTheOpenedObjects)
{
    OpenNetwork();
    api->SendCommand(13, 7, Device1());
    ASSERT_EQ(shell::gOpenedDevices().size(), 1);
    const auto network = core::gNetwork();
    const auto system = core::gSystem();
    const auto devices = shell::gOpenedDevices();

    EXPECT_AUTOMATION_ERROR(api->SetnetworkName("Missing"), 20006,
        "Cannot open the network Missing: Networks: no network named \"Missing\"");
    EXPECT_EQ(api->networkName(), NetName());
    EXPECT_TRUE(core::gNetworkOpen());
    EXPECT_EQ(core::gNetwork(), network);
    EXPECT_EQ(core::gSystem(), system);
    EXPECT_TRUE(system->IsOpen());
    EXPECT_EQ(shell::gOpenedDevices(), devices);
    EXPECT_EQ(mainwindow::MainWindow()->cursor().shape(), Qt::ArrowCursor);

    const QString refused = "Command refused: the network Missing named before is not open; the "
                            "window holds objects of the network HostNet";
    EXPECT_AUTOMATION_ERROR(api->SendCommand(13, 7, Device2()), 20006, refused);
    api->Setbatch(1);
    api->SendCommand(13, 7, Device2());
    EXPECT_AUTOMATION_ERROR(api->Setbatch(0), 20006, refused);
    EXPECT_EQ(shell::gOpenedDevices(), devices);
    EXPECT_EQ(shell::gCommandQueue().size(), 1);

    OpenNetwork();
    api->SendCommand(13, 7, Device2());
    EXPECT_EQ(OpenedDeviceNames(), QStringList({ "VARDEK 1", "VARDEK 2" }));
}

// The host learns why a network could not be opened: a failure of the network database by its
// cause, as the window tells it, any other by its description.
TEST_F(HostTest, AFailedNetworkNameSaysWhy)
{
    const QDir folder(lns::ObjectServer::DatabaseFolder());
    // A network of an earlier schema is brought up to date, a change, when it is opened.
    {
        lns::ObjectServer server;
        server.Open();
        server.Networks()->Add("HostOlder");
    }
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "host-older");
        raw.setDatabaseName(folder.filePath("HostOlder.sqlite"));
        ASSERT_TRUE(raw.open());
        QSqlQuery(raw).exec("PRAGMA user_version=2");
        raw.close();
    }
    QSqlDatabase::removeDatabase("host-older");
    {
        QFile foreign(folder.filePath("HostForeign.sqlite"));
        ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    }
    {
        const FullDisk full;
        EXPECT_AUTOMATION_ERROR(api->SetnetworkName("HostOlder"), 20006,
            "Cannot open the network HostOlder: disk full");
    }
    EXPECT_FALSE(core::gNetworkOpen());
    EXPECT_AUTOMATION_ERROR(api->SetnetworkName("HostForeign"), 20006,
        "Cannot open the network HostForeign: " + folder.filePath("HostForeign.sqlite")
            + " is not a network database of this version");
    api->SetnetworkName("HostOlder");
    EXPECT_TRUE(core::gNetworkOpen());
    ResetPlugInState();
    RemoveNetworkFiles("HostOlder");
    RemoveNetworkFiles("HostForeign");
}

TEST_F(HostTest, NetworkInterfaceNameIsPerInstanceAndMakesTheServerRemote)
{
    shell::LNSPlugInAPI second;
    api->SetNetworkInterfaceName("LON1");
    EXPECT_EQ(api->NetworkInterfaceName(), "LON1");
    EXPECT_EQ(second.NetworkInterfaceName(), "");

    OpenNetwork();
    EXPECT_TRUE(api->Remote());
    ASSERT_TRUE(core::gObjectServer()->ActiveNetworkInterface());
    EXPECT_EQ(core::gObjectServer()->ActiveNetworkInterface()->Name(), "LON1");
    EXPECT_EQ(core::gObjectServer()->AccessFlags() & 0x30, 0); // read before the flag was switched

    // The network is open already: another instance's put of its name changes nothing.
    second.SetnetworkName(NetName());
    EXPECT_TRUE(second.Remote());
    EXPECT_TRUE(core::gNetworkOpen());
}

TEST_F(HostTest, RemotePutReopensTheServerAndForgetsTheClosedNetwork)
{
    OpenNetwork();
    api->SetRemote(false); // unchanged: the open network stays
    EXPECT_TRUE(core::gNetworkOpen());
    ASSERT_TRUE(core::gNetwork());
    EXPECT_TRUE(core::gNetwork()->IsOpen());

    api->SetRemote(true);
    EXPECT_TRUE(api->Remote());
    EXPECT_TRUE(core::gObjectServer()->IsOpen());
    EXPECT_TRUE(core::gServerOpen());
    EXPECT_FALSE(core::gNetworkOpen());
    EXPECT_EQ(api->networkName(), "");

    OpenNetwork();
    EXPECT_TRUE(core::gNetworkOpen());
    ASSERT_TRUE(core::gSystem());
    EXPECT_TRUE(core::gSystem()->IsOpen());
}

TEST_F(HostTest, FeaturesAreSharedAndNeverAbsent)
{
    const auto built = api->Features();
    ASSERT_TRUE(built);
    EXPECT_GT(built->Count(), 0);

    shell::LNSPlugInAPI second;
    const auto mine = std::make_shared<shell::CFeatures>();
    second.SetFeatures(mine);
    EXPECT_EQ(api->Features(), mine);

    api->SetFeatures(nullptr);
    const auto empty = second.Features();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->Count(), 0);
    EXPECT_EQ(api->Features(), empty);
}

TEST_F(HostTest, SendAliasNamesAppends)
{
    api->SendAliasNames("a/b", "Kitchen");
    api->SendAliasNames("a/c", "Hall");
    ASSERT_EQ(core::gAliasNames().size(), 2);
    EXPECT_EQ(core::gAliasNames()[1].objectName, "a/c");
    EXPECT_EQ(core::gAliasNames()[1].aliasName, "Hall");
}

TEST_F(HostTest, InstancesAreCountedAndTheLastReleaseEndsThePlugInWhenHidden)
{
    OpenNetwork();
    api->SendCommand(13, 7, Device1());
    auto second = std::make_unique<shell::LNSPlugInAPI>();
    EXPECT_EQ(core::gInstanceCount(), 2);
    api.reset();
    EXPECT_EQ(core::gInstanceCount(), 1);
    EXPECT_EQ(endCount, 0);
    const auto network = core::gNetwork();
    ASSERT_TRUE(network);

    second.reset();
    EXPECT_EQ(core::gInstanceCount(), 0);
    EXPECT_EQ(endCount, 1);
    EXPECT_FALSE(core::gServerOpen());
    EXPECT_FALSE(core::gNetworkOpen());
    EXPECT_EQ(core::gNetworkName(), ""); // no network is open
    EXPECT_FALSE(core::gSystem());
    EXPECT_FALSE(core::gNetwork());
    EXPECT_FALSE(network->IsOpen());
    EXPECT_TRUE(shell::gOpenedDevices().isEmpty());
    EXPECT_EQ(mainwindow::LoadedMainWindow(), nullptr);
    EXPECT_EQ(core::gObjectServer(), nullptr);
}

// Whatever one instance left behind, from the lists of the host class to the selection and the
// tables of the pages, is gone with the session, so nothing carries into the next start.
TEST_F(HostTest, EndingThePlugInEndsItsSessionWithEveryListAndTable)
{
    OpenNetwork();
    api->SendAliasNames("a/b", "Kitchen");
    api->SendCommand(13, 7, Device1());
    api->Setbatch(1);
    api->SendCommand(13, 7, Device2());
    ASSERT_EQ(shell::gCommandQueue().size(), 1);
    ASSERT_NE(shell::gFeatures(), nullptr);
    ASSERT_FALSE(core::gStrings().isEmpty());
    datapoints::NvPollStates::Item(3).UpdatesBlocked = true;
    datapoints::NextSequenceLow();
    datapoints::NextSequenceHigh();
    tree::gSelectedNode() = QStringLiteral("BSe00001");
    core::gLastSelectedKey() = QStringLiteral("BSe00001");
    tree::gDestObjects().append(nullptr);
    shell::gTypeRecords().append(shell::ControllerTypeRecord {});
    shell::ControllerTimerUnit() = 1;
    core::gMatrixViewOpen() = true;
    controller::StateNames()[0] = QStringLiteral("Rest");
    controller::TransitionTable()[0].To = 7;

    api.reset();
    ASSERT_EQ(endCount, 1);
    EXPECT_EQ(core::gInstanceCount(), 0);
    EXPECT_TRUE(shell::gCommandQueue().isEmpty());
    EXPECT_EQ(shell::gCommandTable()[0].commandId, 0);
    EXPECT_TRUE(core::gAliasNames().isEmpty());
    EXPECT_EQ(shell::gFeatures(), nullptr);
    EXPECT_EQ(shell::gTypeRecords().size(), 1);
    EXPECT_TRUE(core::gStrings().isEmpty());
    EXPECT_FALSE(datapoints::NvPollStates::Item(3).UpdatesBlocked);
    EXPECT_EQ(datapoints::NextSequenceLow(), "01");
    EXPECT_EQ(datapoints::NextSequenceHigh(), "10");
    EXPECT_EQ(tree::gSelectedNode(), "");
    EXPECT_EQ(core::gLastSelectedKey(), "-1");
    EXPECT_TRUE(tree::gDestObjects().isEmpty());
    EXPECT_EQ(shell::ControllerTimerUnit(), -1);
    EXPECT_FALSE(core::gMatrixViewOpen());
    EXPECT_EQ(controller::StateNames()[0], "");
    EXPECT_EQ(controller::TransitionTable()[0].To, controllerfile::TransitionEntry {}.To);
}

// The window's close ends the plug-in while the host still holds its instance: that instance
// still counts, and its release ends the plug-in once more as before.
TEST_F(HostTest, InstancesTheHostStillHoldsOutliveTheSessionTheWindowEnded)
{
    OpenNetwork();
    api->SetVisible(true);
    mainwindow::MainWindow()->close();
    EXPECT_EQ(endCount, 1);
    EXPECT_FALSE(core::gNetworkOpen());
    EXPECT_EQ(core::gInstanceCount(), 1);
    api.reset();
    EXPECT_EQ(core::gInstanceCount(), 0);
    EXPECT_EQ(endCount, 2);
}

TEST_F(HostTest, AVisibleWindowOutlivesTheLastInstanceAndTheNextOneStartsAgain)
{
    api->SetVisible(true);
    api.reset();
    EXPECT_EQ(endCount, 0);
    ASSERT_NE(mainwindow::LoadedMainWindow(), nullptr);

    shell::gCommandTable() = {};
    api = std::make_unique<shell::LNSPlugInAPI>();
    EXPECT_EQ(shell::gCommandTable()[0].commandId, 13);
    EXPECT_EQ(core::gInstanceCount(), 1);
    EXPECT_EQ(core::gObjectServer(), mainwindow::MainWindow()->LcaOS);
}

// The visible window holds what it shows: the next host's instance goes on with the open server
// and network, so the objects of its pages stay usable; another network named is refused.
TEST_F(HostTest, AVisibleWindowHoldsItsSessionForTheNextInstance)
{
    const QString other = QStringLiteral("HostNetOther");
    BuildNetwork(other, { { "Subsystem 1", { "VARDEK 9" } } });
    OpenNetwork();
    api->SetVisible(true);
    api->SendCommand(13, 7, Device1());
    const auto network = core::gNetwork();
    ASSERT_TRUE(network);
    ASSERT_EQ(shell::gOpenedDevices().size(), 1);
    const auto shown = shell::gOpenedDevices().at(0)->Interface()->lonmarkObjects()->Item(5);
    api.reset();
    ASSERT_EQ(endCount, 0);

    api = std::make_unique<shell::LNSPlugInAPI>();
    OpenNetwork();
    EXPECT_EQ(core::gNetwork(), network);
    EXPECT_TRUE(network->IsOpen());
    api->SendCommand(13, 7, Device2());
    EXPECT_EQ(OpenedDeviceNames(), QStringList({ "VARDEK 1", "VARDEK 2" }));
    EXPECT_EQ(lns::DeviceOfObject(*shown)->Name(), "VARDEK 1");
    api.reset();

    api = std::make_unique<shell::LNSPlugInAPI>();
    EXPECT_AUTOMATION_ERROR(api->SetnetworkName(other), 20006,
        "Cannot open the network HostNetOther: the window holds objects of the network HostNet; "
        "close the window before naming another network");
    EXPECT_EQ(core::gNetworkName(), NetName());
    EXPECT_EQ(core::gNetwork(), network);
    EXPECT_TRUE(network->IsOpen());
    EXPECT_EQ(lns::DeviceOfObject(*shown)->Name(), "VARDEK 1");

    // Hidden, the last release ends the session with every network the window held.
    api->SetVisible(false);
    api.reset();
    EXPECT_EQ(endCount, 1);
    EXPECT_FALSE(network->IsOpen());
    RemoveNetworkFiles(other);
}

namespace {

// Two hosts, each with its instance: one names HostNet, the other HostNetOther, whose
// "Subsystem 1" holds a namesake of HostNet's VARDEK 1 and a VARDEK 3 that HostNet lacks.
class TwoHostsNamingNetworks : public HostTest
{
protected:
    static QString Other() { return QStringLiteral("HostNetOther"); }

    static void SetUpTestSuite()
    {
        HostTest::SetUpTestSuite();
        BuildNetwork(Other(), { { "Subsystem 1", { "VARDEK 1", "VARDEK 3" } } });
    }
    static void TearDownTestSuite()
    {
        RemoveNetworkFiles(Other());
        HostTest::TearDownTestSuite();
    }

    // Command 13 for one device as `lns-host` sends it (in a batch) or on its own; what the host
    // is told it opened, as the automation server tells it.
    static QStringList Send(shell::LNSPlugInAPI &instance, const QString &path, bool batched)
    {
        shell::TakeNewlyOpened();
        if (batched) {
            instance.Setbatch(1);
            instance.SendCommand(13, 7, path);
            instance.Setbatch(0);
        } else {
            instance.SendCommand(13, 7, path);
        }
        return shell::TakeNewlyOpened();
    }
};

struct TwoPuts
{
    const char *name;
    bool otherPutFirst; // else HostNet's host puts first; the second put opens its network
    bool firstPutCommandsFirst;
    const char *homeDevice; // in "Subsystem 1" of each network
    const char *otherDevice;
    const char *refusal; // what the host of the first put is told
};

void PrintTo(const TwoPuts &puts, std::ostream *os)
{
    *os << puts.name;
}

class TwoHostsInterleaved : public TwoHostsNamingNetworks,
                            public ::testing::WithParamInterface<std::tuple<TwoPuts, bool>>
{
};

} // namespace

// Both put their network before either sends its command: the window holds nothing yet, so the
// second put opens its network. The first host's command is refused naming both networks and
// never opens a namesake or fails as not found; the second host's command opens its device.
TEST_P(TwoHostsInterleaved, TheFirstPutsCommandIsRefusedAndOpensNothing)
{
    const auto &[c, batched] = GetParam();
    shell::LNSPlugInAPI other;
    shell::LNSPlugInAPI &first = c.otherPutFirst ? other : *api;
    shell::LNSPlugInAPI &second = c.otherPutFirst ? *api : other;
    const QString firstNetwork = c.otherPutFirst ? Other() : NetName();
    const QString secondNetwork = c.otherPutFirst ? NetName() : Other();
    const QString firstDevice = c.otherPutFirst ? c.otherDevice : c.homeDevice;
    const QString secondDevice = c.otherPutFirst ? c.homeDevice : c.otherDevice;

    first.SetnetworkName(firstNetwork);
    second.SetnetworkName(secondNetwork);
    const auto refusedCommand = [&] {
        EXPECT_AUTOMATION_ERROR(
            Send(first, DevicePathIn(firstNetwork, "Subsystem 1", firstDevice), batched), 20006,
            c.refusal);
        EXPECT_TRUE(shell::TakeNewlyOpened().isEmpty());
    };
    if (c.firstPutCommandsFirst)
        refusedCommand();
    EXPECT_EQ(Send(second, DevicePathIn(secondNetwork, "Subsystem 1", secondDevice), batched),
        QStringList { secondDevice });
    if (!c.firstPutCommandsFirst)
        refusedCommand();

    EXPECT_EQ(core::gNetworkName(), secondNetwork);
    EXPECT_EQ(OpenedDeviceNames(), QStringList { secondDevice });
    ASSERT_EQ(shell::gCommandQueue().size(), 1);
    EXPECT_EQ(shell::gCommandQueue()[0].objectName,
        DevicePathIn(secondNetwork, "Subsystem 1", secondDevice));
    EXPECT_TRUE(platformwidgets::DialogScript::shown().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Hosts, TwoHostsInterleaved,
    ::testing::Combine(
        ::testing::Values(
            TwoPuts { "HomeFirstCommandsInPutOrder", false, true, "VARDEK 1", "VARDEK 3",
                "Command refused: the network HostNet named before is not open; the open network "
                "is HostNetOther" },
            TwoPuts { "HomeFirstCommandsReversedOnNamesakes", false, false, "VARDEK 1", "VARDEK 1",
                "Command refused: the network HostNet named before is not open; the window holds "
                "objects of the network HostNetOther" },
            TwoPuts { "OtherFirstCommandsInPutOrder", true, true, "VARDEK 2", "VARDEK 3",
                "Command refused: the network HostNetOther named before is not open; the open "
                "network is HostNet" },
            TwoPuts { "OtherFirstCommandsReversedOnNamesakes", true, false, "VARDEK 1", "VARDEK 1",
                "Command refused: the network HostNetOther named before is not open; the window "
                "holds objects of the network HostNet" }),
        ::testing::Bool()),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).name)
            + (std::get<1>(info.param) ? "Batched" : "");
    });

// An instance sends to the network it named, in whatever letter case, for as long as that is the
// open one, also once it named it again; one that named none sends to the open network. The
// window's network is not closed under it: a Remote put is refused, and the names queued for it
// are never found anew in another network.
// As `lns-host` runs: another host's put comes between this one's batched command and the end of
// its batch, while the window holds nothing yet. The batch is refused naming both networks and
// opens nothing; the other host's command opens its device alone.
TEST_F(TwoHostsNamingNetworks, ABatchEndedAfterAnotherHostsPutOpensNothing)
{
    shell::LNSPlugInAPI other;
    api->SetnetworkName(NetName());
    api->Setbatch(1);
    api->SendCommand(13, 7, Device1());
    other.SetnetworkName(Other());
    EXPECT_AUTOMATION_ERROR(api->Setbatch(0), 20006,
        "Command refused: the network HostNet named before is not open; the open network is "
        "HostNetOther");
    EXPECT_TRUE(shell::TakeNewlyOpened().isEmpty());
    EXPECT_TRUE(shell::gCommandQueue().isEmpty());
    EXPECT_EQ(Send(other, "Subsystem 1/VARDEK 3", false), QStringList { "VARDEK 3" });
    EXPECT_EQ(OpenedDeviceNames(), QStringList { "VARDEK 3" });
    EXPECT_TRUE(platformwidgets::DialogScript::shown().isEmpty());
}

TEST_F(TwoHostsNamingNetworks, AnInstanceSendsOnlyWhileItsNetworkIsOpen)
{
    shell::LNSPlugInAPI other;
    api->SetnetworkName(NetName());
    other.SetnetworkName(Other());
    api->SetnetworkName(NetName()); // the window holds nothing: HostNet is open again
    EXPECT_AUTOMATION_ERROR(Send(other, "Subsystem 1/VARDEK 3", false), 20006,
        "Command refused: the network HostNetOther named before is not open; the open network is "
        "HostNet");
    EXPECT_EQ(Send(*api, Device1(), true), QStringList { "VARDEK 1" });
    shell::LNSPlugInAPI again;
    again.SetnetworkName("HOSTNET"); // the window holds objects of HostNet
    EXPECT_EQ(Send(again, Device2(), false), QStringList { "VARDEK 2" });
    EXPECT_EQ(OpenedDeviceNames(), QStringList({ "VARDEK 1", "VARDEK 2" }));

    // Reopening the server would close the network under the window's objects.
    const auto held = shell::gOpenedDevices();
    EXPECT_AUTOMATION_ERROR(api->SetRemote(true), 20006,
        "Cannot reopen the object server: the window holds objects of the network HostNet; close "
        "the window before changing Remote");
    EXPECT_FALSE(api->Remote());
    EXPECT_TRUE(core::gNetworkOpen());
    ASSERT_TRUE(core::gNetwork()) << "the network went under the window's objects";
    EXPECT_TRUE(core::gNetwork()->IsOpen());
    EXPECT_EQ(shell::gOpenedDevices(), held);
    EXPECT_AUTOMATION_ERROR(other.SetnetworkName(Other()), 20006,
        "Cannot open the network HostNetOther: the window holds objects of the network HostNet; "
        "close the window before naming another network");
    EXPECT_AUTOMATION_ERROR(Send(other, "Subsystem 1/VARDEK 3", false), 20006,
        "Command refused: the network HostNetOther named before is not open; the window holds "
        "objects of the network HostNet");
    shell::LNSPlugInAPI unnamed;
    EXPECT_EQ(
        Send(unnamed, DevicePath("Subsystem 2", "VARDEK 1"), false), QStringList { "VARDEK 1" });
    EXPECT_EQ(OpenedDeviceNames(), QStringList({ "VARDEK 1", "VARDEK 2", "VARDEK 1" }));
    EXPECT_EQ(core::gNetworkName(), NetName());
    EXPECT_TRUE(platformwidgets::DialogScript::shown().isEmpty());
}

namespace {

// How the network whose names wait in the queue is left while the window holds nothing.
struct Leaving
{
    const char *name;
    void (*leave)(shell::LNSPlugInAPI &instance);
    bool forgets; // no network is open afterwards
};

void PrintTo(const Leaving &leaving, std::ostream *os)
{
    *os << leaving.name;
}

class NamesLeftQueued : public TwoHostsNamingNetworks, public ::testing::WithParamInterface<Leaving>
{
};

} // namespace

// A command the plug-in rejects leaves the names batched behind it queued and unopened, for the
// next processing. They are names of the network they were sent for: once that network is
// forgotten or another is open, they go with it, so the next network's first command opens only
// its own names, never a namesake of them.
TEST_P(NamesLeftQueued, AreNeverLookedUpInTheNextNetwork)
{
    api->SetnetworkName(NetName());
    api->Setbatch(1);
    api->SendCommand(99, 7, Device1());
    api->SendCommand(13, 7, Device1());
    EXPECT_AUTOMATION_ERROR(api->Setbatch(0), 20003, "Command not supported");
    ASSERT_TRUE(shell::gOpenedDevices().isEmpty());
    ASSERT_EQ(shell::gCommandQueue().size(), 1) << "no name of HostNet waits";

    GetParam().leave(*api);
    if (GetParam().forgets) {
        // Nor do they decide, while no network is open, what the next command works on: a LonMark
        // object is not found, not refused as no device.
        shell::LNSPlugInAPI unnamed;
        EXPECT_AUTOMATION_ERROR(unnamed.SendCommand(13, 28, "Subsystem 1/VARDEK 3/BlindsSwitch[0]"),
            20005, core::GetResString(623));
        EXPECT_TRUE(platformwidgets::DialogScript::shown().isEmpty());
    }
    api->SetnetworkName(Other());
    EXPECT_EQ(Send(*api, "Subsystem 1/VARDEK 3", false), QStringList { "VARDEK 3" });
    EXPECT_EQ(OpenedDeviceNames(), QStringList { "VARDEK 3" });
    EXPECT_TRUE(platformwidgets::DialogScript::shown().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Networks, NamesLeftQueued,
    ::testing::Values(Leaving { "ForgottenByARemotePut",
                          [](shell::LNSPlugInAPI &instance) { instance.SetRemote(true); }, true },
        Leaving { "ForgottenByANameThatCannotBeOpened",
            [](shell::LNSPlugInAPI &instance) {
                EXPECT_AUTOMATION_ERROR(instance.SetnetworkName("Missing"), 20006,
                    "Cannot open the network Missing: Networks: no network named \"Missing\"");
            },
            true },
        Leaving { "ReplacedByTheNextName", [](shell::LNSPlugInAPI &) {}, false }),
    [](const ::testing::TestParamInfo<Leaving> &info) { return std::string(info.param.name); });

TEST_F(HostTest, CreationReadsTheLanguageSetting)
{
    api.reset();
    platform::SaveSetting("Optionen", "Language", "1");
    api = std::make_unique<shell::LNSPlugInAPI>();
    EXPECT_EQ(core::gLanguage(), 1);
    platform::SaveSetting("Optionen", "Language", "0");
    shell::LNSPlugInAPI second;
    EXPECT_EQ(core::gLanguage(), 0);
}

TEST_F(HostTest, ShowingTheWindowNamesTheOpenedDevices)
{
    OpenNetwork();
    api->SetVisible(true);
    EXPECT_EQ(mainwindow::MainWindow()->windowTitle(), "VDK - Controller []");
    // As the host does: shown first, then told what to open; the caption follows at once.
    api->SendCommand(13, 7, Device1());
    EXPECT_EQ(mainwindow::MainWindow()->windowTitle(), "VDK - Controller [VARDEK 1]");

    api->SetVisible(false);
    EXPECT_FALSE(api->Visible());
    api->SendCommand(13, 7, Device2());
    api->SetVisible(true);
    EXPECT_EQ(mainwindow::MainWindow()->windowTitle(), "VDK - Controller [VARDEK 1, VARDEK 2]");
}
