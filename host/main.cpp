// lns-host: stand-in for the LNS host. Each command is one entry of kCommands; a command gets its
// arguments (without the command word) and returns the exit status.

#include "lns/AutomatonResponder.h"
#include "lns/Lns.h"
#include "lns/SmiBus.h"
#include "lns/SqliteLibrary.h"
#include "lns/XifFile.h"
#include "platform/PlugInLog.h"
#include "platform/Registry.h"
#include "shell/AutomationSocket.h"
#include "shell/RegistryRegistration.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QTextStream>
#include <QThread>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QTextStream &Out()
{
    static QTextStream out(stdout);
    return out;
}

QTextStream &Err()
{
    static QTextStream err(stderr);
    return err;
}

constexpr int kMaxDevices = 1000;
const QString kXifName = QStringLiteral("VARDEK.xif");

struct Command
{
    const char *name;
    const char *usage;
    std::function<int(const QStringList &)> run;
};
extern const QList<Command> kCommands;

int Usage()
{
    Err() << "usage: lns-host <command> [arguments]\n";
    for (const Command &c : kCommands)
        Err() << "  lns-host " << c.name << ' ' << c.usage << '\n';
    Err()
        << "PATH names a device as \"Subsystem 1/VARDEK 1\" or a LonMark object as\n"
           "\"Subsystem 1/VARDEK 1/BlindsController[0]\"; send needs the plug-in's window, which\n"
           "open shows.\n";
    Err().flush();
    return 2;
}

// The device interface file: beside the program (the build copies devices/ there), else in the
// LonWorks import folder.
QString FindXif()
{
    const QStringList candidates = {
        QDir(QCoreApplication::applicationDirPath())
            .filePath(QStringLiteral("devices/") + kXifName),
        QDir(platform::LonWorksPath()).filePath(QStringLiteral("Import/") + kXifName),
    };
    for (const QString &path : candidates)
        if (QFile::exists(path))
            return path;
    throw lns::LnsError(lns::Err::NotFound,
        QStringLiteral("%1 is neither in %2 nor in %3")
            .arg(kXifName, QFileInfo(candidates[0]).path(), QFileInfo(candidates[1]).path()));
}

// create-network NAME --devices N [--demo-motors]: a network with one system, one subsystem
// "Subsystem 1" and N devices "VARDEK 1" to "VARDEK N"; with --demo-motors each device has a few
// motors on its SMI lines.
int CreateNetwork(const QStringList &args)
{
    QString name;
    int devices = -1;
    bool motors = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--demo-motors") && !motors) {
            motors = true;
        } else if (args[i] == QLatin1String("--devices") && i + 1 < args.size() && devices < 0) {
            bool ok = false;
            devices = args[++i].toInt(&ok);
            if (!ok || devices < 0 || devices > kMaxDevices) {
                Err() << "lns-host: --devices takes a number from 0 to " << kMaxDevices
                      << ", not \"" << args[i] << "\"\n";
                return Usage();
            }
        } else if (name.isNull() && !args[i].startsWith(QLatin1String("--"))) {
            name = args[i];
        } else {
            Err() << "lns-host: unexpected argument \"" << args[i] << "\"\n";
            return Usage();
        }
    }
    if (name.isNull() || devices < 0)
        return Usage();

    lns::NetworkCollection::CheckName(name);
    const QString xif = FindXif();
    lns::XifFile::Load(xif); // a broken file fails before the network exists

    lns::ObjectServer server;
    server.Open();
    server.Networks()->AddWhole(name, [&](lns::Network &network) {
        const auto subsystem
            = network.Systems()->Item(1)->Subsystems()->Add(QStringLiteral("Subsystem 1"));
        for (int i = 1; i <= devices; ++i) {
            const auto device
                = subsystem->AppDevices()->Add(QStringLiteral("VARDEK %1").arg(i), xif);
            if (motors) {
                lns::SmiBus bus;
                bus.motors = lns::DemoMotors(i);
                lns::SetSmiBus(*device, bus);
            }
        }
    });
    Out() << "Created network \"" << name << "\" with " << devices << " VARDEK device(s) from "
          << xif << '\n';
    return 0;
}

