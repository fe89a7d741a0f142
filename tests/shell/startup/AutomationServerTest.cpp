/*
 * Tests the automation server, which serves a local socket where each line is one JSON request and
 * each reply is one JSON line. Requests create, get, put, call and release instances that the
 * server's factory makes. FakeObject is that product: it records each put and call, and the count
 * of living instances, in a shared Log. The Socket fixture starts a server in a temporary folder
 * and connects one client before each test. The tests cover ids and error numbers, oversized
 * lines, which connection owns an instance, listening again after the listener closes, "waiting"
 * lines while a dialog or the user's work runs the event loop, and how socket names and their
 * folders are chosen and checked.
 */
#include "shell/AutomationServer.h"

#include "JsonLineClient.h"
#include "core/CMouser.h"
#include "core/IMainWindow.h"
#include "platform/Timing.h"
#include "platformwidgets/Dialogs.h"
#include "shell/AutomationError.h"
#include "support/TestEnv.h"

#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Records what the socket asks of it; "Fail" answers with the plug-in's own error.
struct Log
{
    // Each put adds "property=true" or "property=false". Each call adds the method name followed
    // by its argument count, so SendCommand with [13,7,"VARDEK 1"] adds "SendCommand3".
    QStringList calls;
    // Goes up in FakeObject's constructor and down in its destructor, so it counts the objects the
    // server still holds; tests read it to see that release or a disconnect destroys instances.
    int live = 0;
    // Must be set before a "Hold" call reaches FakeObject, because calling an empty std::function
    // throws std::bad_function_call.
    std::function<void()> whileHeld; // runs while "Hold" keeps a notice open
};

// Holds only a reference to the Log, so the Log must outlive every FakeObject the server keeps.
class FakeObject : public shell::AutomationObject
{
public:
    explicit FakeObject(Log &log)
        : m_log(log)
    {
        ++m_log.live;
    }
    ~FakeObject() override { --m_log.live; }

    // Only "Name" gives a value. "Fail" throws the plug-in's own AutomationError, whose number,
    // source and description the server passes back whole. Any other property throws
    // kErrUnknownMember, which the malformed-request case "Nope" expects.
    QJsonValue Get(const QString &property) override
    {
        if (property == "Name")
            return "fake";
        if (property == "Fail")
            throw shell::AutomationError(20002, "source", "Attempt to write to read-only property");
        throw shell::ProtocolError { shell::kErrUnknownMember, "unknown property" };
    }
    QJsonValue Put(const QString &property, const QJsonValue &value) override
    {
        // The throw comes before anything is logged, so a rejected put such as "value":"yes"
        // leaves calls empty.
        if (!value.isBool())
            throw shell::ProtocolError { shell::kErrWrongType,
                property + " must be true or false" };
        m_log.calls << property + "=" + (value.toBool() ? "true" : "false");
        // A null result reaches the client as "result": null.
        return QJsonValue::Null;
    }
    QJsonValue Call(const QString &method, const QJsonArray &args) override
    {
        // Logged before the method is looked at, so even a method this switch ignores, such as
        // SendCommand, is recorded.
        m_log.calls << method + QString::number(args.size());
        if (method == "Ask")
            return platformwidgets::MsgBox("Really?", platformwidgets::vbYesNo, "Fake");
        if (method == "AskLines")
            return platformwidgets::MsgBox(
                "First line.\nSecond line.", platformwidgets::vbOKOnly, "Fake");
        if (method == "Window") {
            // A window of its own, as the motor search: what it shows, not its title, is told.
            QDialog window;
            window.setWindowTitle("Motor search");
            auto *layout = new QVBoxLayout(&window);
            layout->addWidget(new QLabel("Searching the motors\nof line 1."));
            layout->addWidget(new QLabel);
            auto *later = new QLabel("Press Esc to abort.");
            later->setVisible(false);
            layout->addWidget(later);
            // Closes the dialog as soon as its modal loop runs, so the call returns without a user
            // while the server has already sent its waiting line.
            QTimer::singleShot(0, &window, &QDialog::accept);
            return platformwidgets::ExecModal(window);
        }
        if (method == "Hold") {
            // A notice the user takes his time with, told as a message box tells it.
            const platformwidgets::DialogNotifier notifier = platformwidgets::SetDialogNotifier({});
            platformwidgets::SetDialogNotifier(notifier);
            // Reports the notice as open, runs whileHeld while it is open, then reports it closed,
            // as a message box would.
            notifier("Fake", "Hold on", true);
            m_log.whileHeld();
            notifier("Fake", "Hold on", false);
        }
        return QJsonValue::Null;
    }

private:
    Log &m_log;
};

