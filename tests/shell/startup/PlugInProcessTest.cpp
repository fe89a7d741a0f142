#include "JsonLineClient.h"
#include "UnwritableRegistry.h"
#include "platform/PlugInLog.h"
#include "platform/Registry.h"
#include "platform/Settings.h"
#include "shell/AutomationServer.h"
#include "shell/RegistryRegistration.h"
#include "support/BadNetworks.h"
#include "support/KernelWaits.h"
#include "support/TiedProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

QString Program(const char *name)
{
    return QCoreApplication::applicationDirPath() + '/' + name;
}

// Starts the plug-in program for automation. It ends with this test process, which a failure
// may end at any point: left serving, it would hold the test runner's output open.
void StartPlugIn(TiedProcess &plugIn, const std::function<void()> &alsoInChild = {})
{
    plugIn.SetChildSetUp([alsoInChild] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (alsoInChild)
            alsoInChild();
    });
    plugIn.start(Program("vardek-plugin"), { "-Embedding" });
}

int RunHost(const QStringList &args, QString *err = nullptr)
{
    TiedProcess host;
    host.start(Program("lns-host"), args);
    if (!host.waitForFinished(60000) || host.exitStatus() != QProcess::NormalExit)
        return -1;
    if (err)
        *err = QString::fromLocal8Bit(host.readAllStandardError());
    return host.exitCode();
}

// Ends the plug-in that serves this installation, if one does: hidden and released, it ends;
// true once no plug-in answers.
bool EndServingPlugIn()
{
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        JsonLineClient plugIn(false);
        if (!plugIn.Connect(shell::AutomationSocketName()))
            return true;
        const qint64 instance
            = plugIn.Request({ { "op", "create" } })["result"].toObject()["instance"].toInteger();
        if (instance > 0) {
            plugIn.Request({ { "op", "put" }, { "instance", instance }, { "property", "Visible" },
                { "value", false } });
            plugIn.Request({ { "op", "release" }, { "instance", instance } });
        }
        if (plugIn.socket().state() != QLocalSocket::UnconnectedState)
            plugIn.socket().waitForDisconnected(5000);
        QThread::msleep(50);
    }
    return false;
}

} // namespace