void ListSubsystems(const std::shared_ptr<lns::SubsystemCollection> &subsystems)
{
    for (const auto &subsystem : *subsystems) {
        Out() << "  Subsystem " << subsystem->Path() << '\n';
        for (const auto &device : *subsystem->AppDevices()) {
            Out() << "    Device \"" << device->Name() << "\" (handle " << device->Handle()
                  << ")\n";
            for (const auto &object : *device->Interface()->lonmarkObjects())
                Out() << "      " << object->Index() << ' ' << object->Name() << ' '
                      << object->LonMarkType() << '\n';
        }
        ListSubsystems(subsystem->Subsystems());
    }
}

// list: every network with its devices and their LonMark objects (index, name, type).
int List(const QStringList &args)
{
    if (!args.isEmpty())
        return Usage();
    lns::ObjectServer server;
    server.Open();
    int status = 0;
    for (const auto &network : *server.Networks()) {
        Out() << "Network \"" << network->Name() << "\"\n";
        try {
            network->Open();
            for (const auto &system : *network->Systems())
                ListSubsystems(system->Subsystems());
        } catch (const lns::LnsError &e) {
            Err() << "lns-host: network \"" << network->Name() << "\": " << e.description() << '\n';
            status = 1;
        }
        network->Close();
    }
    return status;
}

// The device PATH ("Subsystem 1/VARDEK 1") of an open network.
std::shared_ptr<lns::AppDevice> FindDevice(lns::Network &network, const QString &path)
{
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    std::function<std::shared_ptr<lns::AppDevice>(
        const std::shared_ptr<lns::SubsystemCollection> &)>
        find = [&](const std::shared_ptr<lns::SubsystemCollection> &subsystems)
        -> std::shared_ptr<lns::AppDevice> {
        for (const auto &subsystem : *subsystems) {
            if (subsystem->Name() == path.left(cut) || subsystem->Path() == path.left(cut))
                return subsystem->AppDevices()->Item(path.mid(cut + 1));
            if (auto device = find(subsystem->Subsystems()))
                return device;
        }
        return nullptr;
    };
    std::shared_ptr<lns::AppDevice> device;
    if (cut > 0)
        for (const auto &system : *network.Systems())
            if (!device)
                device = find(system->Subsystems());
    if (!device)
        throw lns::LnsError(lns::Err::NotFound, QStringLiteral("No device %1").arg(path));
    return device;
}

// Runs `change` on the SMI bus of device PATH in NETWORK; with `store`, stores what it did when it
// returns 0, in the transaction that read the bus: a second command on the device waits for it.
int WithSmiBus(const QStringList &args, int extra, const std::function<int(lns::SmiBus &)> &change,
    bool store = true)
{
    if (args.size() < 2 + extra)
        return Usage();
    lns::ObjectServer server;
    server.Open();
    const auto network = server.Networks()->Item(args[0]);
    network->Open();
    const auto device = FindDevice(*network, args[1]);
    int status = 0;
    if (store) {
        lns::ChangeSmiBus(*device, [&](lns::SmiBus &bus) {
            status = change(bus);
            return status == 0;
        });
    } else {
        lns::SmiBus bus = lns::SmiBusOf(*device);
        status = change(bus);
    }
    network->Close();
    return status;
}

// motors NETWORK PATH: the device's SMI lines, switched faults and motors.
int Motors(const QStringList &args)
{
    if (args.size() != 2)
        return Usage();
    return WithSmiBus(
        args, 0,
        [](lns::SmiBus &bus) {
            QStringList lines;
            for (int i = 0; i < 3; ++i)
                if (bus.lines & (1 << i))
                    lines << QString::number(i + 1);
            Out() << "Connected SMI lines: "
                  << (lines.isEmpty() ? QStringLiteral("none") : lines.join(','))
                  << "\nFaults: no-answer " << (bus.silent ? "on" : "off") << ", wrong-byte "
                  << (bus.wrongByte ? "on" : "off") << ", stale " << (bus.stale ? "on" : "off")
                  << ", refuse " << bus.refuse << "\nID MANUFACTURER LINE ADDRESS POSITION\n";
            for (const lns::SmiMotor &m : bus.motors)
                Out() << lns::SmiMotorText(m) << '\n';
            return 0;
        },
        false);
}