// Only the tests declared with TEST_F(Socket, ...) use this fixture. The SocketName tests build
// their own servers.
class Socket : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Fails if the temporary folder could not be made; without it, m_name would point nowhere
        // useful.
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_server.Listen(m_name)) << m_server.errorString().toStdString();
        ASSERT_TRUE(m_client.Connect(m_name));
    }

    qint64 Create(JsonLineClient &client)
    {
        // Sends a create without an id and returns the instance number. If the reply has no
        // result, toInteger gives 0.
        return client.Request({ { "op", "create" } })["result"].toObject()["instance"].toInteger();
    }

    // Declared before m_server, so it is destroyed after the server and every FakeObject that
    // refers to it.
    Log m_log;
    QTemporaryDir m_dir;
    // Relies on m_dir being declared, and so initialized, before this member.
    QString m_name = m_dir.filePath("socket");
    // Each create calls this factory, which makes a FakeObject counted in m_log.
    shell::AutomationServer m_server { [this] { return std::make_unique<FakeObject>(m_log); } };
    JsonLineClient m_client { true };
};

} // namespace

// Instance numbers start at 1, and each reply carries back the id of its request, whether it is a
// number or a string.
TEST_F(Socket, GoodRequestsAreAnsweredInOrderWithTheirIds)
{
    QJsonObject reply = m_client.Request({ { "id", 7 }, { "op", "create" } });
    EXPECT_EQ(reply, QJsonObject({ { "id", 7 }, { "result", QJsonObject { { "instance", 1 } } } }));
    EXPECT_EQ(m_log.live, 1);

    reply = m_client.Request(
        { { "id", "a" }, { "op", "get" }, { "instance", 1 }, { "property", "Name" } });
    EXPECT_EQ(reply, QJsonObject({ { "id", "a" }, { "result", "fake" } }));

    // Several requests in one write, the last one split over two writes.
    m_client.SendRaw("{\"op\":\"put\",\"instance\":1,\"property\":\"Visible\",\"value\":true}\n"
                     "{\"id\":3,\"op\":\"call\",\"instance\":1,\"method\":\"SendCommand\","
                     "\"args\":[13,7,\"VARDEK 1\"]}\n{\"id\":4,\"op\":\"rel");
    // The put line had no id, so its reply carries a null id.
    EXPECT_EQ(
        m_client.ReadReply(), QJsonObject({ { "id", QJsonValue() }, { "result", QJsonValue() } }));
    EXPECT_EQ(m_client.ReadReply(), QJsonObject({ { "id", 3 }, { "result", QJsonValue() } }));
    // Completes the line split over two writes: the server kept the fragment until this newline
    // arrived.
    m_client.SendRaw("ease\",\"instance\":1}\n");
    EXPECT_EQ(m_client.ReadReply(), QJsonObject({ { "id", 4 }, { "result", QJsonValue() } }));
    // Get is not logged, so only the put and the call appear, in the order they were sent.
    EXPECT_EQ(m_log.calls, QStringList({ "Visible=true", "SendCommand3" }));
    // The release destroyed the only instance.
    EXPECT_EQ(m_log.live, 0);

    // The plug-in's own errors travel back whole.
    Create(m_client);
    // The object just created is instance 2: number 1, though released, is not handed out again.
    reply = m_client.Request(
        { { "id", 9 }, { "op", "get" }, { "instance", 2 }, { "property", "Fail" } });
    EXPECT_EQ(reply["id"], 9);
    EXPECT_EQ(reply["error"].toObject(),
        QJsonObject({ { "number", 20002 }, { "source", "source" },
            { "description", "Attempt to write to read-only property" } }));
}

