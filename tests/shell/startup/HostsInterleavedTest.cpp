// Several hosts whose commands reach the automation socket at once: each is told what its own
// command did.
#include "ServedPlugIn.h"
#include "core/BaseRes.h"
#include "mainwindow/fMain.h"
#include "platform/Settings.h"
#include "platform/Timing.h"
#include "platformwidgets/Dialogs.h"
#include "shell/AutomationServer.h"
#include "shell/OpenedObjects.h"
#include "support/Harness.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

using platformwidgets::DialogScript;

namespace {

// What one host sends (command 13 for each name, in one batch) and what it must hear.
struct HostCommand
{
    qint16 classId;
    QStringList names; // device names in "Subsystem 1", or "device/object"
    QStringList opened; // the reply to its batch 0, when it is no error
    int error = 0;
};

struct Interleaving
{
    const char *name;
    std::vector<HostCommand> hosts;
    int notice = 0; // the text of the one notice the user gets meanwhile, if any
};

void PrintTo(const Interleaving &interleaving, std::ostream *os)
{
    *os << interleaving.name;
}

QString NetName()
{
    return QStringLiteral("InterleaveNet");
}

class HostsInterleaved : public ServedPlugInTest,
                         public ::testing::WithParamInterface<std::tuple<Interleaving, bool>>
{
protected:
    static QString PathOf(const QString &name) { return NetName() + "/System/Subsystem 1/" + name; }

    static void SetUpTestSuite()
    {
        core::LoadLanguage();
        BuildNetwork(
            NetName(), { { "Subsystem 1", { "VARDEK 1", "VARDEK 2", "VARDEK 3", "VARDEK 4" } } });
    }
    static void TearDownTestSuite() { RemoveNetworkFiles(NetName()); }

    void SetUp() override
    {
        ServedPlugInTest::SetUp();
        if (HasFatalFailure())
            return;
        // The opener opens VARDEK 1 and stays, as a host holding the plug-in.
        ASSERT_TRUE(m_opener.Connect(m_name));
        const QJsonObject reply = Send(m_opener, HostCommand { 7, { "VARDEK 1" }, {} });
        ASSERT_EQ(reply["result"].toObject()["opened"].toArray(), QJsonArray { "VARDEK 1" });
    }

    // The lines `lns-host send` writes after its instance was made, ids 1 to n.
    static QByteArray SendLines(qint64 instance, const HostCommand &command)
    {
        QStringList paths;
        for (const QString &name : command.names)
            paths << PathOf(name);
        return HostCommandLines(
            instance, NetName(), paths, { .create = false, .classId = command.classId });
    }

    static qint64 Create(JsonLineClient &client)
    {
        return client.Request({ { "op", "create" } })["result"].toObject()["instance"].toInteger();
    }

    // Every reply up to that of the last line; the last is returned, the others must be results.
    static QJsonObject ReadUpTo(JsonLineClient &client, int lastId)
    {
        for (const QJsonObject &reply : ReadUpToReply(client, lastId)) {
            if (reply.contains("waiting"))
                continue;
            if (reply["id"] == lastId)
                return reply;
            EXPECT_TRUE(reply.contains("result")) << QJsonDocument(reply).toJson().toStdString();
        }
        return {};
    }

    static QJsonObject Send(JsonLineClient &client, const HostCommand &command)
    {
        const QByteArray lines = SendLines(Create(client), command);
        client.SendRaw(lines);
        return ReadUpTo(client, int(lines.count('\n')));
    }

    JsonLineClient m_opener { true };
};

} // namespace