// set-motor NETWORK PATH ID MANUFACTURER LINE [ADDRESS [POSITION]]: adds the motor, or changes
// the one with this ID and manufacturer.
int SetMotor(const QStringList &args)
{
    QString stored;
    const int status = WithSmiBus(args, 3, [&](lns::SmiBus &bus) {
        QString error;
        const auto motor = lns::ParseSmiMotor(args.mid(2), &error);
        if (!motor) {
            Err() << "lns-host: " << error << '\n';
            return 2;
        }
        auto it = std::find_if(bus.motors.begin(), bus.motors.end(), [&](const lns::SmiMotor &m) {
            return m.id == motor->id && m.manufacturer == motor->manufacturer;
        });
        if (it == bus.motors.end())
            bus.motors << *motor;
        else
            *it = *motor;
        stored = lns::SmiMotorText(*motor);
        return 0;
    });
    // Said once it is stored: a store that fails has thrown before.
    if (status == 0)
        Out() << "Motor " << stored << '\n';
    return status;
}

// remove-motor NETWORK PATH ID: removes the motors with this ID.
int RemoveMotor(const QStringList &args)
{
    if (args.size() != 3)
        return Usage();
    return WithSmiBus(args, 1, [&](lns::SmiBus &bus) {
        bool ok = false;
        const quint32 id = args[2].toUInt(&ok, 16);
        const auto removed
            = bus.motors.removeIf([&](const lns::SmiMotor &m) { return ok && m.id == id; });
        if (removed == 0) {
            Err() << "lns-host: no motor " << args[2] << '\n';
            return 1;
        }
        return 0;
    });
}

// set-smi NETWORK PATH lines 1,2,3|none | no-answer on|off | wrong-byte on|off | stale on|off |
// refuse N
int SetSmi(const QStringList &args)
{
    if (args.size() != 4)
        return Usage();
    return WithSmiBus(args, 2, [&](lns::SmiBus &bus) {
        const QString &key = args[2], &value = args[3];
        const bool on = value == QLatin1String("on");
        const bool onOff = on || value == QLatin1String("off");
        bool ok = true;
        if (key == QLatin1String("lines")) {
            int lines = 0;
            if (value != QLatin1String("none"))
                for (const QString &line : value.split(QLatin1Char(','))) {
                    const int n = line.toInt(&ok);
                    ok = ok && n >= 1 && n <= 3;
                    if (!ok)
                        break;
                    lines |= 1 << (n - 1);
                }
            bus.lines = lines;
        } else if (key == QLatin1String("no-answer") && onOff) {
            bus.silent = on;
        } else if (key == QLatin1String("wrong-byte") && onOff) {
            bus.wrongByte = on;
        } else if (key == QLatin1String("stale") && onOff) {
            bus.stale = on;
        } else if (key == QLatin1String("refuse")) {
            bus.refuse = value.toInt(&ok);
            ok = ok && bus.refuse >= 0;
        } else {
            ok = false;
        }
        if (!ok) {
            Err() << "lns-host: set-smi takes lines 1,2,3|none, no-answer|wrong-byte|stale "
                     "on|off or refuse N\n";
            return 2;
        }
        return 0;
    });
}

// A failure of the plug-in or of the talk with it; reported with its number when it has one.
struct PlugInFailure
{
    QString text;
};

// The plug-in the host started: its process and where its messages of this start begin.
struct StartedPlugIn
{
    pid_t pid = 0;
    QString log;
    qint64 logStart = 0;
};