TEST_F(Socket, MalformedRequestsGetAnErrorAndChangeNothing)
{
    // One instance exists, so a wrong field on a get can be told apart from an unknown instance.
    ASSERT_EQ(Create(m_client), 1);
    // Lines that are not JSON, or not an object, give kErrMalformed. Missing or wrongly typed
    // fields give kErrWrongType, including a string, fractional or negative instance. An unknown
    // op or an extra field gives kErrUnknownMember. An instance that does not exist gives
    // kErrUnknownInstance.
    const struct
    {
        QByteArray line;
        qint32 number;
    } cases[] = {
        { "not json", shell::kErrMalformed },
        { "{\"op\":\"create\"", shell::kErrMalformed },
        { "[1,2]", shell::kErrMalformed },
        { "\"create\"", shell::kErrMalformed },
        { "{}", shell::kErrWrongType },
        { "{\"op\":5}", shell::kErrWrongType },
        { "{\"op\":\"frobnicate\"}", shell::kErrUnknownMember },
        { "{\"op\":\"create\",\"instance\":1}", shell::kErrUnknownMember },
        { "{\"op\":\"get\",\"instance\":1,\"property\":\"Name\",\"x\":0}",
            shell::kErrUnknownMember },
        { "{\"op\":\"get\",\"instance\":1}", shell::kErrWrongType },
        { "{\"op\":\"get\",\"instance\":\"1\",\"property\":\"Name\"}", shell::kErrWrongType },
        { "{\"op\":\"get\",\"instance\":1.5,\"property\":\"Name\"}", shell::kErrWrongType },
        { "{\"op\":\"get\",\"instance\":1,\"property\":7}", shell::kErrWrongType },
        { "{\"op\":\"get\",\"instance\":1,\"property\":\"Nope\"}", shell::kErrUnknownMember },
        { "{\"op\":\"put\",\"instance\":1,\"property\":\"Visible\",\"value\":\"yes\"}",
            shell::kErrWrongType },
        { "{\"op\":\"call\",\"instance\":1,\"method\":\"SendCommand\",\"args\":5}",
            shell::kErrWrongType },
        { "{\"op\":\"get\",\"instance\":2,\"property\":\"Name\"}", shell::kErrUnknownInstance },
        { "{\"op\":\"release\",\"instance\":99}", shell::kErrUnknownInstance },
        { "{\"op\":\"release\",\"instance\":-1}", shell::kErrWrongType },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // Sent raw, because JsonLineClient::Request could only send well-formed objects.
        m_client.SendRaw(c.line + '\n');
        const QJsonObject reply = m_client.ReadReply();
        EXPECT_EQ(ErrorNumber(reply), c.number);
        // Protocol errors name the server as their source, unlike the plug-in's own errors in the
        // first test.
        EXPECT_EQ(reply["error"].toObject()["source"], shell::kProtocolSource);
        EXPECT_FALSE(reply["error"].toObject()["description"].toString().isEmpty());
    }
    // No case reached Put or Call, and none created or released an instance.
    EXPECT_TRUE(m_log.calls.isEmpty());
    EXPECT_EQ(m_log.live, 1);
    // The connection still works.
    EXPECT_EQ(
        m_client.Request({ { "op", "get" }, { "instance", 1 }, { "property", "Name" } })["result"],
        "fake");
}

TEST_F(Socket, AnOversizedLineIsAnsweredAndSkipped)
{
    // Over the limit in one line, and over it again before any newline comes.
    m_client.SendRaw(QByteArray(shell::kMaxLineBytes + 10, 'x') + '\n');
    // A complete line over the limit is answered once with kErrTooLong.
    EXPECT_EQ(ErrorNumber(m_client.ReadReply()), shell::kErrTooLong);
    // Three halves make 1.5 times kMaxLineBytes with no newline. The error must come before any
    // newline arrives.
    for (int i = 0; i < 3; ++i)
        m_client.SendRaw(QByteArray(shell::kMaxLineBytes / 2, '{'));
    EXPECT_EQ(ErrorNumber(m_client.ReadReply()), shell::kErrTooLong);
    // The rest of the long line, up to its newline, is dropped unparsed. The next line is then
    // served as usual and gets instance 1.
    m_client.SendRaw("\"tail of the long line\"}\n{\"id\":1,\"op\":\"create\"}\n");
    const QJsonObject reply = m_client.ReadReply();
    EXPECT_EQ(reply["id"], 1);
    EXPECT_EQ(reply["result"].toObject()["instance"], 1);
    EXPECT_EQ(m_log.live, 1);
}