// The hosts' commands interleave: each host sends a line and waits for its reply, in turns, as
// hosts started together do; so one host releases its batch while the others still collect
// theirs. With `held`, all their lines arrive while the user's work runs the event loop and are
// served, one line of each connection in turn, once it has ended.
TEST_P(HostsInterleaved, EachHostIsToldWhatItsOwnCommandDid)
{
    const auto &[c, held] = GetParam();
    std::vector<std::unique_ptr<JsonLineClient>> hosts;
    std::vector<QList<QByteArray>> lines;
    for (const HostCommand &command : c.hosts) {
        hosts.push_back(std::make_unique<JsonLineClient>(true));
        ASSERT_TRUE(hosts.back()->Connect(m_name));
        lines.push_back(SendLines(Create(*hosts.back()), command).split('\n'));
        lines.back().removeLast(); // after the last '\n'
    }
    if (c.notice)
        DialogScript::expectMsgBox(platformwidgets::vbOK, core::GetResString(c.notice));
    std::vector<QJsonObject> last(hosts.size());
    if (held) {
        {
            const platform::UserLoop working;
            for (size_t i = 0; i < hosts.size(); ++i)
                hosts[i]->SendRaw(lines[i].join('\n') + '\n');
            for (size_t i = 0; i < hosts.size(); ++i)
                EXPECT_TRUE(hosts[i]->ReadReply().contains("waiting")) << "host " << i;
        }
        for (size_t i = 0; i < hosts.size(); ++i)
            last[i] = ReadUpTo(*hosts[i], int(lines[i].size()));
    } else {
        for (qsizetype step = 0; step < 6; ++step) {
            for (size_t i = 0; i < hosts.size(); ++i) {
                if (step >= lines[i].size())
                    continue;
                hosts[i]->SendRaw(lines[i][step] + '\n');
                const QJsonObject reply = ReadUpTo(*hosts[i], int(step + 1));
                if (step + 1 == lines[i].size())
                    last[i] = reply;
                else
                    EXPECT_TRUE(reply.contains("result")) << "host " << i << " line " << step + 1;
            }
        }
    }

    QStringList expectedDevices { "VARDEK 1" };
    for (size_t i = 0; i < hosts.size(); ++i) {
        const HostCommand &command = c.hosts[i];
        const std::string shown = QJsonDocument(last[i]).toJson().toStdString();
        if (command.error) {
            EXPECT_EQ(ErrorNumber(last[i]), command.error) << "host " << i << ": " << shown;
        } else {
            EXPECT_EQ(last[i]["result"].toObject()["opened"].toArray(),
                QJsonArray::fromStringList(command.opened))
                << "host " << i << ": " << shown;
            expectedDevices += command.opened;
        }
    }
    QStringList devices;
    for (const auto &device : std::as_const(shell::gOpenedDevices()))
        devices << device->Name();
    devices.sort();
    expectedDevices.sort();
    EXPECT_EQ(devices, expectedDevices);
    EXPECT_EQ(DialogScript::finish(), QStringList());
    EXPECT_EQ(endCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostsInterleaved,
    ::testing::Combine(
        ::testing::Values(
            Interleaving { "TwoNewDevices",
                { { 7, { "VARDEK 2" }, { "VARDEK 2" } }, { 7, { "VARDEK 3" }, { "VARDEK 3" } } } },
            Interleaving { "FourHosts",
                { { 7, { "VARDEK 2" }, { "VARDEK 2" } }, { 7, { "NOPE" }, {}, 20005 },
                    { 7, { "VARDEK 3", "VARDEK 4" }, { "VARDEK 3", "VARDEK 4" } },
                    { 7, { "VARDEK 9" }, {}, 20005 } } },
            Interleaving { "AnUnknownDeviceBesideANewOne",
                { { 7, { "NOPE" }, {}, 20005 }, { 7, { "VARDEK 2" }, { "VARDEK 2" } },
                    { 7, { "NOPE" }, {}, 20005 } } },
            Interleaving { "AnObjectIntoAPlugInOpenedByDevice",
                { { 28, { "VARDEK 2/BlindsController[0]" }, {}, 20004 },
                    { 7, { "VARDEK 3" }, { "VARDEK 3" } } },
                1207 }),
        ::testing::Bool()),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).name)
            + (std::get<1>(info.param) ? "WhileTheUserWorks" : "");
    });