// What the plug-in wrote to its log since it was started, for a plug-in that ended or did not
// answer: it names what it could not do, as a network it could not open.
QString PlugInMessages(const StartedPlugIn &started)
{
    constexpr qint64 kShown = 4000;
    QFile file(started.log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 from = std::max(started.logStart, file.size() - kShown);
    file.seek(from);
    return QString::fromLocal8Bit(file.readAll()).trimmed();
}

// The plug-in's messages since `started`, as the end of a report; none when there are none.
QString MessagesSuffix(const StartedPlugIn &started)
{
    const QString messages = PlugInMessages(started);
    return messages.isEmpty()
        ? QString()
        : QStringLiteral("; its messages (%1):\n%2").arg(started.log, messages);
}

// A connection to the plug-in's automation socket, one request and one reply at a time.
class PlugInConnection
{
public:
    // A socket path the system cannot take is named as the cause, not as a plug-in gone quiet;
    // a socket in a folder that is not the user's own is not used.
    static void CheckSocketPath()
    {
        const QString name = shell::AutomationSocketName();
        QString problem = shell::SocketPathProblem(name);
        if (problem.isEmpty())
            problem = shell::SocketFolderProblem(name, false);
        if (!problem.isEmpty())
            throw PlugInFailure { problem };
    }

    // Whoever listens there must be a process of this user: another user's would hear every
    // request and could answer in the plug-in's name.
    bool Connect()
    {
        const QString name = shell::AutomationSocketName();
        m_socket.connectToServer(name);
        if (!m_socket.waitForConnected(2000))
            return false;
        ucred peer = {};
        socklen_t size = sizeof peer;
        if (::getsockopt(int(m_socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size)
            != 0)
            throw PlugInFailure { QStringLiteral("cannot tell who serves %1: %2")
                                      .arg(name, QString::fromLocal8Bit(strerror(errno))) };
        if (peer.uid != getuid())
            throw PlugInFailure { QStringLiteral(
                "the socket %1 is served by a process of user id %2, not of this user (%3): "
                "refused, it is not this user's plug-in")
                                      .arg(name)
                                      .arg(peer.uid)
                                      .arg(getuid()) };
        return true;
    }

    // Commands go only to a plug-in that serves this host's LonWorks folder. Returns what it
    // told of itself, as whether its window is shown.
    QJsonObject CheckInstallation()
    {
        const QString mine = QDir::cleanPath(platform::LonWorksPath());
        const QJsonObject installation = Request(
            { { "op", "installation" } }, QStringLiteral("tell which LonWorks folder it serves"))
                                             .toObject();
        const QString theirs = installation.value("lonWorksPath").toString();
        if (theirs.isEmpty() || QDir::cleanPath(theirs) != mine)
            throw PlugInFailure { QStringLiteral(
                "the plug-in at %1 serves the LonWorks folder \"%2\", not this host's \"%3\"")
                                      .arg(shell::AutomationSocketName(), theirs, mine) };
        return installation;
    }

    // The plug-in this host started, whose messages a report of a request it did not answer
    // shows.
    void SetStarted(const StartedPlugIn &started) { m_started = started; }

    // `asked` says what the request asks the plug-in to do ("open the network ..."), for the
    // report of a request it does not answer.
    QJsonValue Request(QJsonObject request, const QString &asked)
    {
        request["id"] = ++m_id;
        m_socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
        // The plug-in may work for a while (opening a network, building the tree); while it waits
        // for the user it says so, and then it takes as long as the user does.
        constexpr int kAnswerSeconds = 120;
        int timeout = kAnswerSeconds * 1000;
        for (;;) {
            while (!m_socket.canReadLine()) {
                if (m_socket.waitForReadyRead(timeout))
                    continue;
                // What it was doing, and what it said meanwhile, as a network it could not open.
                const QString said = m_started
                    ? MessagesSuffix(*m_started)
                    : QStringLiteral("; its messages are in %1").arg(platform::PlugInLogPath());
                // A plug-in whose window the user closed while this request waited hangs up.
                if (m_socket.error() == QLocalSocket::PeerClosedError
                    || m_socket.state() == QLocalSocket::UnconnectedState)
                    throw PlugInFailure { QStringLiteral(
                        "the plug-in ended before it answered the request to %1 (its window was "
                        "closed, or it stopped); the request may not have been carried out%2")
                                              .arg(asked, said) };
                throw PlugInFailure { QStringLiteral(
                    "the plug-in did not answer within %1 s the request to %2%3")
                                          .arg(kAnswerSeconds)
                                          .arg(asked, said) };
            }
            const QJsonObject reply = QJsonDocument::fromJson(m_socket.readLine()).object();
            if (reply.contains("waiting")) {
                const QJsonObject w = reply["waiting"].toObject();
                Out() << "The plug-in waits for the user: " << w["title"].toString() << ": "
                      << w["prompt"].toString() << '\n';
                Out().flush();
                timeout = -1;
                continue;
            }
            if (reply.contains("error")) {
                const QJsonObject e = reply["error"].toObject();
                throw PlugInFailure { QStringLiteral("error %1 from %2: %3")
                                          .arg(e["number"].toInteger())
                                          .arg(e["source"].toString(),
                                              e["description"].toString()) };
            }
            return reply["result"];
        }
    }

private:
    QLocalSocket m_socket;
    qint64 m_id = 0;
    std::optional<StartedPlugIn> m_started;
};

// Starts the plug-in for automation in a session of its own, so that it outlives the host, with
// the host's environment. It keeps none of the host's descriptors: a pipe or terminal the host
// writes to ends with the host, not with the plug-in's window. Its messages go to its log.
StartedPlugIn StartPlugIn(const QString &program)
{
    StartedPlugIn started;
    // The plug-in's messages: a file in the user's state folder, as the host's own output ends
    // with the host.
    started.log = platform::PlugInLogPath();
    QString why;
    const int log = platform::OpenPlugInLog(why);
    if (log < 0)
        throw PlugInFailure { why };
    const QByteArray head = QStringLiteral("-- %1: lns-host starts %2 -Embedding\n")
                                .arg(QDateTime::currentDateTime().toString(Qt::ISODate), program)
                                .toLocal8Bit();
    if (::write(log, head.constData(), size_t(head.size())) != head.size()) {
        const int error = errno;
        ::close(log);
        throw PlugInFailure { QStringLiteral("cannot write the plug-in's log %1: %2")
                                  .arg(started.log, QString::fromLocal8Bit(strerror(error))) };
    }
    started.logStart = ::lseek(log, 0, SEEK_END);

    const QByteArray path = QFile::encodeName(program);
    char embedding[] = "-Embedding";
    char *const argv[] = { const_cast<char *>(path.constData()), embedding, nullptr };
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&files, log, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&files, log, STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&files, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    const int error
        = posix_spawn(&started.pid, path.constData(), &files, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    ::close(log);
    if (error != 0)
        throw PlugInFailure { QStringLiteral("cannot start %1: %2")
                                  .arg(program, QString::fromLocal8Bit(strerror(error))) };
    return started;
}

// How the plug-in the host started has ended; "" while it runs.
QString EndOfPlugIn(pid_t pid)
{
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) != pid)
        return {};
    if (WIFEXITED(status))
        return QStringLiteral("exit status %1").arg(WEXITSTATUS(status));
    return QStringLiteral("ended by signal %1").arg(WTERMSIG(status));
}

struct Commands
{
    QString network;
    qint16 classId = 0; // 7 devices, 28 LonMark objects
    QStringList names;
};

// NETWORK (--device NAME ... | --object NAME ...); false after printing what is wrong.
bool ParseCommands(const QStringList &args, Commands &out)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const bool device = args[i] == QLatin1String("--device");
        if (device || args[i] == QLatin1String("--object")) {
            const qint16 classId = device ? 7 : 28;
            if (i + 1 >= args.size() || (out.classId && out.classId != classId)) {
                Err() << "lns-host: give --device or --object names, each with a name\n";
                return false;
            }
            out.classId = classId;
            out.names << args[++i];
        } else if (out.network.isNull() && !args[i].startsWith(QLatin1String("--"))) {
            out.network = args[i];
        } else {
            Err() << "lns-host: unexpected argument \"" << args[i] << "\"\n";
            return false;
        }
    }
    return !out.network.isNull() && !out.names.isEmpty();
}