// The real program, started for automation as a host starts it, driven over its socket until
// the release of its only instance ends it.
TEST(PlugInProcess, ServesTheSocketUntilTheLastInstanceIsReleased)
{
    QString err;
    ASSERT_EQ(RunHost({ "create-network", "ProcessNet", "--devices", "2" }, &err), 0)
        << err.toStdString();

    // Registered by the program itself, so the class registration names it.
    TiedProcess registration;
    registration.start(Program("vardek-plugin"), { "/regplugin" });
    ASSERT_TRUE(registration.waitForFinished(30000));
    EXPECT_EQ(registration.exitCode(), 0);

    TiedProcess plugIn;
    plugIn.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    StartPlugIn(plugIn);
    ASSERT_TRUE(plugIn.waitForStarted(10000));

    JsonLineClient client(false);
    const QDeadlineTimer deadline(20000);
    bool connected = false;
    while (!connected && !deadline.hasExpired() && plugIn.state() == QProcess::Running) {
        connected = client.Connect(shell::AutomationSocketName());
        if (!connected)
            plugIn.waitForFinished(50); // gives the program time to start listening
    }
    ASSERT_TRUE(connected);

    QJsonObject reply = client.Request({ { "id", 1 }, { "op", "create" } });
    const qint64 instance = reply["result"].toObject()["instance"].toInteger();
    ASSERT_GT(instance, 0) << QJsonDocument(reply).toJson().toStdString();

    reply = client.Request({ { "op", "get" }, { "instance", instance }, { "property", "name" } });
    EXPECT_EQ(reply["result"].toString(),
        QString::fromUtf8("HELVOR QTV52804 für Progamm-Id 9FFFB20C0A1B0401"));

    reply = client.Request(
        { { "op", "put" }, { "instance", instance }, { "property", "Name" }, { "value", "x" } });
    EXPECT_EQ(ErrorNumber(reply), 20002);
    EXPECT_EQ(reply["error"].toObject()["description"], "Attempt to write to read-only property");

    reply = client.Request({ { "op", "put" }, { "instance", instance },
        { "property", "networkName" }, { "value", "ProcessNet" } });
    EXPECT_FALSE(reply.contains("error")) << QJsonDocument(reply).toJson().toStdString();
    reply = client.Request(
        { { "op", "get" }, { "instance", instance }, { "property", "networkName" } });
    EXPECT_EQ(reply["result"], "ProcessNet");

    reply = client.Request({ { "op", "call" }, { "instance", instance },
        { "method", "SendCommand" }, { "args", QJsonArray { 13, 7, "Subsystem 1/VARDEK 1" } } });
    EXPECT_FALSE(reply.contains("error")) << QJsonDocument(reply).toJson().toStdString();

    // The feature list travels as rows; a put replaces it, a bad row changes nothing.
    reply
        = client.Request({ { "op", "get" }, { "instance", instance }, { "property", "Features" } });
    const QJsonArray features = reply["result"].toArray();
    ASSERT_FALSE(features.isEmpty()) << QJsonDocument(reply).toJson().toStdString();
    EXPECT_TRUE(features[0].toObject().contains(QString::fromUtf8("Schlüssel")));
    QJsonObject row = features[0].toObject();
    row["Berechtigung"] = 1;
    reply = client.Request({ { "op", "put" }, { "instance", instance }, { "property", "Features" },
        { "value", QJsonArray { row } } });
    EXPECT_FALSE(reply.contains("error")) << QJsonDocument(reply).toJson().toStdString();
    for (const QJsonValue &bad : { QJsonValue(QJsonArray { 5 }),
             QJsonValue(QJsonArray { QJsonObject { { "Anzahl", "six" } } }),
             QJsonValue(QJsonArray { QJsonObject { { "Colour", 1 } } }), QJsonValue(3) }) {
        reply = client.Request({ { "op", "put" }, { "instance", instance },
            { "property", "Features" }, { "value", bad } });
        EXPECT_TRUE(ErrorNumber(reply) == shell::kErrWrongType
            || ErrorNumber(reply) == shell::kErrUnknownMember);
    }
    reply
        = client.Request({ { "op", "get" }, { "instance", instance }, { "property", "Features" } });
    EXPECT_EQ(reply["result"].toArray(), QJsonArray { row });

    // Bad input is answered; the process keeps serving.
    client.SendRaw("{\"op\":\n");
    EXPECT_EQ(ErrorNumber(client.ReadReply()), shell::kErrMalformed);
    reply = client.Request({ { "op", "put" }, { "instance", instance }, { "property", "Visible" },
        { "value", "yes" } });
    EXPECT_EQ(ErrorNumber(reply), shell::kErrWrongType);
    EXPECT_EQ(plugIn.state(), QProcess::Running);

    reply = client.Request({ { "id", 2 }, { "op", "release" }, { "instance", instance } });
    EXPECT_EQ(reply, QJsonObject({ { "id", 2 }, { "result", QJsonValue() } }));
    ASSERT_TRUE(plugIn.waitForFinished(20000));
    EXPECT_EQ(plugIn.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(plugIn.exitCode(), 0);

    // As a host opens it: lns-host starts the registered program, which stays for its window.
    ASSERT_EQ(RunHost({ "open", "ProcessNet", "--device", "Subsystem 1/VARDEK 2" }, &err), 0)
        << err.toStdString();
    ASSERT_EQ(RunHost({ "send", "ProcessNet", "--device", "Subsystem 1/VARDEK 1" }, &err), 0)
        << err.toStdString();
    EXPECT_EQ(RunHost({ "send", "ProcessNet", "--device", "Subsystem 1/Nothing" }, &err), 1);
    EXPECT_TRUE(err.contains("error 20005")) << err.toStdString();
    EXPECT_EQ(RunHost({ "send", "ProcessNet", "--device", "a", "--object", "b" }, &err), 2);
    EXPECT_TRUE(err.contains("usage:")) << err.toStdString();

    JsonLineClient host(false);
    ASSERT_TRUE(host.Connect(shell::AutomationSocketName()));
    // Kept as a number: a reference into the temporary reply would dangle.
    const qint64 second
        = host.Request({ { "op", "create" } })["result"].toObject()["instance"].toInteger();
    ASSERT_GT(second, 0);
    EXPECT_EQ(host.Request(
                  { { "op", "get" }, { "instance", second }, { "property", "Visible" } })["result"],
        true);
    host.Request(
        { { "op", "put" }, { "instance", second }, { "property", "Visible" }, { "value", false } });
    host.Request({ { "op", "release" }, { "instance", second } });
    // Hidden and released: the program ends and its socket closes.
    EXPECT_TRUE(host.socket().state() == QLocalSocket::UnconnectedState
        || host.socket().waitForDisconnected(20000));
    EXPECT_EQ(RunHost({ "send", "ProcessNet", "--device", "Subsystem 1/VARDEK 1" }, &err), 1);
    EXPECT_TRUE(err.contains("not running")) << err.toStdString();

    // The next host starts it afresh; a second program of the same installation finds it
    // serving, says so and ends, and leaves its socket alone.
    ASSERT_EQ(RunHost({ "open", "ProcessNet", "--device", "Subsystem 1/VARDEK 2" }, &err), 0)
        << err.toStdString();
    TiedProcess another;
    StartPlugIn(another);
    ASSERT_TRUE(another.waitForFinished(30000));
    EXPECT_EQ(another.exitCode(), 1);
    EXPECT_TRUE(another.readAllStandardError().contains("already serves"));
    JsonLineClient last(false);
    ASSERT_TRUE(last.Connect(shell::AutomationSocketName()));
    const qint64 third
        = last.Request({ { "op", "create" } })["result"].toObject()["instance"].toInteger();
    ASSERT_GT(third, 0);
    last.Request(
        { { "op", "put" }, { "instance", third }, { "property", "Visible" }, { "value", false } });
    last.Request({ { "op", "release" }, { "instance", third } });
    EXPECT_TRUE(last.socket().state() == QLocalSocket::UnconnectedState
        || last.socket().waitForDisconnected(20000));

    QDir(QDir(qEnvironmentVariable("LONWORKS_PATH")).filePath("Db"))
        .removeRecursively(); // the network goes with the test
}

// Networks that cannot be opened beside the one the host opens hold back neither the plug-in's
// start nor its window: the start names each in the log with its cause and reads the controller
// types of the others, also of one another process writes to meanwhile.
TEST(PlugInProcess, ANetworkThatCannotBeOpenedHoldsBackNoOtherAtTheStart)
{
    TiedProcess registration;
    registration.start(Program("vardek-plugin"), { "/regplugin" });
    ASSERT_TRUE(registration.waitForFinished(30000));
    ASSERT_EQ(registration.exitCode(), 0);
    ASSERT_TRUE(EndServingPlugIn()) << "an earlier plug-in lives on";
    const QString identity = QStringLiteral("9FFFB20C0A1B0401\\22003\\Beside\\1\\1.0\\");
    BuildNetwork("StartNet", { { "Subsystem 1", { "VARDEK 1" } } }, [&](lns::Network &network) {
        AddExtension(network.Systems()->Item(1)->Extensions(), "HELVOR_Matrix_2", identity + "x");
    });
    struct Ending
    {
        ~Ending()
        {
            EXPECT_TRUE(EndServingPlugIn());
            RemoveNetworkFiles("StartNet");
        }
    } ending;
    const NetworksBeside beside(identity);

    // The start, as a host begins it: the first instance's feature list holds the types of the
    // networks that could be read.
    {
        TiedProcess started;
        StartPlugIn(started);
        ASSERT_TRUE(started.waitForStarted(10000));
        JsonLineClient plugIn(false);
        const QDeadlineTimer deadline(20000);
        while (!plugIn.Connect(shell::AutomationSocketName()) && !deadline.hasExpired()
            && started.state() == QProcess::Running)
            started.waitForFinished(50);
        const qint64 instance
            = plugIn.Request({ { "op", "create" } })["result"].toObject()["instance"].toInteger();
        ASSERT_GT(instance, 0);
        QStringList profiles;
        for (const QJsonValue &row : plugIn
                                         .Request({ { "op", "get" }, { "instance", instance },
                                             { "property", "Features" } })["result"]
                                         .toArray())
            if (!profiles.contains(row["ProfileName"].toString()))
                profiles << row["ProfileName"].toString();
        EXPECT_EQ(profiles, QStringList({ "", identity, identity + "x" }));
        plugIn.Request({ { "op", "release" }, { "instance", instance } });
        EXPECT_TRUE(started.waitForFinished(20000));
    }

    // As a host opens the healthy network: its window shows.
    QString err;
    ASSERT_EQ(RunHost({ "open", "StartNet", "--device", "Subsystem 1/VARDEK 1" }, &err), 0)
        << err.toStdString();
    JsonLineClient plugIn(false);
    ASSERT_TRUE(plugIn.Connect(shell::AutomationSocketName()));
    const qint64 instance
        = plugIn.Request({ { "op", "create" } })["result"].toObject()["instance"].toInteger();
    ASSERT_GT(instance, 0);
    EXPECT_EQ(plugIn.Request({ { "op", "get" }, { "instance", instance },
                  { "property", "Visible" } })["result"],
        true);
    plugIn.Request({ { "op", "release" }, { "instance", instance } });

    // Its log names each network that could not be opened, with the cause.
    QFile log(platform::PlugInLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    const QByteArray all = log.readAll();
    const QString start = QString::fromLocal8Bit(all.mid(all.lastIndexOf("lns-host starts")));
    for (const BesideNetwork &network : beside.networks()) {
        SCOPED_TRACE(network.name.toStdString());
        const QRegularExpression named(
            "network \"" + network.name + "\"[^\n]*" + QRegularExpression::escape(network.cause));
        EXPECT_EQ(start.contains(named), !network.cause.isEmpty()) << start.toStdString();
    }
}

// A host writing into a pipe (`lns-host open ... | cat`, `$(lns-host open ...)`) is done when it
// ends: the plug-in it started keeps none of its descriptors, the standard ones nor any other,
// and writes its messages to its log in the user's state folder.
TEST(PlugInProcess, AHostStartsThePlugInWithNoneOfItsDescriptors)
{
    QString err;
    ASSERT_EQ(RunHost({ "create-network", "PipeNet", "--devices", "1" }, &err), 0)
        << err.toStdString();
    TiedProcess registration;
    registration.start(Program("vardek-plugin"), { "/regplugin" });
    ASSERT_TRUE(registration.waitForFinished(30000));
    ASSERT_EQ(registration.exitCode(), 0);

    // The host starts a plug-in of its own, with its own log.
    ASSERT_TRUE(EndServingPlugIn()) << "an earlier plug-in lives on";
    struct Ending
    {
        ~Ending()
        {
            EXPECT_TRUE(EndServingPlugIn());
            QDir(QDir(qEnvironmentVariable("LONWORKS_PATH")).filePath("Db")).removeRecursively();
        }
    } ending;
    QTemporaryDir state;
    ASSERT_TRUE(state.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The folders it makes, and the log, are the user's alone, whatever the umask.
    const QString made = state.filePath("made");
    environment.insert("XDG_STATE_HOME", made);
    environment.insert("QT_LOGGING_RULES", "vardek.*.debug=true");
    QList<QByteArray> envBytes;
    for (const QString &entry : environment.toStringList())
        envBytes << entry.toLocal8Bit();
    QList<char *> envp;
    for (QByteArray &entry : envBytes)
        envp << entry.data();
    envp << nullptr;

    // Its output into one pipe, a descriptor of no standard use into another.
    int output[2], other[2];
    ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(other, O_CLOEXEC), 0);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&files, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&files, output[1], STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&files, other[1], 3);
    const QByteArray program = Program("lns-host").toLocal8Bit();
    QList<QByteArray> argBytes = { program, "open", "PipeNet", "--device", "Subsystem 1/VARDEK 1" };
    QList<char *> argv;
    for (QByteArray &arg : argBytes)
        argv << arg.data();
    argv << nullptr;
    pid_t host = 0;
    const mode_t umask = ::umask(0);
    const int spawned
        = posix_spawn(&host, program.constData(), &files, nullptr, argv.data(), envp.data());
    ::umask(umask);
    posix_spawn_file_actions_destroy(&files);
    ::close(output[1]);
    ::close(other[1]);
    ASSERT_EQ(spawned, 0);

    // Both pipes end, while the plug-in lives on with its window.
    QByteArray said;
    bool ended[2] = { false, false };
    const QDeadlineTimer deadline(60000);
    while (!(ended[0] && ended[1]) && !deadline.hasExpired()) {
        pollfd fds[2] = { { output[0], POLLIN, 0 }, { other[0], POLLIN, 0 } };
        if (::poll(fds, 2, 200) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (ended[i] || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0)
                ended[i] = true;
            else if (i == 0)
                said.append(buffer, n);
        }
    }
    ::close(output[0]);
    ::close(other[0]);
    int status = 0;
    ::waitpid(host, &status, 0);
    EXPECT_TRUE(ended[0]) << "the host's output ends with the plug-in: " << said.toStdString();
    EXPECT_TRUE(ended[1]) << "the plug-in holds a descriptor of the host";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said.toStdString();
    EXPECT_TRUE(said.contains("Opened 1 object(s)")) << said.toStdString();

    JsonLineClient plugIn(false);
    EXPECT_TRUE(plugIn.Connect(shell::AutomationSocketName())) << "the plug-in does not live on";
    const auto mode = [](const QString &path) {
        struct stat info = {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777)
                                                                       : -1;
    };
    EXPECT_EQ(mode(made), 0700);
    EXPECT_EQ(mode(made + "/vardek"), 0700);
    EXPECT_EQ(mode(made + "/vardek/plugin.log"), 0600);
    QFile log(made + "/vardek/plugin.log");
    EXPECT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    const QByteArray logged = log.readAll();
    EXPECT_TRUE(logged.contains("lns-host starts")) << logged.toStdString();
    // The host writes only the line of the start; the rest is the plug-in's.
    EXPECT_TRUE(logged.mid(logged.indexOf("lns-host starts")).contains("vardek.lns"))
        << logged.toStdString();
}

// The plug-in a host started keeps its log bounded as it writes it: its first message past the
// bound moves the log aside and goes to a new one.
TEST(PlugInProcess, ThePlugInMovesItsLogAsideAsItWritesPastTheBound)
{
    QString err;
    ASSERT_EQ(RunHost({ "create-network", "LogNet", "--devices", "1" }, &err), 0)
        << err.toStdString();
    TiedProcess registration;
    registration.start(Program("vardek-plugin"), { "/regplugin" });
    ASSERT_TRUE(registration.waitForFinished(30000));
    ASSERT_EQ(registration.exitCode(), 0);
    ASSERT_TRUE(EndServingPlugIn()) << "an earlier plug-in lives on";
    struct Ending
    {
        ~Ending()
        {
            EXPECT_TRUE(EndServingPlugIn());
            QDir(QDir(qEnvironmentVariable("LONWORKS_PATH")).filePath("Db")).removeRecursively();
        }
    } ending;

    // Just at the bound, the host keeps it and adds the line of the start.
    QTemporaryDir state;
    const QString log = state.filePath("vardek/plugin.log");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(log).path()));
    {
        QFile full(log);
        ASSERT_TRUE(full.open(QIODevice::WriteOnly));
        full.write(QByteArray(int(platform::kPlugInLogBound), 'x'));
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_STATE_HOME", state.path());
    environment.insert("QT_LOGGING_RULES", "vardek.*.debug=true");
    TiedProcess host;
    host.setProcessEnvironment(environment);
    host.start(Program("lns-host"), { "open", "LogNet", "--device", "Subsystem 1/VARDEK 1" });
    ASSERT_TRUE(host.waitForFinished(60000));
    ASSERT_EQ(host.exitCode(), 0) << host.readAllStandardError().toStdString();

    QFile aside(log + ".1");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly)) << "the log was not moved aside";
    const QByteArray before = aside.readAll();
    EXPECT_TRUE(before.startsWith(QByteArray(int(platform::kPlugInLogBound), 'x')));
    // Its first message went over the bound; what followed is in the new log.
    const QByteArray started = before.mid(before.indexOf("lns-host starts"));
    EXPECT_TRUE(started.contains("vardek.")) << started.toStdString();
    QFile current(log);
    ASSERT_TRUE(current.open(QIODevice::ReadOnly));
    EXPECT_LT(current.size(), platform::kPlugInLogBound);
}

