// Host commands that reach the automation socket while the user answers a page's question.
#include "ServedPlugIn.h"
#include "core/BaseRes.h"
#include "lns/Lns.h"
#include "mainwindow/fMain.h"
#include "platform/Settings.h"
#include "platformwidgets/Dialogs.h"
#include "sensor/formSteps.h"
#include "shell/AutomationServer.h"
#include "shell/OpenedObjects.h"
#include "support/Harness.h"
#include "tree/ftree.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>
#include <optional>

using platformwidgets::DialogScript;

namespace {

// Three devices in "Subsystem 1"; the plug-in serves a socket of its own, and the host opens
// VARDEK 1 through it as `lns-host open` does.
struct Answer
{
    const char *name;
    int button;
    const char *heartbeat; // the device's value afterwards
    bool pageKept;
};

class HostDuringQuestion : public ServedPlugInTest, public ::testing::WithParamInterface<Answer>
{
protected:
    static QString NetName() { return QStringLiteral("QuestionNet"); }
    static QString DevicePath(int n)
    {
        return DevicePathIn(NetName(), "Subsystem 1", "VARDEK " + QString::number(n));
    }

    static void SetUpTestSuite()
    {
        core::LoadLanguage();
        BuildNetwork(NetName(), { { "Subsystem 1", { "VARDEK 1", "VARDEK 2", "VARDEK 3" } } });
    }
    static void TearDownTestSuite() { RemoveNetworkFiles(NetName()); }

    void SetUp() override
    {
        ServedPlugInTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_host.Connect(m_name));
        for (const QJsonObject &reply : Exchange(m_host, SendLines(m_instance++, DevicePath(1))))
            ASSERT_TRUE(reply.contains("result")) << QJsonDocument(reply).toJson().toStdString();
    }

    // The lines `lns-host send` writes for one device, on the instance it gets.
    static QByteArray SendLines(qint64 instance, const QString &device)
    {
        return HostCommandLines(instance, NetName(), { device });
    }

    static QStringList DevicesInTree()
    {
        QStringList names;
        for (QTreeWidgetItemIterator it(ui::Tree()->trvObjects); *it; ++it)
            if ((*it)->text(0).startsWith("VARDEK "))
                names << (*it)->text(0);
        return names;
    }
    // The heartbeat interval of sensor 0 of the first opened device.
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

    JsonLineClient m_host { true };
    qint64 m_instance = 1; // the next one the server makes
};

} // namespace

// The question whether to send the page's change is up when a device command arrives: the
// command waits for the answer, the host hears why, and the answer counts as given.
TEST_P(HostDuringQuestion, ADeviceCommandWaitsForTheAnswerAndIsServedAfterIt)
{
    const Answer &c = GetParam();
    const QString question = core::GetResString(1206);
    ASSERT_EQ(DevicesInTree(), QStringList { "VARDEK 1" });
    const auto heartbeat = SendHeartbeatCp();
    ui::SetPacked(heartbeat, "1E");
    ui::Select("BSeSndHrtbt00000");
    QPointer<sensor::formSteps> page = ui::Page<sensor::formSteps>("formSteps");
    ASSERT_NE(page, nullptr);
    ui::Type(page->txtSteps, "45");

    JsonLineClient send(true);
    ASSERT_TRUE(send.Connect(m_name));
    QJsonObject told;
    QStringList devicesWhileAsked;
    bool servedWhileAsked = true;
    DialogScript::expectMsgBox(c.button, question, [&] {
        send.SendRaw(SendLines(m_instance, DevicePath(2)));
        told = send.ReadReply();
        QCoreApplication::processEvents();
        servedWhileAsked = send.socket().canReadLine();
        devicesWhileAsked = DevicesInTree();
    });
    // The change is asked about again when the held command rebuilds the tree.
    if (c.pageKept)
        DialogScript::expectMsgBox(c.button, question);
    ui::Press("BSeTastenfunktion00000");

    EXPECT_EQ(told["id"], 1);
    EXPECT_EQ(told["waiting"].toObject()["prompt"].toString().left(question.size()), question);
    EXPECT_FALSE(servedWhileAsked);
    EXPECT_EQ(devicesWhileAsked, QStringList { "VARDEK 1" });

    const QList<QJsonObject> replies = ReadUpToReply(send, 5);
    ASSERT_FALSE(replies.isEmpty());
    EXPECT_EQ(replies.last()["result"].toObject()["opened"].toArray(), QJsonArray { "VARDEK 2" });
    for (const QJsonObject &reply : replies)
        EXPECT_TRUE(reply.contains("result") || reply.contains("waiting"))
            << QJsonDocument(reply).toJson().toStdString();
    EXPECT_EQ(DialogScript::finish(), QStringList());
    EXPECT_EQ(DevicesInTree(), QStringList({ "VARDEK 1", "VARDEK 2" }));
    EXPECT_EQ(ui::Packed(heartbeat), QLatin1String(c.heartbeat));
    EXPECT_EQ(page && page->isVisibleTo(mainwindow::MainWindow()), c.pageKept);
    if (c.pageKept) {
        EXPECT_EQ(page->txtSteps->text(), "45");
    }
    EXPECT_EQ(endCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, HostDuringQuestion,
    ::testing::Values(Answer { "Yes", platformwidgets::vbYes, "2D", false },
        Answer { "No", platformwidgets::vbNo, "1E", false },
        Answer { "Cancel", platformwidgets::vbCancel, "1E", true }),
    [](const ::testing::TestParamInfo<Answer> &info) { return std::string(info.param.name); });