// Names the network and hands over command 13 (configure) for every name, on a new instance, as
// one batch: the plug-in works through its queue and builds its tree once, however many names
// there are. Returns what the plug-in opened.
QStringList SendCommands(PlugInConnection &plugIn, const Commands &commands, bool show)
{
    // A plug-in's first instance reads the controller types of every network, one after another.
    const QJsonValue instance = plugIn.Request({ { "op", "create" } },
        QStringLiteral("create an instance (the first one reads the controller types of every "
                       "network in %1)")
            .arg(QDir::toNativeSeparators(lns::ObjectServer::DatabaseFolder())))["instance"];
    const auto put = [&](const char *property, const QJsonValue &value, const QString &asked) {
        return plugIn.Request({ { "op", "put" }, { "instance", instance }, { "property", property },
                                  { "value", value } },
            asked);
    };
    put("networkName", commands.network,
        QStringLiteral("open the network \"%1\"").arg(commands.network));
    if (show)
        put("Visible", true, QStringLiteral("show its window"));
    put("batch", 1, QStringLiteral("begin a batch of commands"));
    for (const QString &name : commands.names)
        plugIn.Request({ { "op", "call" }, { "instance", instance }, { "method", "SendCommand" },
                           { "args", QJsonArray { 13, commands.classId, name } } },
            QStringLiteral("take the command for \"%1\"").arg(name));
    const QJsonValue done = put("batch", 0,
        QStringLiteral("open what the commands name in the network \"%1\"").arg(commands.network));
    QStringList opened;
    for (const QJsonValue &object : done["opened"].toArray())
        opened << object.toString();
    // Closing the connection releases the instance; the visible plug-in stays.
    return opened;
}