TEST_F(Socket, InstancesBelongToTheirConnectionAndGoWithIt)
{
    JsonLineClient other(true);
    ASSERT_TRUE(other.Connect(m_name));
    const qint64 mine = Create(m_client);
    const qint64 theirs = Create(other);
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(m_log.live, 2);
    // Releasing another connection's instance is refused as unknown, and that instance stays
    // alive.
    EXPECT_EQ(ErrorNumber(m_client.Request({ { "op", "release" }, { "instance", theirs } })),
        shell::kErrUnknownInstance);

    // The server learns of the disconnect through the event loop, so the test polls for up to five
    // seconds until the other client's instance is destroyed.
    other.socket().disconnectFromServer();
    const QDeadlineTimer deadline(5000);
    while (m_log.live != 1 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(m_log.live, 1);

    // A second server on the same name is refused while this one lives.
    shell::AutomationServer second([this] { return std::make_unique<FakeObject>(m_log); });
    // The first server still holds the name, so a second server cannot listen on it.
    EXPECT_FALSE(second.Listen(m_name));
}

// Out of file descriptors, accepting fails and Qt closes the listening socket, file and all,
// without a signal (as close() does here; descriptors cannot run out in this process, whose
// sanitizers need some). New clients must get through again.
TEST_F(Socket, ListensAgainAfterAFailedAcceptClosedIt)
{
    // An instance made before the close, used at the end to show that the old connection survives.
    const qint64 instance = Create(m_client);
    auto *listener = m_server.findChild<QLocalServer *>();
    ASSERT_NE(listener, nullptr);
    // Removes the socket file, as the assertion below checks.
    listener->close();
    ASSERT_FALSE(QFile::exists(m_name));

    const QDeadlineTimer deadline(5000);
    // Waits up to five seconds for the server to create the socket file again.
    while (!QFile::exists(m_name) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // As the plug-in's event loop does on its way round (this test runs none).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A client connecting after the listener was restored must be served.
    JsonLineClient late { true };
    ASSERT_TRUE(late.Connect(m_name));
    EXPECT_TRUE(late.Request({ { "op", "create" } }).contains("result"));
    // The client that kept its connection is still served.
    EXPECT_EQ(
        m_client.Request({ { "op", "get" }, { "instance", instance }, { "property", "Name" } })
            .value("result"),
        "fake");
}

// A call that waits for the user says so before its reply, and only while it waits.
TEST_F(Socket, ACallWaitingForTheUserSaysSoBeforeItsReply)
{
    const qint64 instance = Create(m_client);
    // The script answers vbNo to the box that asks "Really?".
    platformwidgets::DialogScript::expectMsgBox(platformwidgets::vbNo, "Really?");
    m_client.SendRaw(
        QJsonDocument(QJsonObject { { "id", 9 }, { "op", "call" }, { "instance", instance },
                          { "method", "Ask" }, { "args", QJsonArray {} } })
            .toJson(QJsonDocument::Compact)
        + '\n');
    // Before the result, the client gets a waiting line with the same id and the box's title and
    // prompt.
    EXPECT_EQ(m_client.ReadReply(),
        QJsonObject({ { "id", 9 },
            { "waiting", QJsonObject { { "title", "Fake" }, { "prompt", "Really?" } } } }));
    EXPECT_EQ(
        m_client.ReadReply(), QJsonObject({ { "id", 9 }, { "result", platformwidgets::vbNo } }));

    // A dialog outside a request goes to no client.
    platformwidgets::DialogScript::expectMsgBox(platformwidgets::vbOK);
    // No request is running, so no waiting line is sent, and the next line read is the get's
    // reply.
    platformwidgets::MsgBox("Not for the host");
    const QJsonObject reply
        = m_client.Request({ { "op", "get" }, { "instance", instance }, { "property", "Name" } });
    EXPECT_EQ(reply.value("result"), "fake");
}

// A client that connects while a notice is open waits as long: it is told so at once.
TEST_F(Socket, ARequestQueuedBehindANoticeIsToldThatThePlugInWaits)
{
    // Uses "Hold": while its notice is open, whileHeld makes a second client send a create and
    // read what it is told first.
    const qint64 instance = Create(m_client);
    JsonLineClient other(true);
    ASSERT_TRUE(other.Connect(m_name));
    QJsonObject told;
    m_log.whileHeld = [&] {
        other.SendRaw(R"({"id":7,"op":"create"})"
                      "\n");
        // This is the waiting line, sent at once because the request is queued behind the open
        // notice; the result comes later.
        told = other.ReadReply();
    };
    const QJsonObject waiting { { "title", "Fake" }, { "prompt", "Hold on" } };
    // Request returns the first line, which is the waiting line, not the result.
    EXPECT_EQ(m_client.Request({ { "id", 9 }, { "op", "call" }, { "instance", instance },
                  { "method", "Hold" }, { "args", QJsonArray {} } }),
        QJsonObject({ { "id", 9 }, { "waiting", waiting } }));
    EXPECT_EQ(told, QJsonObject({ { "id", 7 }, { "waiting", waiting } }));
    // The Hold call's result follows once the notice has closed.
    EXPECT_EQ(m_client.ReadReply(), QJsonObject({ { "id", 9 }, { "result", QJsonValue() } }));
    // Its reply follows in turn, and nothing more is said to it.
    const QJsonObject reply = other.ReadReply();
    EXPECT_EQ(reply["id"], 7);
    EXPECT_TRUE(reply["result"].toObject().contains("instance"));
}

// While the user's own work runs the event loop (a pump of long work, a dialog), requests wait:
// each is told once, served in order when the loop has ended, and a client that goes meanwhile
// releases its instances only then.
TEST_F(Socket, RequestsWaitWhileTheUsersWorkRunsTheEventLoop)
{
    const qint64 instance = Create(m_client);
    JsonLineClient other(true);
    ASSERT_TRUE(other.Connect(m_name));
    const qint64 theirs = Create(other);
    const QByteArray get = QJsonDocument(QJsonObject { { "id", 5 }, { "op", "get" },
                                             { "instance", instance }, { "property", "Name" } })
                               .toJson(QJsonDocument::Compact)
        + '\n';
    QJsonObject told, toldAgain;
    {
        // While this object lives, the user's own work is marked as running the event loop, and
        // requests are held.
        const platform::UserLoop working;
        // Two identical gets in one write. Only one waiting line is read, and canReadLine below
        // shows no second line came.
        m_client.SendRaw(get + get);
        told = m_client.ReadReply();
        // The other client leaves while requests are held. Its instance stays alive (live is 2)
        // until the work ends, then goes (live is 1).
        other.socket().disconnectFromServer();
        {
            // A question of the work: told as well.
            platformwidgets::DialogScript::expectMsgBox(platformwidgets::vbOK, "Stop?", [&] {
                toldAgain = m_client.ReadReply();
                QCoreApplication::processEvents();
            });
            // A box raised by the work tells the held request for id 5 again, this time with the
            // box's title and prompt.
            platformwidgets::MsgBox("Stop?", platformwidgets::vbOKOnly, "Fake");
        }
        QCoreApplication::processEvents();
        // After the box closes and events are processed, the work still holds the requests, so
        // nothing has been served.
        EXPECT_FALSE(m_client.socket().canReadLine());
        EXPECT_EQ(m_log.live, 2);
    }
    EXPECT_EQ(told["id"], 5);
    EXPECT_TRUE(told["waiting"].toObject()["prompt"].toString().startsWith("busy"));
    EXPECT_EQ(toldAgain,
        QJsonObject({ { "id", 5 },
            { "waiting", QJsonObject { { "title", "Fake" }, { "prompt", "Stop?" } } } }))
        << QJsonDocument(toldAgain).toJson().toStdString();
    // Both held gets are answered in order once the UserLoop is destroyed.
    EXPECT_EQ(m_client.ReadReply(), QJsonObject({ { "id", 5 }, { "result", "fake" } }));
    EXPECT_EQ(m_client.ReadReply(), QJsonObject({ { "id", 5 }, { "result", "fake" } }));
    EXPECT_EQ(m_log.live, 1);
    // The other client's instance was released after the work ended, so its number is now unknown.
    EXPECT_EQ(ErrorNumber(m_client.Request({ { "op", "release" }, { "instance", theirs } })),
        shell::kErrUnknownInstance);
}

// Held behind the user's long work, a request is told what the window's status line says of it
// (as "verifying the SMI motors"); with nothing there, that the user's work runs.
TEST_F(Socket, AWaitingLineBehindLongWorkSaysWhatTheWindowSays)
{
    // A main window that answers only StatusBarText, and only for panel 1.
    struct StatusOnly : core::IMainWindow
    {
        QString text;
        QString StatusBarText(qint16 panel) const override { return panel == 1 ? text : QString(); }
    } window;
    // SetWindow returns the window it replaces, which is restored after the loop.
    core::IMainWindow *installed = core::SetWindow(&window);
    const qint64 instance = Create(m_client);
    // First a status line with text, which becomes the waiting prompt word for word; then an empty
    // one, where the prompt falls back to a text that starts with "busy".
    for (const QString &status : { QStringLiteral("Device VARDEK 1: verifying the SMI motors"),
             QString() }) {
        SCOPED_TRACE(status.toStdString());
        window.text = status;
        QJsonObject told;
        {
            const platform::UserLoop working;
            m_client.SendRaw(QJsonDocument(QJsonObject { { "id", 3 }, { "op", "get" },
                                               { "instance", instance }, { "property", "Name" } })
                                 .toJson(QJsonDocument::Compact)
                + '\n');
            told = m_client.ReadReply();
        }
        const QString prompt = told["waiting"].toObject()["prompt"].toString();
        if (status.isEmpty())
            EXPECT_TRUE(prompt.startsWith("busy")) << prompt.toStdString();
        else
            EXPECT_EQ(prompt, status);
        EXPECT_EQ(m_client.ReadReply(), QJsonObject({ { "id", 3 }, { "result", "fake" } }));
    }
    core::SetWindow(installed);
}

namespace {

// Compares replies as compact JSON text, where equal objects always give the same string.
QString Text(const QJsonObject &reply)
{
    return QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

} // namespace

// A window or a box of several lines that waits for the user is told on one line: the window's
// title and what it says.
TEST_F(Socket, AWaitingLineSaysOnOneLineWhatTheWindowSays)
{
    const qint64 instance = Create(m_client);
    const struct
    {
        const char *method;
        QJsonObject waiting;
    } cases[] = {
        { "Window",
            { { "title", "Motor search" }, { "prompt", "Searching the motors of line 1." } } },
        { "AskLines", { { "title", "Fake" }, { "prompt", "First line. Second line." } } },
    };
    for (const auto &c : cases) {
        // Only "AskLines" opens a message box that needs a scripted answer; "Window" closes itself
        // on its timer.
        if (QByteArray(c.method) == "AskLines")
            platformwidgets::DialogScript::expectMsgBox(platformwidgets::vbOK);
        m_client.SendRaw(
            QJsonDocument(QJsonObject { { "id", 3 }, { "op", "call" }, { "instance", instance },
                              { "method", c.method }, { "args", QJsonArray {} } })
                .toJson(QJsonDocument::Compact)
            + '\n');
        // Each method first gets one waiting line, with newlines in its text turned into spaces.
        EXPECT_EQ(Text(m_client.ReadReply()), Text({ { "id", 3 }, { "waiting", c.waiting } }))
            << c.method;
        EXPECT_TRUE(m_client.ReadReply().contains("result")) << c.method;
    }
}

namespace {

using During = std::function<void()>;

// Runs `during` when the first dialog opens, after the server has heard of it.
class WhenADialogOpens
{
public:
    // Wraps the current dialog notifier. The server still hears every open and close first, and
    // `during` runs only on the first open, which m_ran records.
    explicit WhenADialogOpens(During during)
        : m_previous(platformwidgets::SetDialogNotifier({}))
    {
        platformwidgets::SetDialogNotifier(
            [this, during](const QString &title, const QString &prompt, bool open) {
                if (m_previous)
                    m_previous(title, prompt, open);
                if (open && !std::exchange(m_ran, true))
                    during();
            });
    }
    // Restores the wrapped notifier, so the lambda that captures this is no longer installed once
    // the object is gone.
    ~WhenADialogOpens() { platformwidgets::SetDialogNotifier(m_previous); }

private:
    platformwidgets::DialogNotifier m_previous;
    bool m_ran = false;
};

} // namespace

// Each mark of the user's own work that runs the event loop holds a line that arrives while it is
// up; the line is served once it is down.
TEST_F(Socket, EveryMarkOfTheUsersWorkHoldsTheLinesThatArriveMeanwhile)
{
    using platformwidgets::DialogScript;
    // Each case puts one mark of the user's work up and calls `during` while it is up.
    const qint64 instance = Create(m_client);
    const struct
    {
        const char *mark;
        std::function<void(const During &)> up;
    } cases[] = {
        { "busy lock",
            [](const During &during) {
                core::CMouser mouser;
                // The busy lock lasts as long as `mouser` lives, which covers the call to during.
                mouser.SetBusy();
                during();
            } },
        { "ExecModal",
            [](const During &during) {
                QDialog window;
                // Runs during once ExecModal's loop has started, then closes the dialog.
                QTimer::singleShot(0, &window, [&] {
                    during();
                    window.accept();
                });
                platformwidgets::ExecModal(window);
            } },
        { "file dialog",
            [](const During &during) {
                const WhenADialogOpens when(during);
                // The script cancels the open-file dialog, and WhenADialogOpens runs during as it
                // opens.
                DialogScript::expectOpenFileCancel();
                platformwidgets::CommonDialog dialog;
                dialog.DialogTitle = "Open";
                dialog.ShowOpen();
            } },
        { "input box",
            [](const During &during) {
                const WhenADialogOpens when(during);
                DialogScript::expectInputBox("");
                platformwidgets::InputBox("Name?");
            } },
        { "DoEvents",
            [](const During &during) {
                // Queued, so during runs inside DoEvents's pass over the event loop.
                QMetaObject::invokeMethod(qApp, during, Qt::QueuedConnection);
                platform::DoEvents();
            } },
        { "message box",
            [](const During &during) {
                DialogScript::expectMsgBox(platformwidgets::vbOK, {}, during);
                platformwidgets::MsgBox("Stop?");
            } },
    };
    const QByteArray get = QJsonDocument(QJsonObject { { "id", 5 }, { "op", "get" },
                                             { "instance", instance }, { "property", "Name" } })
                               .toJson(QJsonDocument::Compact)
        + '\n';
    // In each case, during sends the get, reads the line it is told, processes events and checks
    // that no reply has come yet. The reply must follow once the mark is down.
    for (const auto &c : cases) {
        QJsonObject told;
        bool servedMeanwhile = true;
        c.up([&] {
            m_client.SendRaw(get);
            told = m_client.ReadReply();
            QCoreApplication::processEvents();
            servedMeanwhile = m_client.socket().canReadLine();
        });
        EXPECT_TRUE(told.contains("waiting")) << c.mark << ": " << Text(told).toStdString();
        EXPECT_FALSE(servedMeanwhile) << c.mark;
        EXPECT_EQ(m_client.ReadReply(), QJsonObject({ { "id", 5 }, { "result", "fake" } }))
            << c.mark;
        // DialogScript::finish must report nothing left over.
        EXPECT_EQ(DialogScript::finish(), QStringList()) << c.mark;
    }
}

// Never removes a socket that answers, even of a server that holds no lock; a socket file left by
// a dead server is taken over.
TEST_F(Socket, TakesOverOnlyASocketThatNobodyServes)
{
    QLocalServer foreign;
    const QString taken = m_dir.filePath("taken");
    ASSERT_TRUE(foreign.listen(taken));
    shell::AutomationServer second([this] { return std::make_unique<FakeObject>(m_log); });
    // A server that answers is never replaced, even though it took no lock, and the refusal says
    // why.
    EXPECT_FALSE(second.Listen(taken));
    EXPECT_TRUE(second.errorString().contains("already serves"))
        << second.errorString().toStdString();
    JsonLineClient client(true);
    // The foreign server's socket file is still there and still serves.
    EXPECT_TRUE(client.Connect(taken));

    // A socket file whose server is gone.
    const QString stale = m_dir.filePath("stale");
    // Binding a socket makes its file; closing it without listening leaves a file that nobody
    // serves.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // qstrncpy copies at most the size of sun_path, including the terminating zero.
    qstrncpy(address.sun_path, QFile::encodeName(stale).constData(), sizeof address.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(stale));
    shell::AutomationServer third([this] { return std::make_unique<FakeObject>(m_log); });
    // A file that nobody serves is taken over, and new clients reach the new server.
    EXPECT_TRUE(third.Listen(stale)) << third.errorString().toStdString();
    JsonLineClient late(true);
    ASSERT_TRUE(late.Connect(stale));
    EXPECT_TRUE(late.Request({ { "op", "create" } }).contains("result"));
}

// One socket per installation: the registry file names it, however its path is written.
TEST(SocketName, OnePerRegistryFileInTheRuntimeFolder)
{
    const ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/42");
    ScopedEnv registry("LONWORKS_REGISTRY", "/home/a/registry.ini");
    const QString first = shell::AutomationSocketName();
    // The name lies in the runtime folder under a fixed prefix.
    EXPECT_TRUE(first.startsWith("/run/user/42/QTV52804.LNSPlugInAPI-")) << first.toStdString();
    const struct
    {
        const char *registry;
        bool same;
    } cases[] = { { "/home/a/registry.ini", true }, { "/home/b/../a/./registry.ini", true },
        { "/home/a//registry.ini", true }, { "/home/b/registry.ini", false },
        { "/home/a/registry.ini.old", false } };
    // Paths that resolve to the same file give the same name, even with "..", "." or a doubled
    // slash; any other file gives a different name.
    for (const auto &c : cases) {
        const ScopedEnv other("LONWORKS_REGISTRY", c.registry);
        EXPECT_EQ(shell::AutomationSocketName() == first, c.same) << c.registry;
    }
    // Without it, a folder of the user's own in the temporary folder, which is everybody's.
    const ScopedEnv none("XDG_RUNTIME_DIR", "");
    // With XDG_RUNTIME_DIR empty, the folder is vardek-<uid> inside QDir::tempPath().
    EXPECT_EQ(QFileInfo(shell::AutomationSocketName()).path(),
        QStringLiteral("%1/vardek-%2").arg(QDir::tempPath()).arg(getuid()));
}

// The plug-in listens only in a folder of the user's own, 0700, so that no other user can put a
// socket in its place; a missing folder is made so. Runs as root, a folder of another user too.
TEST(SocketName, AFolderThatIsNotTheUsersOwnIsRefused)
{
    const struct
    {
        const char *what;
        std::function<void(const QString &folder, const QString &beside)> make;
        const char *why; // "" when the plug-in listens
        // When true, XDG_RUNTIME_DIR points at the folder; otherwise the folder is vardek-<uid>
        // under TMPDIR.
        bool runtime = false; // the folder is $XDG_RUNTIME_DIR
        // Only root can give a folder to user 65534 with chown.
        bool rootOnly = false;
    } cases[] = {
        { "open to all",
            [](const QString &folder, const QString &) {
                ASSERT_TRUE(QDir().mkdir(folder));
                ::chmod(QFile::encodeName(folder).constData(), 0777);
            },
            "its mode is 0777, not 0700" },
        { "readable by others",
            [](const QString &folder, const QString &) {
                ASSERT_TRUE(QDir().mkdir(folder));
                ::chmod(QFile::encodeName(folder).constData(), 0755);
            },
            "its mode is 0755, not 0700" },
        { "the runtime folder readable by others",
            [](const QString &folder, const QString &) {
                ASSERT_TRUE(QDir().mkdir(folder));
                ::chmod(QFile::encodeName(folder).constData(), 0755);
            },
            "its mode is 0755, not 0700", true },
        { "a link to a private folder",
            [](const QString &folder, const QString &beside) {
                ASSERT_TRUE(QDir().mkdir(beside));
                ::chmod(QFile::encodeName(beside).constData(), 0700);
                ASSERT_TRUE(QFile::link(beside, folder));
            },
            "it is a symbolic link" },
        { "another user's",
            [](const QString &folder, const QString &) {
                ASSERT_TRUE(QDir().mkdir(folder));
                ::chmod(QFile::encodeName(folder).constData(), 0700);
                ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
            },
            "it belongs to user id 65534", false, true },
        { "missing: made private", [](const QString &, const QString &) {}, "" },
        { "the runtime folder as a link, as the session names it",
            [](const QString &folder, const QString &beside) {
                ASSERT_TRUE(QDir().mkdir(beside));
                ::chmod(QFile::encodeName(beside).constData(), 0700);
                ASSERT_TRUE(QFile::link(beside, folder));
            },
            "", true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.rootOnly && getuid() != 0)
            continue;
        QTemporaryDir temp;
        ASSERT_TRUE(temp.isValid());
        const QString runtimeFolder = temp.filePath("runtime");
        // An empty value here clears the runtime folder, so the temporary folder is used instead.
        const ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime ? runtimeFolder : QString());
        // Points QDir::tempPath() at this case's temporary folder, so cases do not share a folder.
        const ScopedEnv tmp("TMPDIR", temp.path());
        const QString name = shell::AutomationSocketName();
        const QString folder = QFileInfo(name).path();
        ASSERT_EQ(folder,
            c.runtime ? runtimeFolder : temp.filePath(QStringLiteral("vardek-%1").arg(getuid())));
        // `beside` is a private folder that some cases link to in place of the checked folder.
        c.make(folder, temp.filePath("elsewhere"));

        // The factory makes nothing, since these tests send no requests.
        shell::AutomationServer server([] { return std::unique_ptr<shell::AutomationObject>(); });
        const bool listens = server.Listen(name);
        // An empty reason means the server must listen, leaving the folder at mode 0700; this
        // covers the missing folder it made itself and a runtime folder reached through a link.
        if (*c.why == '\0') {
            EXPECT_TRUE(listens) << server.errorString().toStdString();
            struct stat info = {};
            ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0700u);
            continue;
        }
        EXPECT_FALSE(listens);
        EXPECT_TRUE(server.errorString().contains("is not this user's own (" + QString(c.why)))
            << server.errorString().toStdString();
        // The refusal comes before the lock file is created, so the name is not taken.
        EXPECT_FALSE(QFileInfo::exists(name + ".lock")) << "it took the name";
    }
}

// A local socket's path takes at most 106 bytes; a longer one is refused with its cause before
// anything is taken.
TEST(SocketName, APathLongerThanTheSystemTakesIsRefusedWithItsCause)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + '/';
    // `fits` is 106 characters long; `over` is one character longer, at 107.
    const QString fits = folder + QString(106 - folder.size(), 's');
    const QString over = fits + 's';
    EXPECT_EQ(shell::SocketPathProblem(fits), QString());
    // The problem names the path's length.
    EXPECT_TRUE(shell::SocketPathProblem(over).contains("107 bytes long"));

    shell::AutomationServer server([] { return std::unique_ptr<shell::AutomationObject>(); });
    EXPECT_FALSE(server.Listen(over));
    EXPECT_TRUE(server.errorString().contains("at most 106")) << server.errorString().toStdString();
    // No lock file is left for a refused path.
    EXPECT_FALSE(QFile::exists(over + ".lock"));
    shell::AutomationServer fitting([] { return std::unique_ptr<shell::AutomationObject>(); });
    EXPECT_TRUE(fitting.Listen(fits)) << fitting.errorString().toStdString();
}