// A state folder the host cannot make is named, with the system's cause (run as root, no mode
// stops it: a link to nothing is in its place); a log that is no regular file (a FIFO, which
// nothing reads) is refused at once.
TEST(PlugInProcess, AHostNamesTheLogItCannotOpen)
{
    TiedProcess registration;
    registration.start(Program("vardek-plugin"), { "/regplugin" });
    ASSERT_TRUE(registration.waitForFinished(30000));
    ASSERT_EQ(registration.exitCode(), 0);
    ASSERT_TRUE(EndServingPlugIn()) << "an earlier plug-in lives on";

    const struct
    {
        const char *what;
        std::function<void(const QString &state)> make;
        std::function<QString(const QString &state)> error;
    } cases[] = {
        { "a link to nothing in the folder's place",
            [](const QString &state) {
                ASSERT_TRUE(QFile::link(state + "/nowhere", state + "/vardek"));
            },
            [](const QString &state) {
                return "cannot make the folder " + state
                    + "/vardek: " + QString::fromLocal8Bit(strerror(EEXIST));
            } },
        { "a FIFO in the log's place",
            [](const QString &state) {
                ASSERT_TRUE(QDir(state).mkdir("vardek"));
                ASSERT_EQ(
                    ::mkfifo(QFile::encodeName(state + "/vardek/plugin.log").constData(), 0600), 0);
            },
            [](const QString &state) {
                return "cannot write the plug-in's log " + state
                    + "/vardek/plugin.log: it is not a regular file";
            } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir state;
        c.make(state.path());
        TiedProcess host;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_STATE_HOME", state.path());
        host.setProcessEnvironment(environment);
        host.start(Program("lns-host"), { "open", "AnyNet", "--device", "Subsystem 1/VARDEK 1" });
        const bool ended = host.waitForFinished(60000);
        if (!ended)
            host.kill();
        ASSERT_TRUE(ended) << "the host hangs";
        EXPECT_EQ(host.exitCode(), 1);
        const QString err = QString::fromLocal8Bit(host.readAllStandardError());
        EXPECT_TRUE(err.contains(c.error(state.path()))) << err.toStdString();
    }
}

// A plug-in that cannot start (here: no window system it knows) is reported as ended at once,
// not waited for.
TEST(PlugInProcess, AHostReportsAPlugInThatEndsBeforeServing)
{
    TiedProcess registration;
    registration.start(Program("vardek-plugin"), { "/regplugin" });
    ASSERT_TRUE(registration.waitForFinished(30000));
    ASSERT_EQ(registration.exitCode(), 0);

    TiedProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "no-such-window-system");
    host.setProcessEnvironment(environment);
    host.start(Program("lns-host"), { "open", "AnyNet", "--device", "Subsystem 1/VARDEK 1" });
    ASSERT_TRUE(host.waitForFinished(60000));
    EXPECT_EQ(host.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(host.readAllStandardError());
    EXPECT_TRUE(err.contains("ended before it served the host")) << err.toStdString();
    // Its own words, from its log, say why.
    EXPECT_TRUE(err.contains("no-such-window-system")) << err.toStdString();
}

// What the plug-in finds for itself at its start and that is no file (left there by another
// program) is named at once, never waited on: settings it can do without leave it their
// defaults, its log says so, and nothing is written into them, also at its end; a language file
// that is a named pipe, or a folder where its socket belongs, ends it, and the host passes the
// cause on instead of waiting for an answer.
TEST(PlugInProcess, WhatIsNoFileAtTheStartIsNamedAtOnce)
{
    const auto registerPlugIn = [] {
        TiedProcess registration;
        registration.start(Program("vardek-plugin"), { "/regplugin" });
        return registration.EndsUnlessItWaitsOnAPipe() && registration.exitCode() == 0;
    };
    ASSERT_TRUE(registerPlugIn());
    ASSERT_TRUE(EndServingPlugIn()) << "an earlier plug-in lives on";
    QString err;
    ASSERT_EQ(RunHost({ "create-network", "NoFileNet", "--devices", "1" }, &err), 0)
        << err.toStdString();
    struct Ending
    {
        ~Ending() { RemoveNetworkFiles("NoFileNet"); }
    } ending;
    const auto fifo = [](const QString &path) {
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    };
    // The settings lock, with no settings file an earlier test left (the reset of the plug-in
    // removes them).
    const auto SettingsLock = [] {
        QFile::remove(platform::SettingsFilePath());
        return platform::SettingsLockPath();
    };
    const struct
    {
        const char *what;
        // Makes the pipe or folder in `temp`, or where the plug-in looks; its path, empty when it
        // could not.
        std::function<QString(const QString &temp)> make;
        bool starts; // the plug-in goes on without it
        const char *named; // "%1" is the path made
    } cases[] = {
        { "settings that are a named pipe",
            [&](const QString &) {
                // In place of those an earlier test left, as the reset of the plug-in removes
                // them.
                const QString path = platform::SettingsFilePath();
                QFile::remove(path);
                return QDir().mkpath(QFileInfo(path).path()) && fifo(path) ? path : QString();
            },
            true,
            "Settings: %1: it is a named pipe (FIFO), not a regular file; the settings keep their "
            "defaults" },
        // The lock QSettings takes beside the settings at every write: the plug-in reads its
        // settings and writes none.
        { "a settings lock that is a named pipe",
            [&](const QString &) {
                const QString path = SettingsLock();
                return QDir().mkpath(QFileInfo(path).path()) && fifo(path) ? path : QString();
            },
            true, "Settings: %1: it is a named pipe (FIFO), not a regular file; the settings " },
        { "a settings lock that is a folder",
            [&](const QString &) {
                const QString path = SettingsLock();
                return QDir().mkpath(path) ? path : QString();
            },
            true, "Settings: %1: it is a folder, not a regular file; the settings " },
        { "a settings lock that is a link to nothing",
            [&](const QString &temp) {
                const QString path = SettingsLock();
                return QDir().mkpath(QFileInfo(path).path()) && QFile::link(temp + "/nowhere", path)
                    ? path
                    : QString();
            },
            true, "Settings: %1: it is a link to nothing, not a regular file; the settings " },
        { "a settings lock that is a link to a named pipe",
            [&](const QString &temp) {
                const QString path = SettingsLock();
                return QDir().mkpath(QFileInfo(path).path()) && fifo(temp + "/pipe")
                        && QFile::link(temp + "/pipe", path)
                    ? path
                    : QString();
            },
            true,
            "Settings: %1: it is a link to a named pipe (FIFO), not a regular file; the "
            "settings " },
        // A plug-in of its own, beside its own language folder, is the one the host starts.
        { "a language file that is a named pipe",
            [&](const QString &temp) {
                const QString copy = temp + "/vardek-plugin";
                const QString path = temp + "/Language/Lang_00.txt";
                const bool made = (::link(QFile::encodeName(Program("vardek-plugin")).constData(),
                                       QFile::encodeName(copy).constData())
                                          == 0
                                      || QFile::copy(Program("vardek-plugin"), copy))
                    && QDir(temp).mkdir("Language") && fifo(path)
                    && platform::Registry::setValue(shell::kLocalServerKey, QString(), copy);
                return made ? path : QString();
            },
            false, "%1: it is a named pipe (FIFO), not a regular file" },
        { "a folder where the socket belongs",
            [](const QString &) {
                const QString path = shell::AutomationSocketName();
                return QDir().mkdir(path) ? path : QString();
            },
            false, "cannot serve %1: it is a folder, not a socket" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir temp;
        const QString made = c.make(temp.path());
        ASSERT_FALSE(made.isEmpty());
        // A reader of a pipe keeps whatever is written into it, to be seen below.
        const int reader = QFileInfo(made).isDir()
            ? -1
            : ::open(QFile::encodeName(made).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // The host, or the plug-in it starts, seen waiting on a pipe is killed at once.
        TiedProcess host;
        host.start(
            Program("lns-host"), { "open", "NoFileNet", "--device", "Subsystem 1/VARDEK 1" });
        const bool ended = host.EndsUnlessItWaitsOnAPipe();
        EXPECT_TRUE(ended) << "the host or its plug-in waits on the named pipe";
        EXPECT_EQ(host.exitCode(), c.starts ? 0 : 1);
        // Named in the plug-in's log, or by the host for a plug-in that ended.
        QString said = QString::fromLocal8Bit(host.readAllStandardError());
        if (c.starts) {
            QFile log(platform::PlugInLogPath());
            const QByteArray all = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
            said = QString::fromLocal8Bit(all.mid(all.lastIndexOf("lns-host starts")));
        }
        const bool named = said.contains(QString(c.named).arg(made))
            && (c.starts || said.contains("ended before it served the host"));
        EXPECT_TRUE(named) << said.toStdString();
        // A plug-in held on the pipe gets a writer that ends at once, and nothing in its place.
        const auto clear = [&made] { ReleaseWaitOn(made, true); };
        // A plug-in held on it otherwise than in a pipe's opening (the host did not get its
        // answer) goes on too.
        if (!c.starts || !ended || !named)
            clear();
        // A plug-in that started ends; its lock goes with its process, which has then written all
        // it ever will: it is waited for.
        EXPECT_TRUE(EndServingPlugIn());
        const int lock = ::open(
            QFile::encodeName(shell::AutomationSocketName() + ".lock").constData(), O_RDWR);
        while (lock >= 0 && ::flock(lock, LOCK_EX) != 0 && errno == EINTR) { }
        if (lock >= 0)
            ::close(lock);
        if (reader >= 0) {
            char byte = 0;
            EXPECT_LE(::read(reader, &byte, 1), 0) << "written into the pipe";
            ::close(reader);
        }
        clear();
        EXPECT_TRUE(EndServingPlugIn());
        ASSERT_TRUE(registerPlugIn());
    }
}

// A host that reaches a plug-in serving another LonWorks folder sends it no command.
TEST(PlugInProcess, AHostSendsNothingToAPlugInOfAnotherLonWorksFolder)
{
    QLocalServer stranger;
    ASSERT_TRUE(stranger.listen(shell::AutomationSocketName()))
        << stranger.errorString().toStdString();
    QStringList asked;
    QObject::connect(&stranger, &QLocalServer::newConnection, [&] {
        QLocalSocket *socket = stranger.nextPendingConnection();
        QObject::connect(socket, &QLocalSocket::readyRead, [&asked, socket] {
            while (socket->canReadLine()) {
                const QJsonObject request = QJsonDocument::fromJson(socket->readLine()).object();
                asked << request["op"].toString();
                const QJsonObject served { { "lonWorksPath", "/elsewhere/lonworks" },
                    { "registry", "/elsewhere/registry.ini" } };
                socket->write(
                    QJsonDocument(QJsonObject { { "id", request["id"] }, { "result", served } })
                        .toJson(QJsonDocument::Compact)
                    + '\n');
            }
        });
    });
    TiedProcess host;
    host.start(Program("lns-host"), { "send", "AnyNet", "--device", "Subsystem 1/VARDEK 1" });
    const QDeadlineTimer deadline(60000);
    while (host.state() != QProcess::NotRunning && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(host.state(), QProcess::NotRunning);
    EXPECT_EQ(host.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(host.readAllStandardError());
    EXPECT_TRUE(err.contains("/elsewhere/lonworks")) << err.toStdString();
    EXPECT_EQ(asked, QStringList { "installation" });
}

// A plug-in started with too few file descriptors to serve (ulimit -n 8) says so and ends at
// once, leaving the socket's name to the next plug-in, which serves.
TEST(PlugInProcess, APlugInThatCannotServeEndsAndLeavesTheNameFree)
{
    TiedProcess plugIn;
    StartPlugIn(plugIn, [] {
        const rlimit few { 8, 8 };
        ::setrlimit(RLIMIT_NOFILE, &few);
    });
    ASSERT_TRUE(plugIn.waitForStarted(10000));
    const bool ended = plugIn.waitForFinished(20000);
    if (!ended)
        plugIn.kill();
    ASSERT_TRUE(ended) << "it lives on without serving";
    EXPECT_EQ(plugIn.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(plugIn.readAllStandardError());
    EXPECT_TRUE(err.contains("ulimit -n")) << err.toStdString();

    const QString name = shell::AutomationSocketName();
    const int lock = ::open(QFile::encodeName(name + ".lock").constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(lock, 0);
    EXPECT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0) << "the name is still held";
    ::close(lock);
    shell::AutomationServer next([] { return std::unique_ptr<shell::AutomationObject>(); });
    EXPECT_TRUE(next.Listen(name)) << next.errorString().toStdString();
}

// A socket path longer than the system takes (a long XDG_RUNTIME_DIR) is named as the cause, by
// the host and by the plug-in.
TEST(PlugInProcess, ASocketPathTooLongIsNamedAsTheCause)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", QDir::tempPath() + '/' + QString(100, 'r'));
    for (const auto &[program, args] :
        { std::pair<const char *, QStringList> {
              "lns-host", { "open", "AnyNet", "--device", "Subsystem 1/VARDEK 1" } },
            { "vardek-plugin", { "-Embedding" } } }) {
        TiedProcess process;
        process.setProcessEnvironment(environment);
        process.start(Program(program), args);
        ASSERT_TRUE(process.waitForFinished(60000)) << program;
        EXPECT_EQ(process.exitCode(), 1) << program;
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        EXPECT_TRUE(err.contains("bytes long") && err.contains("XDG_RUNTIME_DIR"))
            << program << ": " << err.toStdString();
    }
}

// Without XDG_RUNTIME_DIR the socket lives in a folder of the user's own in the temporary folder.
// One that others may enter or write is refused by the host, before it starts or asks anything,
// and by the plug-in, which does not serve there.
TEST(PlugInProcess, ASocketFolderThatIsNotTheUsersOwnIsRefusedByBothEnds)
{
    for (const int mode : { 0777, 0755 }) {
        SCOPED_TRACE(mode);
        QTemporaryDir temp;
        ASSERT_TRUE(temp.isValid());
        const QString folder = temp.filePath(QStringLiteral("vardek-%1").arg(getuid()));
        ASSERT_TRUE(QDir().mkdir(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), mode_t(mode)), 0);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("XDG_RUNTIME_DIR");
        environment.insert("TMPDIR", temp.path());
        const QString refused = QStringLiteral("the folder %1 of the plug-in's socket is not this "
                                               "user's own (its mode is 0%2, not 0700)")
                                    .arg(folder)
                                    .arg(mode, 0, 8);
        for (const auto &[program, args] :
            { std::pair<const char *, QStringList> {
                  "lns-host", { "open", "AnyNet", "--device", "Subsystem 1/VARDEK 1" } },
                { "lns-host", { "send", "AnyNet", "--device", "Subsystem 1/VARDEK 1" } },
                { "vardek-plugin", { "-Embedding" } } }) {
            TiedProcess process;
            process.setProcessEnvironment(environment);
            process.start(Program(program), args);
            ASSERT_TRUE(process.waitForFinished(60000)) << program;
            EXPECT_EQ(process.exitCode(), 1) << program;
            const QString err = QString::fromLocal8Bit(process.readAllStandardError());
            EXPECT_TRUE(err.contains(refused)) << program << ": " << err.toStdString();
        }
        EXPECT_TRUE(QDir(folder).isEmpty()) << "something took the name";
    }
}

// A socket that a process of another user listens on is not this user's plug-in: the host
// refuses it before it sends a request (run as root, the listener turns into user 65534).
namespace {

// A listener at the plug-in's socket name in a child process, as user `uid` (-1: this user),
// that reads each connection's first line and hangs up without an answer (with `firstAnswer`, it
// answers that line so and hangs up at the next); -1 when it could not listen. The caller kills it
// and removes the name.
pid_t ForkSilentListener(int uid = -1, const QByteArray &firstAnswer = {})
{
    const QByteArray name = QFile::encodeName(shell::AutomationSocketName());
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, name.constData(), sizeof address.sun_path);
    ::unlink(name.constData());
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return -1;
    const pid_t listener = ::fork();
    if (listener == 0) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || (uid >= 0 && (::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0))
            || ::listen(fd, 8) != 0 || ::write(ready[1], "x", 1) != 1)
            ::_exit(1);
        for (;;) {
            const int connection = ::accept(fd, nullptr, nullptr);
            char byte = 0;
            while (::read(connection, &byte, 1) == 1 && byte != '\n') { }
            if (!firstAnswer.isEmpty()
                && ::write(connection, firstAnswer.constData(), size_t(firstAnswer.size()))
                    == firstAnswer.size())
                while (::read(connection, &byte, 1) == 1 && byte != '\n') { }
            ::close(connection);
        }
    }
    ::close(ready[1]);
    char byte = 0;
    const bool listening = listener > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (!listening && listener > 0) {
        ::kill(listener, SIGKILL);
        ::waitpid(listener, nullptr, 0);
    }
    return listening ? listener : -1;
}

void EndListener(pid_t listener)
{
    ::kill(listener, SIGKILL);
    ::waitpid(listener, nullptr, 0);
    ::unlink(QFile::encodeName(shell::AutomationSocketName()).constData());
}

} // namespace

TEST(PlugInProcess, AHostRefusesASocketServedByAnotherUser)
{
    if (getuid() != 0)
        GTEST_SKIP() << "only root can listen as another user";
    ASSERT_TRUE(EndServingPlugIn()) << "an earlier plug-in lives on";
    const pid_t stranger = ForkSilentListener(65534);
    ASSERT_GT(stranger, 0);
    QString err;
    const int status = RunHost({ "send", "AnyNet", "--device", "Subsystem 1/VARDEK 1" }, &err);
    EndListener(stranger);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(err.contains("is served by a process of user id 65534, not of this user (0)"))
        << err.toStdString();
}

// A plug-in that hangs up before it answers (its window closed while the request waited) is
// named as ended, not as a plug-in that stays silent.
TEST(PlugInProcess, AHostNamesAPlugInThatEndedBeforeItAnswered)
{
    ASSERT_TRUE(EndServingPlugIn()) << "an earlier plug-in lives on";
    const pid_t plugIn = ForkSilentListener();
    ASSERT_GT(plugIn, 0);
    QString err;
    const int status = RunHost({ "send", "AnyNet", "--device", "Subsystem 1/VARDEK 1" }, &err);
    EndListener(plugIn);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(err.contains("the plug-in ended before it answered")) << err.toStdString();
}

// A plug-in that ends while the host waits for its answer is reported with what the host asked of
// it: here the instance whose creation reads the controller types of every network.
TEST(PlugInProcess, AHostNamesWhatItAskedOfAPlugInThatDidNotAnswer)
{
    ASSERT_TRUE(EndServingPlugIn()) << "an earlier plug-in lives on";
    const QByteArray installation
        = QJsonDocument(QJsonObject { { "id", 1 },
                            { "result",
                                QJsonObject { { "lonWorksPath", platform::LonWorksPath() },
                                    { "windowShown", true } } } })
              .toJson(QJsonDocument::Compact)
        + '\n';
    const pid_t plugIn = ForkSilentListener(-1, installation);
    ASSERT_GT(plugIn, 0);
    QString err;
    const int status = RunHost({ "send", "AnyNet", "--device", "Subsystem 1/VARDEK 1" }, &err);
    EndListener(plugIn);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(
        err.contains("the plug-in ended before it answered the request to create an "
                     "instance (the first one reads the controller types of every network in "
            + QDir::toNativeSeparators(lns::ObjectServer::DatabaseFolder()) + ")"))
        << err.toStdString();
}

namespace {

// The plug-in program started for automation apart from any host, with no instance yet; the
// caller ends it (EndServingPlugIn). Null when it did not serve.
std::unique_ptr<TiedProcess> StartServingPlugIn()
{
    auto plugIn = std::make_unique<TiedProcess>();
    plugIn->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    StartPlugIn(*plugIn);
    if (!plugIn->waitForStarted(10000))
        return nullptr;
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired() && plugIn->state() == QProcess::Running) {
        JsonLineClient probe(false);
        if (probe.Connect(shell::AutomationSocketName()))
            return plugIn; // a connection makes no instance: it stays as it was
        plugIn->waitForFinished(50);
    }
    return nullptr;
}

// Stands in the plug-in's place for one `lns-host` run, told this relay's folder as its
// XDG_RUNTIME_DIR: each line goes on to the plug-in and back as it comes, but the host's put of
// `held` and every line after it wait until Release(). So the host is held at a known request,
// whatever the timing, while other hosts reach the plug-in directly.
class HoldingRelay
{
public:
    explicit HoldingRelay(const QString &held)
        : m_held(held)
    {
        QObject::connect(&m_server, &QLocalServer::newConnection, [this] { Accept(); });
    }
    ~HoldingRelay()
    {
        if (m_host)
            m_host->disconnect();
        m_plugIn.disconnect();
    }
    HoldingRelay(const HoldingRelay &) = delete;
    HoldingRelay &operator=(const HoldingRelay &) = delete;

    bool Listen()
    {
        return m_folder.isValid()
            && m_server.listen(
                m_folder.filePath(QFileInfo(shell::AutomationSocketName()).fileName()));
    }
    QString Folder() const { return m_folder.path(); }
    bool Holding() const { return m_holding; }
    void Release()
    {
        m_released = true;
        Forward();
    }

private:
    void Accept()
    {
        m_host = m_server.nextPendingConnection();
        m_plugIn.connectToServer(shell::AutomationSocketName());
        m_plugIn.waitForConnected(5000);
        const auto read = [this] {
            m_lines += m_host->readAll();
            Forward();
        };
        QObject::connect(m_host, &QLocalSocket::readyRead, read);
        QObject::connect(&m_plugIn, &QLocalSocket::readyRead, [this] {
            m_host->write(m_plugIn.readAll());
            m_host->flush();
        });
        // The host's end releases its instance in the plug-in, as its own connection's would.
        QObject::connect(
            m_host, &QLocalSocket::disconnected, [this] { m_plugIn.disconnectFromServer(); });
        QObject::connect(
            &m_plugIn, &QLocalSocket::disconnected, [this] { m_host->disconnectFromServer(); });
        read(); // what came before the signals were connected
    }

    void Forward()
    {
        for (qsizetype end; (end = m_lines.indexOf('\n')) >= 0;) {
            const QByteArray line = m_lines.left(end + 1);
            const QJsonObject request = QJsonDocument::fromJson(line).object();
            if (!m_released && request["op"] == "put" && request["property"] == m_held) {
                m_holding = true;
                return;
            }
            m_lines.remove(0, end + 1);
            m_plugIn.write(line);
            m_plugIn.flush();
        }
    }

    QString m_held;
    QTemporaryDir m_folder; // 0700, as a runtime folder is
    QLocalSocket m_plugIn;
    QLocalServer m_server; // owns m_host
    QLocalSocket *m_host = nullptr;
    QByteArray m_lines;
    bool m_holding = false;
    bool m_released = false;
};

struct HostRun
{
    int status = -1;
    QString out, err;
};

// Runs `lns-host` to its end with this process's events going on (a relay of this process may
// serve it).
HostRun RunHostPumping(QProcess &host)
{
    const QDeadlineTimer deadline(60000);
    while (host.state() != QProcess::NotRunning && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    HostRun run;
    if (host.state() == QProcess::NotRunning && host.exitStatus() == QProcess::NormalExit)
        run.status = host.exitCode();
    run.out = QString::fromLocal8Bit(host.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(host.readAllStandardError());
    return run;
}

HostRun RunHostPumping(const QStringList &args)
{
    TiedProcess host;
    host.start(Program("lns-host"), args);
    return RunHostPumping(host);
}

// Whether the plug-in that serves this installation shows its window with `network` open; asked
// on an instance of its own, released while the window is shown.
bool ShowsNetwork(const QString &network)
{
    JsonLineClient plugIn(false);
    if (!plugIn.Connect(shell::AutomationSocketName()))
        return false;
    const qint64 instance
        = plugIn.Request({ { "op", "create" } })["result"].toObject()["instance"].toInteger();
    // A value, not a reference into the answer, which ends with the call.
    const auto get = [&](const char *property) -> QJsonValue {
        return plugIn.Request(
            { { "op", "get" }, { "instance", instance }, { "property", property } })["result"];
    };
    return instance > 0 && get("Visible") == true && get("networkName") == network;
}

class SendBeforeTheWindowShows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString err;
        for (const char *network : { "ShownHome", "ShownOther" })
            ASSERT_EQ(RunHost({ "create-network", network, "--devices", "2" }, &err), 0)
                << err.toStdString();
        ASSERT_TRUE(EndServingPlugIn()) << "an earlier plug-in lives on";
    }
    void TearDown() override
    {
        EXPECT_TRUE(EndServingPlugIn());
        QDir(QDir(qEnvironmentVariable("LONWORKS_PATH")).filePath("Db")).removeRecursively();
    }

    // A send reaching a plug-in whose window is not shown is told what a host is told without a
    // plug-in, and leaves that plug-in as it was.
    static void ExpectRefusedAsNotRunning(const HostRun &send)
    {
        EXPECT_EQ(send.status, 1) << send.out.toStdString();
        EXPECT_FALSE(send.out.contains("Opened")) << send.out.toStdString();
        EXPECT_TRUE(send.err.contains("the plug-in is not running (use open)"))
            << send.err.toStdString();
    }
};

} // namespace