// What the commands really did: a device open already is not opened again.
void ReportOpened(const Commands &commands, const QStringList &opened)
{
    if (opened.isEmpty())
        Out() << "Nothing new opened in the plug-in: what was named is open already\n";
    else
        Out() << "Opened " << opened.size() << " object(s) of \"" << commands.network
              << "\" in the plug-in: " << opened.join(QStringLiteral(", ")) << '\n';
}

int Report(const PlugInFailure &failure)
{
    Out().flush();
    Err() << "lns-host: " << failure.text << '\n';
    return 1;
}

// open NETWORK (--device NAME ... | --object NAME ...): starts the registered plug-in for
// automation unless it runs already, opens the network in it, shows its window and hands over
// the devices or LonMark objects.
int Open(const QStringList &args)
{
    Commands commands;
    if (!ParseCommands(args, commands))
        return Usage();
    try {
        PlugInConnection::CheckSocketPath();
        PlugInConnection plugIn;
        if (!plugIn.Connect()) {
            // The plug-in's entry names its class; the class registration names the program.
            // One reading of the registry answers all of it, however many plug-ins it lists.
            const platform::RegistrySnapshot registry = platform::Registry::read();
            bool registered = false;
            for (const QString &entry : registry.subKeys(shell::kPlugInsKey)) {
                if (registry.value(shell::kPlugInsKey + entry, "") == shell::kProgId) {
                    registered = true;
                    break;
                }
            }
            const QString program = registry.value(shell::kLocalServerKey, "");
            if (!registered || program.isEmpty())
                throw PlugInFailure { QStringLiteral(
                    "%1 is not registered (run vardek-plugin /regplugin)")
                                          .arg(shell::kProgId) };
            const StartedPlugIn started = StartPlugIn(program);
            const QDeadlineTimer deadline(30000);
            bool connected = false;
            while (!connected && !deadline.hasExpired()) {
                connected = plugIn.Connect();
                if (connected)
                    break;
                // One that cannot start (no display, for one) says why and ends: no waiting.
                const QString ended = EndOfPlugIn(started.pid);
                if (!ended.isEmpty()) {
                    // It may have left the socket to a plug-in started at the same moment.
                    if (plugIn.Connect())
                        break;
                    const QString messages = PlugInMessages(started);
                    throw PlugInFailure { QStringLiteral("%1 ended before it served the host: %2%3")
                                              .arg(program, ended,
                                                  messages.isEmpty()
                                                      ? QString()
                                                      : QStringLiteral("; its messages (%1):\n%2")
                                                            .arg(started.log, messages)) };
                }
                QThread::msleep(100); // the plug-in is still starting
            }
            if (!connected)
                throw PlugInFailure { QStringLiteral("%1 does not answer").arg(program) };
            plugIn.SetStarted(started);
        }
        plugIn.CheckInstallation();
        ReportOpened(commands, SendCommands(plugIn, commands, true));
    } catch (const PlugInFailure &failure) {
        return Report(failure);
    }
    return 0;
}

// send NETWORK (--device NAME ... | --object NAME ...): hands further commands to the running
// plug-in whose window is shown.
int Send(const QStringList &args)
{
    Commands commands;
    if (!ParseCommands(args, commands))
        return Usage();
    try {
        PlugInConnection::CheckSocketPath();
        PlugInConnection plugIn;
        if (!plugIn.Connect())
            throw PlugInFailure { QStringLiteral("the plug-in is not running (use open)") };
        // Only a shown window keeps what a host opens: a plug-in without one (an open is still
        // starting it, or it was started apart) ends with the last release, and objects opened
        // there would hold it to this network against the open that shows it. It is asked before
        // an instance exists, as releasing one could end it.
        if (!plugIn.CheckInstallation().value("windowShown").toBool())
            throw PlugInFailure { QStringLiteral(
                "the plug-in is not running (use open): the one that answers shows no window yet, "
                "and what it opened now would not stay") };
        ReportOpened(commands, SendCommands(plugIn, commands, false));
    } catch (const PlugInFailure &failure) {
        return Report(failure);
    }
    return 0;
}

// automaton NETWORK --device PATH --controller N [--state S] [--timer T] [--inputs DIGITS]: sets
// what the device's controller N (0 to 5) answers to automaton requests and prints it. DIGITS are
// 24 live input states 0 to 3, input 0 first.
int Automaton(const QStringList &args)
{
    QString network, path;
    int controller = -1;
    std::optional<int> state, timer;
    QString inputs;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        bool ok = true;
        if (a == QLatin1String("--device") && hasValue)
            path = args[++i];
        else if (a == QLatin1String("--controller") && hasValue)
            controller = args[++i].toInt(&ok);
        else if ((a == QLatin1String("--state") || a == QLatin1String("--timer")) && hasValue) {
            const int v = args[++i].toInt(&ok);
            ok = ok && v >= 0 && v <= 255;
            (a == QLatin1String("--state") ? state : timer) = v;
        } else if (a == QLatin1String("--inputs") && hasValue) {
            inputs = args[++i];
            static const QRegularExpression digits(QStringLiteral("^[0-3]{24}$"));
            ok = digits.match(inputs).hasMatch();
        } else if (network.isNull() && !a.startsWith(QLatin1String("--")))
            network = a;
        else
            ok = false;
        if (!ok) {
            Err() << "lns-host: wrong argument or value at \"" << a << "\"\n";
            return Usage();
        }
    }
    if (network.isNull() || path.isNull() || controller < 0 || controller >= lns::kControllers)
        return Usage();

    lns::ObjectServer server;
    server.Open();
    const auto net = server.Networks()->Item(network);
    net->Open();
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.size() != 2)
        return Usage();
    const auto device
        = net->Systems()->Item(1)->Subsystems()->Item(parts[0])->AppDevices()->Item(parts[1]);
    const qint32 handle = device->Handle();
    // The network's own file, as it was found: its name may differ from the one typed in case.
    lns::NetworkDb &db = device->Ref().ctx->Db();
    lns::AutomatonState now;
    if (state || timer || !inputs.isEmpty()) {
        // Read and stored in one transaction: a second command on the controller waits for this
        // one, and keeps what it set.
        db.Write([&] {
            if (!db.Value(QStringLiteral("SELECT 1 FROM devices WHERE id=?"), { handle }).isValid())
                throw lns::LnsError(
                    lns::Err::NotFound, QStringLiteral("The device \"%1\" was removed").arg(path));
            now = lns::ReadAutomatonState(db, handle, controller);
            if (state)
                now.State = quint8(*state);
            if (timer)
                now.Timer = quint8(*timer);
            for (int k = 0; k < inputs.size(); ++k)
                now.Inputs[k] = quint8(inputs[k].digitValue());
            lns::StoreAutomatonState(db, handle, controller, now);
        });
    } else {
        now = lns::ReadAutomatonState(db, handle, controller);
    }
    QString digits;
    for (quint8 v : now.Inputs)
        digits += QString::number(v);
    Out() << "Controller " << controller << " of \"" << path << "\": state " << int(now.State)
          << ", timer " << int(now.Timer) << ", inputs " << digits << '\n';
    return 0;
}

const QList<Command> kCommands = {
    { "create-network", "NAME --devices N [--demo-motors]", CreateNetwork },
    { "motors", "NETWORK PATH", Motors },
    { "set-motor", "NETWORK PATH ID MANUFACTURER LINE [ADDRESS [POSITION]]", SetMotor },
    { "remove-motor", "NETWORK PATH ID", RemoveMotor },
    { "set-smi", "NETWORK PATH (lines 1,2,3|none | no-answer|wrong-byte|stale on|off | refuse N)",
        SetSmi },
    { "list", "", List },
    { "open", "NETWORK (--device PATH ... | --object PATH ...)", Open },
    { "send", "NETWORK (--device PATH ... | --object PATH ...)", Send },
    { "automaton", "NETWORK --device PATH --controller N [--state S] [--timer T] [--inputs DIGITS]",
        Automaton },
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    try {
        lns::CheckSqliteLibrary();
    } catch (const lns::LnsError &e) {
        Err() << "lns-host: " << e.description() << '\n';
        return 1;
    }
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return Usage();
    for (const Command &c : kCommands) {
        if (args[0] != QLatin1String(c.name))
            continue;
        try {
            return c.run(args.mid(1));
        } catch (const lns::LnsError &e) {
            Out().flush();
            Err() << "lns-host: " << e.description() << '\n';
            return 1;
        } catch (const platform::RegistryWriteError &e) {
            Out().flush();
            Err() << "lns-host: " << e.what() << '\n';
            return 1;
        }
    }
    Err() << "lns-host: unknown command \"" << args[0] << "\"\n";
    return Usage();
}