// `lns-host open` has reached the plug-in (its instance made) and is held before it names its
// network or before it shows the window; a `send` of another network comes then. The send opens
// nothing and is answered as without a plug-in; the open goes on as alone: its device is open in
// the shown window, which stays after the host left.
TEST_F(SendBeforeTheWindowShows, IsAnsweredAsWithoutAPlugInAndTheOpenGoesOn)
{
    for (const char *held : { "networkName", "Visible" }) {
        SCOPED_TRACE(held);
        const std::unique_ptr<TiedProcess> plugIn = StartServingPlugIn();
        ASSERT_TRUE(plugIn);
        HoldingRelay relay(held);
        ASSERT_TRUE(relay.Listen());
        TiedProcess open;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", relay.Folder());
        open.setProcessEnvironment(environment);
        open.start(
            Program("lns-host"), { "open", "ShownHome", "--device", "Subsystem 1/VARDEK 1" });
        const QDeadlineTimer deadline(60000);
        while (!relay.Holding() && open.state() != QProcess::NotRunning && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(relay.Holding()) << open.readAllStandardError().toStdString();

        ExpectRefusedAsNotRunning(
            RunHostPumping({ "send", "ShownOther", "--device", "Subsystem 1/VARDEK 1" }));

        relay.Release();
        const HostRun opened = RunHostPumping(open);
        EXPECT_EQ(opened.status, 0) << opened.err.toStdString();
        EXPECT_EQ(
            opened.out.trimmed(), "Opened 1 object(s) of \"ShownHome\" in the plug-in: VARDEK 1")
            << opened.err.toStdString();
        EXPECT_EQ(plugIn->state(), QProcess::Running);
        EXPECT_TRUE(ShowsNetwork("ShownHome"));
        // Shown now, the window takes a send of its network.
        const HostRun sent
            = RunHostPumping({ "send", "ShownHome", "--device", "Subsystem 1/VARDEK 2" });
        EXPECT_EQ(sent.status, 0) << sent.err.toStdString();
        EXPECT_EQ(
            sent.out.trimmed(), "Opened 1 object(s) of \"ShownHome\" in the plug-in: VARDEK 2");
        EXPECT_TRUE(EndServingPlugIn());
        EXPECT_TRUE(plugIn->waitForFinished(20000));
    }
}

// A plug-in started for automation without a host's window: a send opens nothing in it and is
// answered as without a plug-in; the plug-in serves on, and the next open shows its window there.
TEST_F(SendBeforeTheWindowShows, ToAPlugInStartedWithoutItsWindowOpensNothing)
{
    const std::unique_ptr<TiedProcess> plugIn = StartServingPlugIn();
    ASSERT_TRUE(plugIn);
    ExpectRefusedAsNotRunning(
        RunHostPumping({ "send", "ShownHome", "--device", "Subsystem 1/VARDEK 1" }));

    const HostRun opened
        = RunHostPumping({ "open", "ShownHome", "--device", "Subsystem 1/VARDEK 2" });
    EXPECT_EQ(opened.status, 0) << opened.err.toStdString();
    EXPECT_EQ(opened.out.trimmed(), "Opened 1 object(s) of \"ShownHome\" in the plug-in: VARDEK 2");
    EXPECT_EQ(plugIn->state(), QProcess::Running) << "the open did not reach the plug-in";
    EXPECT_TRUE(ShowsNetwork("ShownHome"));
    EXPECT_TRUE(EndServingPlugIn());
    EXPECT_TRUE(plugIn->waitForFinished(20000));
}

// What an installer runs: "/regplugin" and "/deregplugin" end at once with status 1 when the
// registry cannot be written, each saying why on its error output; an entry that stays after
// "/deregplugin" is no success. A registry of mode 444 that another user owns is met by that
// other user's program, where the test may run one (as root).
TEST(PlugInProcess, TheSwitchesEndWithAFailureWhileTheRegistryCannotBeWritten)
{
    constexpr uid_t kOtherUser = 65534;
    const bool root = ::geteuid() == 0;
    QList<UnwritableRegistry> states = UnwritableRegistries();
    if (root)
        states.append({ "of mode 444 and another owner",
            [](const QString &folder) {
                // The other user may pass through the test's folder and make files beside the
                // registry (its lock and its new copy), but may not write the registry itself.
                const QString shared = QDir(folder).filePath("shared");
                const QString path = QDir().mkdir(shared) ? RegistryWithEntry(shared) : QString();
                const bool made = !path.isEmpty()
                    && ::chmod(QFile::encodeName(folder).constData(), 0711) == 0
                    && ::chmod(QFile::encodeName(shared).constData(), 0777) == 0
                    && ::chmod(QFile::encodeName(path).constData(), 0444) == 0;
                return made ? path : QString();
            },
            true });
    // Each state has a folder, a registry and a LonWorks folder of its own, so that its programs
    // run side by side with those of the other states.
    struct Row
    {
        explicit Row(const UnwritableRegistry &s)
            : state(s)
        {
        }
        const UnwritableRegistry &state;
        QTemporaryDir folder;
        QString path, lonWorks;
        bool asOtherUser = false;
        std::unique_ptr<TiedProcess> program; // of the switch that runs
    };
    const auto start = [](Row &row, const QString &registry, const QString &lonWorks,
                           const char *option, bool asOtherUser) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LONWORKS_REGISTRY", registry);
        if (!lonWorks.isEmpty())
            environment.insert("LONWORKS_PATH", lonWorks);
        row.program = std::make_unique<TiedProcess>();
        row.program->setProcessEnvironment(environment);
        row.program->SetChildSetUp([asOtherUser] {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (asOtherUser
                && (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUser) != 0
                    || ::setuid(kOtherUser) != 0))
                ::_exit(99);
        });
        row.program->start(Program("vardek-plugin"), { option });
    };
    // Its exit status (-1 for a crash, -2 when it was seen waiting on a named pipe) and its error
    // output.
    const auto finish = [](Row &row, QString *err) {
        TiedProcess &program = *row.program;
        if (!program.EndsUnlessItWaitsOnAPipe()) {
            *err = QStringLiteral("it waits on a named pipe");
            return -2;
        }
        *err = QString::fromLocal8Bit(program.readAllStandardError());
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    };

    std::vector<std::unique_ptr<Row>> rows;
    for (const UnwritableRegistry &state : states) {
        SCOPED_TRACE(state.what);
        rows.push_back(std::make_unique<Row>(state));
        Row &row = *rows.back();
        ASSERT_TRUE(row.folder.isValid());
        // The row's own LonWorks folder, which "/deregplugin" cleans where it can find it.
        row.lonWorks = QDir(row.folder.path()).filePath("lonworks");
        const ScopedEnv lonWorks("LONWORKS_PATH", row.lonWorks);
        row.path = state.make(row.folder.path());
        ASSERT_FALSE(row.path.isEmpty());
        row.asOtherUser = QByteArray(state.what).contains("another owner");
    }
    for (const auto &[option, change] :
        { std::pair("/regplugin", "registered"), std::pair("/deregplugin", "deregistered") }) {
        SCOPED_TRACE(option);
        for (const auto &row : rows)
            start(*row, row->path, row->lonWorks, option, row->asOtherUser);
        for (const auto &row : rows) {
            SCOPED_TRACE(row->state.what);
            QString err;
            EXPECT_EQ(finish(*row, &err), 1) << err.toStdString();
            ExpectFailureSaidOnce(row->state, row->path, change, err);
        }
    }
    for (const auto &row : rows) {
        SCOPED_TRACE(row->state.what);
        const QString &path = row->path;
        const ScopedEnv registry("LONWORKS_REGISTRY", path);
        const WarningCapture unreadable; // a registry that is no file says so
        // A read seen waiting on a pipe fails the case; the pipe gets a writer that ends at
        // once, so that the read ends.
        bool holds = false;
        const QStringList waits = CallWatchingForWaits(
            [&holds] { holds = platform::Registry::keyExists(shell::PlugInKey()); },
            [&path] { ReleaseWaitOn(path); });
        EXPECT_TRUE(waits.isEmpty()) << "the registry's read waits on " << path.toStdString()
                                     << ": " << waits.join("; ").toStdString();
        EXPECT_EQ(holds, row->state.holdsEntry);
    }

    // A registry that can be written: the entry is written and removed again, both with status 0.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = QDir(folder.path()).filePath("registry.ini");
    Row writable(states.first());
    for (const char *option : { "/regplugin", "/deregplugin" }) {
        SCOPED_TRACE(option);
        QString err;
        start(writable, path, {}, option, false);
        EXPECT_EQ(finish(writable, &err), 0) << err.toStdString();
    }
    const ScopedEnv registry("LONWORKS_REGISTRY", path);
    EXPECT_FALSE(platform::Registry::keyExists(shell::PlugInKey()));
}
