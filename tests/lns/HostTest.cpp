#include "LnsFixture.h"
#include "lns/AutomatonResponder.h"
#include "lns/SmiBus.h"
#include "platform/Registry.h"
#include "support/BadNetworks.h"
#include "support/TestEnv.h"
#include "support/TiedProcess.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Result
{
    int exitCode = -1;
    QString out, err;
    bool waitedOnAPipe = false; // it was killed as it waited to open a named pipe
};

// Runs the program at `path`; one that has not ended after `ms`, or waits to open a named pipe,
// is killed.
Result RunAt(const QString &path, const QStringList &args, int ms = 60000)
{
    const TiedRun run = RunTied(path, args, ms);
    return { run.exitCode, QString::fromLocal8Bit(run.out), QString::fromLocal8Bit(run.err),
        run.waitedOnAPipe };
}

Result RunProgram(const QString &program, const QStringList &args)
{
    return RunAt(QCoreApplication::applicationDirPath() + "/" + program, args);
}

// The type and permissions of what lies at `path`, a link not followed; 0 for nothing.
mode_t LinkMode(const QString &path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode : 0;
}

Result RunHost(const QStringList &args)
{
    return RunProgram("lns-host", args);
}

// Whether strace can trace a child here (it may be missing, or tracing forbidden).
bool StraceUsable()
{
    static const bool usable = [] {
        TiedProcess strace;
        strace.start("strace", { "-o", "/dev/null", "true" });
        return strace.waitForFinished(10000) && strace.exitStatus() == QProcess::NormalExit
            && strace.exitCode() == 0;
    }();
    return usable;
}

// A case that needs strace is skipped where it cannot trace; in CI (CI=true) it fails instead,
// naming what is missing, so that a CI barred from tracing is never green without it.
#define REQUIRE_STRACE()                                                                           \
    do {                                                                                           \
        if (!StraceUsable()) {                                                                     \
            if (qgetenv("CI") == "true")                                                           \
                FAIL() << "strace cannot trace a program here, and CI needs this case: install "   \
                          "strace and allow ptrace";                                               \
            GTEST_SKIP() << "strace cannot trace a program here";                                  \
        }                                                                                          \
    } while (false)

// Starts one of the built programs, under strace with `trace` unless that is empty, in
// `environment`. The leak check cannot run in a traced process. strace, following children,
// stops the program only at the traced calls (a seccomp filter passes the rest), unless it
// injects a signal: the kernel drops a signal strace gives at the filter's stop, so such a
// program stops at every call.
void StartTraced(QProcess &process, const QStringList &trace, const QString &program,
    const QStringList &args,
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment())
{
    const QString path = QCoreApplication::applicationDirPath() + "/" + program;
    if (trace.isEmpty()) {
        process.setProcessEnvironment(environment);
        process.start(path, args);
        return;
    }
    environment.insert("ASAN_OPTIONS",
        environment.value("ASAN_OPTIONS") + (environment.contains("ASAN_OPTIONS") ? ":" : "")
            + "detect_leaks=0");
    process.setProcessEnvironment(environment);
    const bool filtered = trace.contains("-f")
        && std::none_of(trace.begin(), trace.end(),
            [](const QString &option) { return option.contains(":signal="); });
    process.start("strace",
        (filtered ? QStringList { "--seccomp-bpf" } : QStringList()) + trace + QStringList { path }
            + args);
}

// What the strace log `path` holds so far.
QByteArray LogOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Waits until `done` holds or `process` has ended, at most a minute; whether `done` holds.
bool WaitUntil(const std::function<bool()> &done, QProcess &process)
{
    const QDeadlineTimer deadline(60000);
    while (!done() && process.state() != QProcess::NotRunning && !deadline.hasExpired())
        process.waitForFinished(5);
    return done();
}

// strace's log line of a call that waited for SQLite's write lock of a network (the first lock
// byte of its shared memory file) and did not get it.
constexpr char kWaitsForTheWriteLock[] = "l_start=120, l_len=1}) = -1 EAGAIN";

// A program strace stops (SIGSTOP) at its calls of one kind on one file, each time after the
// call, until the test lets it go on (SIGCONT): so the test decides, whatever the machine's
// speed, what another program does while this one stands at a given step. It ends with the test,
// however the test ends, held or not.
class HeldProgram
{
public:
    explicit HeldProgram(const QString &log)
        : m_log(log)
    {
    }
    HeldProgram(const HeldProgram &) = delete;
    HeldProgram &operator=(const HeldProgram &) = delete;

    // Stopped at the `when`th call `call` on `path`, or at each ("1+").
    void Start(const QString &program, const QStringList &args, const QString &call,
        const QString &path, const QString &when,
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        StartTraced(m_process,
            { "-f", "-o", m_log, "-P", path, "-e", "trace=" + call, "-e",
                QString("inject=%1:signal=SIGSTOP:when=%2").arg(call, when) },
            program, args, environment);
    }
    // Waits for its next stop; the log's line of the call it stopped after, or an empty one when
    // it ended instead.
    QByteArray NextStop()
    {
        QByteArray call;
        WaitUntil([&] { return (call = StopAfter(m_stops)).size() > 0; }, m_process);
        if (!call.isEmpty()) {
            ++m_stops;
            m_held = true;
        }
        return call;
    }
    // Lets it go on from the stop it is at; without one, there is nothing to let go.
    void Go()
    {
        if (!m_held) {
            ADD_FAILURE() << "Go() while no stop of " << m_log.toStdString() << " was seen";
            return;
        }
        m_held = false;
        ::kill(m_pid, SIGCONT);
    }
    TiedProcess &Process() { return m_process; }
    // What its strace log holds so far, for a failure's message.
    QByteArray Log() const { return LogOf(m_log); }

private:
    // The call before the stop after `stops` stops, and the process stopped; empty while none.
    QByteArray StopAfter(int stops)
    {
        int seen = 0;
        QByteArray call;
        for (const QByteArray &line : LogOf(m_log).split('\n')) {
            if (line.endsWith("--- stopped by SIGSTOP ---")) {
                if (seen++ == stops) {
                    m_pid = pid_t(line.left(line.indexOf(' ')).toLong());
                    return call;
                }
            } else if (!line.contains(" --- ") && !line.contains(" +++ ")) {
                call = line;
            }
        }
        return {};
    }

    QString m_log;
    TiedProcess m_process;
    int m_stops = 0;
    bool m_held = false;
    pid_t m_pid = 0;
};

class Host : public ::testing::Test
{
protected:
    void SetUp() override { RemoveNetworkFiles("HostNet"); }
    void TearDown() override { RemoveNetworkFiles("HostNet"); }
};

} // namespace

TEST_F(Host, CreatesANetworkOfVardekDevicesAndListsIt)
{
    // The build copies it beside the programs: without it the build is broken.
    ASSERT_TRUE(QFile::exists(VardekXif())) << VardekXif().toStdString() << " is missing";
    const Result created = RunHost({ "create-network", "HostNet", "--devices", "2" });
    ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();

    // The network as this process sees it: two devices of 20 LonMark objects in the device's order.
    {
        lns::ObjectServer server;
        server.Open();
        const auto network = server.Networks()->Item("HostNet");
        network->Open();
        const auto devices = network->Systems()->Item(1)->Subsystems()->Item(1)->AppDevices();
        ASSERT_EQ(devices->Count(), 2);
        for (int d = 1; d <= 2; ++d) {
            const auto device = devices->Item(d);
            EXPECT_EQ(device->Name(), QString("VARDEK %1").arg(d));
            const auto objects = device->Interface()->lonmarkObjects();
            ASSERT_EQ(objects->Count(), 20);
            for (int i = 0; i < 20; ++i)
                EXPECT_EQ(objects->Item(i + 1)->Index(), i);
            EXPECT_EQ(objects->Item(2)->Name(), "BlindsSwitch[0]");
            EXPECT_EQ(objects->Item(2)->LonMarkType(), 20010);
            EXPECT_EQ(objects->Item(8)->Name(), "BlindsController[0]");
            EXPECT_EQ(objects->Item(8)->LonMarkType(), 22003);
            EXPECT_EQ(objects->Item(14)->LonMarkType(), 20016);
            EXPECT_EQ(objects->Item(20)->Name(), "BlindsActrSMI[5]");
            EXPECT_EQ(objects->Item(20)->LonMarkType(), 20015);
            EXPECT_EQ(device->Interface()->NetworkVariables()->Item(39)->Name(), "nviService");
        }
        EXPECT_EQ(
            network->Systems()->Item(1)->TemplateLibrary()->deviceTemplates()->Item(1)->ProgramId(),
            "9FFFB20C0A1B0401");
    }

    const Result listed = RunHost({ "list" });
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    EXPECT_TRUE(listed.out.contains("Network \"HostNet\"\n"));
    EXPECT_TRUE(listed.out.contains("Device \"VARDEK 2\""));
    EXPECT_TRUE(listed.out.contains("      7 BlindsController[0] 22003\n"));
    EXPECT_EQ(listed.out.count("BlindsActrSMI[5] 20015"), 2);

    const Result again = RunHost({ "create-network", "HostNet", "--devices", "1" });
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains("exists already")) << again.err.toStdString();
}

// Networks that cannot be opened (not a database, a later version, another program's file, one
// another program keeps locked, a named pipe or folder where its journal, WAL or shared memory
// file belongs) are each named with their cause; the rest are listed, also one another process
// writes to meanwhile and one a killed writer left, and the status says that not all could be. A
// command on one that cannot be opened is refused at once with the cause (the locked one waits
// for its lock a while first).
TEST_F(Host, ListNamesEachNetworkThatCannotBeOpenedAndListsTheRest)
{
    ASSERT_EQ(RunHost({ "create-network", "HostNet", "--devices", "1" }).exitCode, 0);
    const NetworksBeside beside;

    const Result listed = RunHost({ "list" });
    EXPECT_EQ(listed.exitCode, 1) << listed.err.toStdString();
    QStringList opened = { "HostNet" };
    for (const BesideNetwork &network : beside.networks())
        if (network.cause.isEmpty())
            opened << network.name;
    for (const QString &name : opened) {
        const qsizetype at = listed.out.indexOf("Network \"" + name + "\"\n");
        ASSERT_GE(at, 0) << listed.out.toStdString();
        const qsizetype next = listed.out.indexOf("Network \"", at + 1);
        EXPECT_TRUE(listed.out.mid(at, next < 0 ? -1 : next - at).contains("Device \"VARDEK 1\""))
            << name.toStdString() << ": " << listed.out.toStdString();
    }
    for (const BesideNetwork &network : beside.networks()) {
        SCOPED_TRACE(network.name.toStdString());
        const QRegularExpression named("lns-host: network \"" + network.name + "\": [^\n]*"
            + QRegularExpression::escape(network.cause));
        EXPECT_EQ(listed.err.contains(named), !network.cause.isEmpty()) << listed.err.toStdString();
        if (network.cause.isEmpty() || network.cause == "locked")
            continue;
        const Result read = RunHost({ "motors", network.name, "Subsystem 1/VARDEK 1" });
        EXPECT_EQ(read.exitCode, 1);
        EXPECT_TRUE(read.err.contains(network.cause)) << read.err.toStdString();
    }
}

// Killed at some moment while it adds devices, the host leaves the network whole or not at all.
TEST_F(Host, AKilledCreationLeavesNoHalfNetwork)
{
    ASSERT_TRUE(QFile::exists(VardekXif())) << "devices/VARDEK.xif belongs to the build";
    const QDir db(lns::ObjectServer::DatabaseFolder());
    TiedProcess host;
    host.start(QCoreApplication::applicationDirPath() + "/lns-host",
        { "create-network", "HostNet", "--devices", "1000" });
    ASSERT_TRUE(host.waitForStarted(10000));
    // Some devices are in, many are not.
    const QDeadlineTimer deadline(60000);
    qint64 size = 0;
    while (size < 512 * 1024 && !deadline.hasExpired() && host.state() == QProcess::Running) {
        host.waitForFinished(20);
        size = 0;
        for (const QFileInfo &file : db.entryInfoList({ "HostNet*" }, QDir::Files))
            size += file.size();
    }
    ASSERT_EQ(host.state(), QProcess::Running) << "the creation ended before it could be killed";
    host.kill();
    host.waitForFinished();

    // Any listing clears away what the killed creator left.
    ASSERT_EQ(RunHost({ "list" }).exitCode, 0);
    EXPECT_EQ(db.entryList({ "HostNet*" }, QDir::Files), QStringList());
    const Result again = RunHost({ "create-network", "HostNet", "--devices", "1" });
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    // Nothing of the killed attempt is left beside the network.
    EXPECT_EQ(db.entryList({ "HostNet*" }, QDir::Files), QStringList { "HostNet.sqlite" });
}

// Killed once its network was complete but while it still held the name's claim, the host leaves
// the claim; any listing clears it away, and the network stays.
TEST_F(Host, AClaimLeftByAKilledCreatorIsCleared)
{
    ASSERT_EQ(RunHost({ "create-network", "HostNet", "--devices", "1" }).exitCode, 0);
    const QDir db(lns::ObjectServer::DatabaseFolder());
    const QString claim = db.filePath(".hostnet.claim");
    // The claim as its holder wrote it, of a process that is gone.
    QByteArray held;
    {
        QLockFile own(claim);
        ASSERT_TRUE(own.tryLock(0));
        QFile file(claim);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        held = file.readAll();
    }
    TiedProcess gone;
    gone.start(QCoreApplication::applicationDirPath() + "/lns-host", { "list" });
    ASSERT_TRUE(gone.waitForStarted(10000));
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished(60000));
    QFile left(claim);
    ASSERT_TRUE(left.open(QIODevice::WriteOnly | QIODevice::NewOnly));
    left.write(QByteArray::number(pid) + held.mid(held.indexOf('\n')));
    left.close();

    // The claim of a creator at work stays.
    QLockFile working(db.filePath(".hostnet2.claim"));
    ASSERT_TRUE(working.tryLock(0));

    const Result listed = RunHost({ "list" });
    EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    EXPECT_TRUE(listed.out.contains("HostNet")) << listed.out.toStdString();
    EXPECT_EQ(db.entryList({ ".hostnet*", "HostNet*" }, QDir::Files | QDir::Hidden),
        QStringList({ ".hostnet2.claim", "HostNet.sqlite" }));
    working.unlock();
    const Result again = RunHost({ "create-network", "HostNet", "--devices", "1" });
    EXPECT_NE(again.exitCode, 0);
    EXPECT_TRUE(again.err.contains("exists already")) << again.err.toStdString();
}

// Something else than a file where a name's claim belongs (left by another program) refuses that
// name at once, naming it; Qt's lock would wait on a named pipe for good, and take a folder for a
// holder that never lets go. Every other command passes it over at once, a link to a named pipe
// too, which a folder listing takes for a file: other names are created, listed and read.
TEST_F(Host, AClaimThatIsNoFileRefusesItsNameAtOnce)
{
    const QDir folder(lns::ObjectServer::DatabaseFolder());
    ASSERT_TRUE(folder.mkpath("."));
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString pipe = elsewhere.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString claim = folder.filePath(".hostnet.claim");
    const struct
    {
        const char *what;
        const char *kind; // as the refusal names it
        std::function<bool()> make;
        std::function<bool()> remove;
    } claims[] = {
        { "a named pipe", "a named pipe (FIFO)",
            [&] { return ::mkfifo(QFile::encodeName(claim), 0600) == 0; },
            [&] { return QFile::remove(claim); } },
        { "a folder", "a folder", [&] { return folder.mkdir(".hostnet.claim"); },
            [&] { return QDir(folder).rmdir(".hostnet.claim"); } },
        { "a link to a named pipe", "a symbolic link", [&] { return QFile::link(pipe, claim); },
            [&] { return QFile::remove(claim); } },
        { "a link to a folder", "a symbolic link",
            [&] { return QFile::link(elsewhere.path(), claim); },
            [&] { return QFile::remove(claim); } },
    };
    const QString host = QCoreApplication::applicationDirPath() + "/lns-host";
    for (const auto &c : claims) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.make());
        const Result create = RunAt(host, { "create-network", "HostNet", "--devices", "1" });
        EXPECT_FALSE(create.waitedOnAPipe) << "the creation waits on the claim";
        EXPECT_EQ(create.exitCode, 1);
        EXPECT_TRUE(
            create.err.contains(QString("Cannot claim the network name \"HostNet\": its lock "
                                        "file %1 is %2, not a regular file")
                                    .arg(claim, c.kind)))
            << create.err.toStdString();
        EXPECT_FALSE(folder.exists("HostNet.sqlite"));
        for (const QStringList &other :
            { QStringList { "create-network", "HostOther", "--devices", "1" },
                QStringList { "list" } }) {
            SCOPED_TRACE(other.first().toStdString());
            const Result r = RunAt(host, other);
            EXPECT_FALSE(r.waitedOnAPipe) << "it waits on the claim";
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        }
        RemoveNetworkFiles("HostOther");
        ASSERT_TRUE(c.remove());
    }
}

// Killed as it writes its process id into the name's claim (as a power cut before those bytes
// reach the disk), a creator leaves a claim that names nobody. The next creation of that name, or
// of one that folds to it, clears it and goes on; a listing clears it too, once it is not new.
// The claim of a creator slowed as it writes its process id stays, also once it looks old: a
// listing leaves it, and a creator of the folded name waits for it and finds the name taken.
// Each story has a LonWorks folder of its own, so that their programs run side by side.
TEST_F(Host, AClaimThatNamesNobodyIsClearedButOneBeingWrittenStays)
{
    REQUIRE_STRACE();
    struct Folder
    {
        QTemporaryDir dir;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        QDir db;
        QString claim;
    };
    const auto newFolder = [] {
        auto folder = std::make_unique<Folder>();
        folder->environment.insert("LONWORKS_REGISTRY", folder->dir.filePath("registry.ini"));
        folder->environment.insert("LONWORKS_PATH", folder->dir.filePath("lonworks"));
        folder->db = QDir(folder->dir.filePath("lonworks/Db"));
        if (folder->dir.isValid() && folder->db.mkpath("."))
            folder->db = QDir(folder->db.canonicalPath());
        folder->claim = folder->db.filePath(".hostnet.claim");
        return folder;
    };
    const auto setTime = [](const QString &claim, const QDateTime &time) {
        QFile file(claim);
        return file.open(QIODevice::ReadWrite)
            && file.setFileTime(time, QFileDevice::FileModificationTime);
    };
    const auto makeOld = [&](const QString &claim) {
        return setTime(claim, QDateTime::currentDateTime().addSecs(-60));
    };
    const auto startHost = [](TiedProcess &host, const Folder &folder, const QStringList &args) {
        StartTraced(host, {}, "lns-host", args, folder.environment);
    };
    QTemporaryDir logs;
    ASSERT_TRUE(logs.isValid());

    // Killed creators: each is held as it enters its first write to the claim (strace's delay,
    // longer than any run), and killed there.
    const QString names[] = { "HostNet", "hostnet", QString() }; // null: a listing follows
    constexpr int kKilled = int(std::size(names));
    std::unique_ptr<Folder> killedIn[kKilled];
    TiedProcess killed[kKilled];
    const auto killedLog = [&](int k) { return logs.filePath(QString("killed%1").arg(k)); };
    for (int k = 0; k < kKilled; ++k) {
        killedIn[k] = newFolder();
        ASSERT_TRUE(killedIn[k]->dir.isValid());
        StartTraced(killed[k],
            { "-f", "-o", killedLog(k), "-P", killedIn[k]->claim, "-e", "trace=write", "-e",
                "inject=write:delay_enter=1000000s:when=1" },
            "lns-host", { "create-network", "HostNet", "--devices", "1" },
            killedIn[k]->environment);
    }

    // An empty claim made a moment ago, with nobody holding its lock, is one being written: a
    // listing and a creation of another name leave it. Each is held at every look it takes at the
    // claim (once it has the claim's lock, before it reads its time), and the claim's time is
    // made the present before it goes on: so every look finds it new, whatever the machine's
    // speed.
    const struct
    {
        const char *what;
        QStringList args;
        int looks; // at least
    } commands[] = {
        { "list", { "list" }, 1 },
        // Before its work and again as it takes its name.
        { "create-network", { "create-network", "HostOther", "--devices", "1" }, 2 },
    };
    constexpr int kLooking = int(std::size(commands));
    std::unique_ptr<Folder> madeIn[kLooking];
    std::unique_ptr<HeldProgram> looking[kLooking];
    for (int c = 0; c < kLooking; ++c) {
        madeIn[c] = newFolder();
        ASSERT_TRUE(madeIn[c]->dir.isValid());
        QFile made(madeIn[c]->claim);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly | QIODevice::NewOnly));
        looking[c] = std::make_unique<HeldProgram>(logs.filePath(commands[c].what));
        looking[c]->Start(
            "lns-host", commands[c].args, "flock", madeIn[c]->claim, "1+", madeIn[c]->environment);
    }

    // A creator held as it writes its process id (its claim made and locked, nothing written).
    const std::unique_ptr<Folder> slowedIn = newFolder();
    ASSERT_TRUE(slowedIn->dir.isValid());
    HeldProgram slowed(logs.filePath("slowed"));
    slowed.Start("lns-host", { "create-network", "HostNet", "--devices", "1" }, "flock",
        slowedIn->claim, "1", slowedIn->environment);

    TiedProcess after[kKilled];
    for (int k = 0; k < kKilled; ++k) {
        SCOPED_TRACE(names[k].isNull() ? "list" : names[k].toStdString());
        QByteArray write;
        ASSERT_TRUE(WaitUntil(
            [&] {
                for (const QByteArray &line : LogOf(killedLog(k)).split('\n'))
                    if (line.contains(" write("))
                        return !(write = line).isEmpty();
                return false;
            },
            killed[k]))
            << "the creator was never seen writing its claim: "
            << killed[k].readAllStandardError().toStdString();
        const pid_t writer = pid_t(write.left(write.indexOf(' ')).toLong());
        ASSERT_GT(writer, 0) << write.toStdString();
        ::kill(writer, SIGKILL);
        // strace keeps the news of that end until the delay is over: it goes too.
        killed[k].kill();
        ASSERT_TRUE(Ends(killed[k]));
        ASSERT_TRUE(QFileInfo::exists(killedIn[k]->claim));
        ASSERT_EQ(QFileInfo(killedIn[k]->claim).size(), 0);
        if (names[k].isNull()) {
            ASSERT_TRUE(makeOld(killedIn[k]->claim));
        }
        startHost(after[k], *killedIn[k],
            names[k].isNull() ? QStringList { "list" }
                              : QStringList { "create-network", names[k], "--devices", "1" });
    }
    for (int k = 0; k < kKilled; ++k) {
        SCOPED_TRACE(names[k].isNull() ? "list" : names[k].toStdString());
        ASSERT_TRUE(Ends(after[k]));
        EXPECT_EQ(after[k].exitCode(), 0) << after[k].readAllStandardError().toStdString();
        if (names[k].isNull()) {
            EXPECT_FALSE(QFileInfo::exists(killedIn[k]->claim));
        } else {
            EXPECT_TRUE(QFileInfo::exists(killedIn[k]->db.filePath(names[k] + ".sqlite")));
        }
    }

    for (int c = 0; c < kLooking; ++c) {
        SCOPED_TRACE(commands[c].what);
        HeldProgram &held = *looking[c];
        int looks = 0;
        for (; !held.NextStop().isEmpty(); ++looks) {
            ASSERT_TRUE(setTime(madeIn[c]->claim, QDateTime::currentDateTime()));
            held.Go();
        }
        ASSERT_TRUE(Ends(held.Process()));
        EXPECT_GE(looks, commands[c].looks) << held.Log().toStdString();
        EXPECT_EQ(held.Process().exitCode(), 0)
            << held.Process().readAllStandardError().toStdString();
        EXPECT_TRUE(QFileInfo::exists(madeIn[c]->claim)) << "a claim made a moment ago was cleared";
    }

    // While the claim of the slowed creator looks old, a listing leaves it, and a creator of the
    // folded name waits for it as it takes the name (seen failing to lock it after its work); let
    // go then, the first makes its network and the second finds the name taken.
    ASSERT_FALSE(slowed.NextStop().isEmpty()) << slowed.Log().toStdString();
    ASSERT_TRUE(QFileInfo::exists(slowedIn->claim));
    ASSERT_EQ(QFileInfo(slowedIn->claim).size(), 0);
    ASSERT_TRUE(makeOld(slowedIn->claim));
    TiedProcess listed;
    startHost(listed, *slowedIn, { "list" });
    const QString foldedLog = logs.filePath("folded");
    TiedProcess folded;
    StartTraced(folded, { "-f", "-y", "-o", foldedLog, "-e", "trace=openat,flock" }, "lns-host",
        { "create-network", "hostnet", "--devices", "1" }, slowedIn->environment);
    ASSERT_TRUE(Ends(listed));
    EXPECT_EQ(listed.exitCode(), 0) << listed.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo::exists(slowedIn->claim)) << "a claim being written was cleared";
    const auto waitsAsItTakesTheName = [&] {
        const QByteArray calls = LogOf(foldedLog);
        const qsizetype worked = calls.indexOf(".sqlite.part-");
        return worked >= 0
            && QRegularExpression(R"(flock\(\d+<[^>]*/\.hostnet\.claim>, [^)]*\) = -1 EAGAIN)")
                   .match(QString::fromLatin1(calls.sliced(worked)))
                   .hasMatch();
    };
    ASSERT_TRUE(WaitUntil(waitsAsItTakesTheName, folded))
        << "the creator of the folded name was never seen waiting for the claim: "
        << folded.readAllStandardError().toStdString();
    slowed.Go();
    ASSERT_TRUE(Ends(slowed.Process()));
    EXPECT_EQ(slowed.Process().exitCode(), 0)
        << slowed.Process().readAllStandardError().toStdString();
    ASSERT_TRUE(Ends(folded));
    const QString err = QString::fromLocal8Bit(folded.readAllStandardError());
    EXPECT_EQ(folded.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("exists already")) << err.toStdString();
    EXPECT_EQ(slowedIn->db.entryList({ ".hostnet*", "hostnet*" }, QDir::Files | QDir::Hidden),
        QStringList { "HostNet.sqlite" });
}

// Two hosts at once creating names that differ only in letter case: one of them gets the name.
TEST_F(Host, OfTwoCreatorsOfOneNameInTwoCasesOneWins)
{
    const QStringList names = { "HostNet", "hostnet" };
    TiedProcess hosts[2];
    for (int i = 0; i < 2; ++i)
        hosts[i].start(QCoreApplication::applicationDirPath() + "/lns-host",
            { "create-network", names[i], "--devices", "20" });
    QStringList failures;
    int made = 0;
    for (QProcess &host : hosts) {
        ASSERT_TRUE(host.waitForFinished(60000));
        if (host.exitCode() == 0)
            ++made;
        else
            failures << QString::fromLocal8Bit(host.readAllStandardError());
    }
    EXPECT_EQ(made, 1) << failures.join(' ').toStdString();
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains("exists already")) << failures[0].toStdString();
    // Name filters ignore case: the winner's database and nothing else.
    const QStringList left
        = QDir(lns::ObjectServer::DatabaseFolder()).entryList({ "hostnet*" }, QDir::Files);
    EXPECT_TRUE(
        left == QStringList { "HostNet.sqlite" } || left == QStringList { "hostnet.sqlite" })
        << left.join(' ').toStdString();
    RemoveNetworkFiles("hostnet");
}

TEST_F(Host, BadArgumentsGiveUsageAndChangeNothing)
{
    const QStringList before = QDir(lns::ObjectServer::DatabaseFolder()).entryList(QDir::Files);
    const QList<QStringList> usageCases = {
        {},
        { "frobnicate" },
        { "create-network" },
        { "create-network", "HostNet" },
        { "create-network", "HostNet", "--devices" },
        { "create-network", "HostNet", "--devices", "-1" },
        { "create-network", "HostNet", "--devices", "two" },
        { "create-network", "HostNet", "Other", "--devices", "1" },
        { "create-network", "HostNet", "--devices", "1", "--colour", "red" },
        { "list", "extra" },
    };
    for (const QStringList &args : usageCases) {
        const Result r = RunHost(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("usage: lns-host")) << args.join(' ').toStdString();
    }
    const Result unsafe = RunHost({ "create-network", "../escape", "--devices", "1" });
    EXPECT_EQ(unsafe.exitCode, 1);
    EXPECT_TRUE(unsafe.err.contains("cannot be a network name")) << unsafe.err.toStdString();
    EXPECT_EQ(QDir(lns::ObjectServer::DatabaseFolder()).entryList(QDir::Files), before);
    EXPECT_FALSE(
        QFile::exists(QDir(lns::ObjectServer::DatabaseFolder()).filePath("../escape.sqlite")));
}

// A program whose SQLite driver cannot serve the network databases (here: Qt finds no driver)
// makes no network, and leaves no file behind for one.
TEST_F(Host, ANetworkThatCannotBeMadeLeavesNoFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = dir.filePath("lns-write-nv");
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/lns-write-nv", program));
    QFile conf(dir.filePath("qt.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write("[Paths]\nPlugins=" + dir.filePath("no-plugins").toUtf8() + "\n");
    conf.close();
    TiedProcess creator;
    creator.start(program, { "--create", "HostNet" });
    ASSERT_TRUE(creator.waitForFinished(60000));
    EXPECT_EQ(creator.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(creator.readAllStandardError());
    EXPECT_TRUE(err.contains("QSQLITE")) << err.toStdString();
    EXPECT_EQ(QDir(lns::ObjectServer::DatabaseFolder()).entryList({ "HostNet*" }, QDir::Files),
        QStringList());
}

TEST_F(Host, AServiceRequestFromAnotherProcessReachesTheDevicesResponder)
{
    ASSERT_TRUE(QFile::exists(VardekXif())) << "devices/VARDEK.xif belongs to the build";
    ASSERT_EQ(RunHost({ "create-network", "HostNet", "--devices", "1" }).exitCode, 0);
    const Result written
        = RunProgram("lns-write-nv", { "HostNet", "Subsystem 1/VARDEK 1", "nviService", "7F0A0B" });
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
    const Result refused
        = RunProgram("lns-write-nv", { "HostNet", "Subsystem 1/VARDEK 1", "nviService", "0A0B" });
    EXPECT_EQ(refused.exitCode, 1);

    lns::ObjectServer server;
    server.Open();
    const auto network = server.Networks()->Item("HostNet");
    network->Open();
    const auto device = network->Systems()->Item(1)->Subsystems()->Item(1)->AppDevices()->Item(1);
    lns::NetworkDb db(QDir(lns::ObjectServer::DatabaseFolder()).filePath("HostNet.sqlite"), false);
    EXPECT_EQ(lns::ReceivedServiceRequests(db, device->Handle()),
        QStringList { "automaton 7F0A0B" + QString("00").repeated(17) });
}

// A write that returned is in the network's files even when its process ends right after it,
// before it could close the network.
TEST_F(Host, AWriteIsKeptWhenItsProcessEndsRightAfterIt)
{
    ASSERT_EQ(RunHost({ "create-network", "HostNet", "--devices", "1" }).exitCode, 0);
    for (const char *request : { "7F0A0B", "7F0C0D" }) {
        const Result written = RunProgram("lns-write-nv",
            { "HostNet", "Subsystem 1/VARDEK 1", "nviService", request, "--end-at-once" });
        ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
    }
    lns::NetworkDb db(QDir(lns::ObjectServer::DatabaseFolder()).filePath("HostNet.sqlite"), false);
    const QString padding = QString("00").repeated(17);
    const int device = db.Value("SELECT id FROM devices WHERE name='VARDEK 1'").toInt();
    EXPECT_EQ(lns::ReceivedServiceRequests(db, device),
        QStringList({ "automaton 7F0A0B" + padding, "automaton 7F0C0D" + padding }));
    EXPECT_EQ(db.Value("PRAGMA integrity_check").toString(), "ok");
}

// Programs that open, write and close one network at the same time, over and over, may wait for
// each other but never fail each other: each write is done, and kept. The last to close removes
// the WAL and shared memory file; here it pauses just before, holding the file's lock, so that
// the others meet the companions going and coming as they open, every time.
TEST_F(Host, ProcessesSharingANetworkNeverFailEachOther)
{
    constexpr int kWriters = 4, kWrites = 25;
    ASSERT_EQ(
        RunHost({ "create-network", "HostNet", "--devices", QString::number(kWriters) }).exitCode,
        0);
    const QString path = QDir(lns::ObjectServer::DatabaseFolder()).filePath("HostNet.sqlite");
    const auto request
        = [](int writer, int n) { return QString::asprintf("7F%02X%02X", writer, n); };
    const QStringList pause = StraceUsable() ? QStringList { "-f", "-o", "/dev/null", "-P",
        path + "-shm", "-e", "trace=unlink", "-e", "inject=unlink:delay_enter=50000" }
                                             : QStringList();
    TiedProcess writers[kWriters];
    for (int w = 0; w < kWriters; ++w) {
        QStringList args = { "HostNet", QString("Subsystem 1/VARDEK %1").arg(w + 1), "nviService" };
        for (int n = 0; n < kWrites; ++n)
            args << request(w, n);
        StartTraced(writers[w], pause, "lns-write-nv", args);
    }
    for (QProcess &writer : writers) {
        ASSERT_TRUE(writer.waitForFinished(60000));
        EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    }
    lns::NetworkDb db(path, false);
    for (int w = 0; w < kWriters; ++w) {
        QStringList written;
        for (int n = 0; n < kWrites; ++n)
            written << "automaton " + request(w, n) + QString("00").repeated(17);
        const int device
            = db.Value("SELECT id FROM devices WHERE name=?", { QString("VARDEK %1").arg(w + 1) })
                  .toInt();
        EXPECT_EQ(lns::ReceivedServiceRequests(db, device), written) << "VARDEK " << w + 1;
    }
}

// Each writing command, killed at each of its writes and syncs in turn (the calls SQLite makes
// on the file, its WAL and shared memory file, and their removal), as SQLite's own crash tests
// do: the next command opens the network at once, and finds what the command reported done. The
// calls are counted once per command. The plug-in's page Write is killed only past its set-up
// (opening the network, the device and the page), at the calls of the Write and of the closing.
TEST_F(Host, AWriterKilledAtAnyWriteOrSyncLeavesANetworkTheNextCommandOpens)
{
    REQUIRE_STRACE();
    // The plug-in runs in a temporary folder that it leaves when killed; this one takes them.
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const ScopedEnv temporaryFolder("TMPDIR", temporary.path());
    const QDir folder(lns::ObjectServer::DatabaseFolder());
    const QString devices = QCoreApplication::applicationDirPath() + "/devices/";
    constexpr int kSlots = 4; // commands killed at once, each on a network of its own
    const auto killed = [](int slot) { return QString("Killed%1").arg(slot); };
    const auto made = [](int slot) { return QString("Made%1").arg(slot); };
    const auto removeFrom = [](const QDir &in, const QString &name) {
        for (const QString &file : in.entryList({ name + ".sqlite*" }, QDir::Files))
            QFile::remove(in.filePath(file));
    };
    const auto remove = [&](const QString &name) { removeFrom(folder, name); };
    QTemporaryDir pristine;
    ASSERT_TRUE(pristine.isValid());
    // The plug-in's start opens every network of its folder: it runs on one holding only its own,
    // which the others' kills leave alone.
    const auto ownLonWorks
        = [&](int slot) { return pristine.filePath(QString("own%1").arg(slot)); };
    const auto own = [&](int slot) { return QDir(ownLonWorks(slot) + "/Db"); };
    for (int slot = 0; slot < kSlots; ++slot)
        ASSERT_TRUE(own(slot).mkpath("."));
    for (int slot = 0; slot < kSlots; ++slot) {
        const Result created
            = RunHost({ "create-network", killed(slot), "--devices", "2", "--demo-motors" });
        ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
        ASSERT_TRUE(QFile::copy(folder.filePath(killed(slot) + ".sqlite"),
            pristine.filePath(killed(slot) + ".sqlite")));
    }
    const auto value = [](lns::NetworkDb &db, const QString &sql) { return db.Value(sql).toInt(); };
    const struct
    {
        const char *what;
        const char *program;
        std::function<QStringList(int slot)> args;
        const char *ready; // what the command prints once set up; null: it is killed anywhere
        bool alone; // its network is in a LonWorks folder of its own
        const char *done; // what the command prints once its write is done
        std::function<bool(lns::NetworkDb &)> written;
        std::function<bool(lns::NetworkDb &)> whole; // the value written is old or new, not a mix
    } writers[] = {
        { "set-motor", "lns-host",
            [&](int slot) {
                return QStringList { "set-motor", killed(slot), "Subsystem 1/VARDEK 2", "20000001",
                    "1", "1" };
            },
            nullptr, false, "Motor 20000001 1 1",
            [&](lns::NetworkDb &db) {
                return value(db, "SELECT count(*) FROM smi_motors WHERE motor_id=536870913") == 1;
            },
            nullptr },
        { "automaton --state", "lns-host",
            [&](int slot) {
                return QStringList { "automaton", killed(slot), "--device", "Subsystem 1/VARDEK 1",
                    "--controller", "0", "--state", "5" };
            },
            nullptr, false, "state 5",
            [&](lns::NetworkDb &db) {
                return value(db, "SELECT state FROM automaton_state WHERE controller=0") == 5;
            },
            nullptr },
        { "load-description", "load-description",
            [&](int slot) {
                return QStringList { killed(slot), "Subsystem 1/VARDEK 1/BlindsController[0]",
                    devices + "SunBlind.INI" };
            },
            nullptr, false, "Loaded",
            [&](lns::NetworkDb &db) {
                return value(db,
                           "SELECT count(*) FROM extensions WHERE owner='object:1:7' AND "
                           "value1 LIKE '%Sun blind%'")
                    == 1;
            },
            nullptr },
        { "create-network", "lns-host",
            [&](int slot) {
                return QStringList { "create-network", made(slot), "--devices", "1" };
            },
            nullptr, false, "Created network", nullptr, nullptr },
        // The heartbeat interval of VARDEK 1, 41 s (29 hex), in the device and in the database.
        { "page Write", "page-write",
            [&](int slot) {
                return QStringList { ownLonWorks(slot), killed(slot), "41" };
            },
            "ready", true, "Data sent successfully",
            [&](lns::NetworkDb &db) {
                return value(db,
                           "SELECT count(*) FROM cps WHERE name='SendHeartbeat' AND "
                           "value=x'29' AND db_value=x'29'")
                    == 1;
            },
            [&](lns::NetworkDb &db) {
                return value(db,
                           "SELECT count(*) FROM cps WHERE name='SendHeartbeat' AND "
                           "(value<>db_value OR value NOT IN (x'FF', x'29'))")
                    == 0;
            } },
    };
    const QStringList calls = { "pwrite64", "fdatasync", "fsync", "ftruncate", "unlink" };
    const auto reset = [&](int slot) {
        remove(killed(slot));
        remove(made(slot));
        removeFrom(own(slot), killed(slot));
        for (const QDir &in : { folder, own(slot) })
            ASSERT_TRUE(QFile::copy(pristine.filePath(killed(slot) + ".sqlite"),
                in.filePath(killed(slot) + ".sqlite")));
    };
    struct Kill
    {
        int writer;
        QString call;
        int at;
    };
    QList<Kill> kills;
    for (int w = 0; w < int(std::size(writers)); ++w) {
        reset(0);
        TiedProcess counted;
        const QString log = pristine.filePath("calls");
        // A command that says when it is set up is traced saying it: the calls before are its
        // set-up's.
        const QString traced = calls.join(',') + (writers[w].ready ? ",write" : "");
        StartTraced(counted, { "-f", "-o", log, "-e", "trace=" + traced }, writers[w].program,
            writers[w].args(0));
        ASSERT_TRUE(counted.waitForFinished(60000));
        ASSERT_EQ(counted.exitCode(), 0) << writers[w].what;
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray all = file.readAll();
        const qsizetype setUp
            = writers[w].ready ? all.indexOf(QByteArray("write(1, \"") + writers[w].ready) : 0;
        ASSERT_GE(setUp, 0) << writers[w].what;
        for (const QString &call : calls) {
            const QByteArray named = (call + "(").toLatin1();
            const int before = int(all.first(setUp).count(named));
            const int count = int(all.sliced(setUp).count(named));
            // Up to 16 calls of a kind each one; of more (a creation makes hundreds of writes,
            // all to its own part file) the first and last six and about five spread between.
            for (int at = 1; at <= count; ++at)
                if (count <= 16 || at <= 6 || at > count - 6 || (at - 6) % ((count - 12) / 5) == 0)
                    kills.append({ w, call, before + at });
        }
    }
    // Each slot starts its next kill as soon as the one before is checked.
    TiedProcess runs[kSlots];
    qsizetype running[kSlots];
    qsizetype next = 0;
    const auto start = [&](int slot) {
        running[slot] = next < kills.size() ? next++ : -1;
        if (running[slot] < 0)
            return;
        const Kill &kill = kills[running[slot]];
        reset(slot);
        StartTraced(runs[slot],
            { "-f", "-o", "/dev/null", "-e", "trace=" + kill.call, "-e",
                QString("inject=%1:signal=SIGKILL:when=%2").arg(kill.call).arg(kill.at) },
            writers[kill.writer].program, writers[kill.writer].args(slot));
    };
    int ended = 0; // kills that ended their command
    const auto check = [&](int slot) {
        const Kill &kill = kills[running[slot]];
        const auto &writer = writers[kill.writer];
        SCOPED_TRACE(
            QString("%1 killed at %2 #%3").arg(writer.what, kill.call).arg(kill.at).toStdString());
        const QByteArray out = runs[slot].readAllStandardOutput();
        const bool done = out.contains(writer.done);
        ended += runs[slot].exitStatus() == QProcess::CrashExit;
        EXPECT_TRUE(!writer.ready || out.contains(writer.ready)) << "killed in its set-up";
        // The next command: one on the network opens it; one after a creation lists the
        // networks, clearing what a killed creator left, and opens the new one if it is listed.
        QElapsedTimer timer;
        timer.start();
        bool listed = true;
        if (!writer.written) {
            lns::ObjectServer server;
            server.Open();
            const auto networks = server.Networks()->Items();
            listed = std::any_of(networks.begin(), networks.end(),
                [&](const auto &network) { return network->Name() == made(slot); });
        }
        if (listed) {
            try {
                lns::NetworkDb db(
                    (writer.alone ? own(slot) : folder)
                        .filePath((writer.written ? killed(slot) : made(slot)) + ".sqlite"),
                    false);
                EXPECT_TRUE(!done || !writer.written || writer.written(db));
                EXPECT_TRUE(!writer.whole || writer.whole(db));
                EXPECT_EQ(db.Value("PRAGMA integrity_check").toString(), "ok");
                EXPECT_EQ(value(db, "SELECT count(*) FROM devices"), writer.written ? 2 : 1);
            } catch (const lns::LnsError &e) {
                ADD_FAILURE() << e.description().toStdString();
            }
        }
        EXPECT_TRUE(listed || !done) << "reported made, but not listed";
        EXPECT_LT(timer.elapsed(), 20000) << "the next command waited";
        if (!listed) {
            EXPECT_EQ(folder.entryList({ made(slot) + "*" }, QDir::Files), QStringList());
        }
    };
    for (int slot = 0; slot < kSlots; ++slot)
        start(slot);
    for (bool any = true; any;) {
        any = false;
        for (int slot = 0; slot < kSlots; ++slot) {
            if (running[slot] < 0)
                continue;
            any = true;
            if (runs[slot].state() != QProcess::NotRunning && !runs[slot].waitForFinished(5))
                continue;
            check(slot);
            start(slot);
        }
    }
    // Each command makes the calls counted, so nearly every kill lands.
    EXPECT_GT(ended, kills.size() * 9 / 10) << ended << " of " << kills.size();
    for (int slot = 0; slot < kSlots; ++slot) {
        remove(killed(slot));
        remove(made(slot));
    }
}

// Two commands changing one device at once, the first held between its read of the device and its
// store (at its first write to the network's WAL) until the second has read the device too and
// waits to store, which is held there until the first has ended: each reports its change done,
// and the device keeps both. Each pair runs on a network of its own.
TEST_F(Host, TwoCommandsChangingOneDeviceAtOnceBothKeepTheirChange)
{
    REQUIRE_STRACE();
    const QString device = "Subsystem 1/VARDEK 1";
    const auto automaton = [&](const QStringList &values) {
        return QStringList { "automaton", "--device", device, "--controller", "2" } + values;
    };
    const auto motor = [](const lns::SmiBus &bus, quint32 id) {
        return std::any_of(bus.motors.begin(), bus.motors.end(),
            [&](const lns::SmiMotor &m) { return m.id == id; });
    };
    // Commands without their network, which goes after the command word.
    const struct
    {
        const char *what;
        QStringList before, first, second;
        const char *firstDone, *secondDone; // null: it prints nothing, its change is checked
        std::function<bool(const lns::SmiBus &, const lns::AutomatonState &)> both;
    } cases[] = {
        { "set-motor, set-motor", {}, { "set-motor", device, "20000001", "1", "1" },
            { "set-motor", device, "20000002", "2", "2" }, "Motor 20000001 1 1 - 0",
            "Motor 20000002 2 2 - 0",
            [&](const lns::SmiBus &bus, const lns::AutomatonState &) {
                return motor(bus, 0x20000001) && motor(bus, 0x20000002);
            } },
        { "remove-motor, set-motor", { "set-motor", device, "0000ABCD", "3", "3", "5" },
            { "remove-motor", device, "0000ABCD" }, { "set-motor", device, "20000002", "2", "2" },
            nullptr, "Motor 20000002",
            [&](const lns::SmiBus &bus, const lns::AutomatonState &) {
                return !motor(bus, 0xABCD) && motor(bus, 0x20000002);
            } },
        { "set-smi lines, set-motor", {}, { "set-smi", device, "lines", "1,3" },
            { "set-motor", device, "20000002", "2", "2" }, nullptr, "Motor 20000002",
            [&](const lns::SmiBus &bus, const lns::AutomatonState &) {
                return bus.lines == 5 && motor(bus, 0x20000002);
            } },
        { "set-motor, set-smi refuse", {}, { "set-motor", device, "20000001", "1", "1" },
            { "set-smi", device, "refuse", "2" }, "Motor 20000001", nullptr,
            [&](const lns::SmiBus &bus, const lns::AutomatonState &) {
                return motor(bus, 0x20000001) && bus.refuse == 2;
            } },
        { "automaton --state, --timer", {}, automaton({ "--state", "7" }),
            automaton({ "--timer", "40" }), "Controller 2", "Controller 2",
            [](const lns::SmiBus &, const lns::AutomatonState &state) {
                return state.State == 7 && state.Timer == 40;
            } },
        { "automaton --inputs, --state", {}, automaton({ "--inputs", "123000000000000000000321" }),
            automaton({ "--state", "9" }), "inputs 123000000000000000000321", "state 9",
            [](const lns::SmiBus &, const lns::AutomatonState &state) {
                return state.State == 9 && state.Inputs[0] == 1 && state.Inputs[23] == 1;
            } },
    };
    constexpr int kCases = int(std::size(cases));
    const QDir folder(lns::ObjectServer::DatabaseFolder());
    const auto network = [](int c) { return QString("HostNet%1").arg(c); };
    const auto withNetwork = [&](int c, QStringList args) {
        return args.mid(0, 1) + QStringList { network(c) } + args.mid(1);
    };
    QTemporaryDir logs;
    ASSERT_TRUE(logs.isValid());
    const auto log = [&](int c) { return logs.filePath(QString("first%1").arg(c)); };
    // Held open here, the WAL stays and closing a command checkpoints nothing: the first write
    // to the WAL is the command's store.
    std::vector<std::unique_ptr<lns::NetworkDb>> held;
    // The networks are made side by side.
    TiedProcess made[kCases];
    for (int c = 0; c < kCases; ++c) {
        RemoveNetworkFiles(network(c));
        StartTraced(made[c], {}, "lns-host", { "create-network", network(c), "--devices", "1" });
    }
    for (int c = 0; c < kCases; ++c) {
        ASSERT_TRUE(Ends(made[c]));
        ASSERT_EQ(made[c].exitCode(), 0) << made[c].readAllStandardError().toStdString();
        if (!cases[c].before.isEmpty()) {
            ASSERT_EQ(RunHost(withNetwork(c, cases[c].before)).exitCode, 0);
        }
        held.push_back(
            std::make_unique<lns::NetworkDb>(folder.filePath(network(c) + ".sqlite"), false));
    }
    const auto companion = [&](int c, const char *suffix) {
        return QFileInfo(folder.canonicalPath()).filePath() + "/" + network(c) + ".sqlite" + suffix;
    };
    // The first stops at its first write to the WAL, holding the write lock; the second stops at
    // each of its calls on the shared memory file. Once the second has read the device and failed
    // to take the write lock, it stays held there while the first goes on to its end; then the
    // second goes on. So its busy time never runs while the first holds the lock, however slow
    // the machine, and one pair at a time goes on while the others stand still.
    std::vector<std::unique_ptr<HeldProgram>> first, second;
    for (int c = 0; c < kCases; ++c) {
        first.push_back(std::make_unique<HeldProgram>(log(c)));
        first[c]->Start(
            "lns-host", withNetwork(c, cases[c].first), "pwrite64", companion(c, "-wal"), "1");
    }
    for (int c = 0; c < kCases; ++c) {
        SCOPED_TRACE(cases[c].what);
        ASSERT_FALSE(first[c]->NextStop().isEmpty())
            << "the first command was never held at its first write to the WAL: "
            << first[c]->Process().readAllStandardError().toStdString();
        second.push_back(std::make_unique<HeldProgram>(log(c) + "-second"));
        second[c]->Start(
            "lns-host", withNetwork(c, cases[c].second), "fcntl", companion(c, "-shm"), "1+");
    }
    for (int c = 0; c < kCases; ++c) {
        SCOPED_TRACE(cases[c].what);
        QByteArray call;
        while (!(call = second[c]->NextStop()).isEmpty() && !call.contains(kWaitsForTheWriteLock))
            second[c]->Go();
        ASSERT_FALSE(call.isEmpty())
            << "the second command was never seen waiting for the write lock; it ended: "
            << second[c]->Process().readAllStandardError().toStdString() << "\nits calls:\n"
            << second[c]->Log().right(2000).toStdString();
        first[c]->Go();
        TiedProcess &one = first[c]->Process(), &two = second[c]->Process();
        ASSERT_TRUE(Ends(one)) << "the first command did not end within a minute";
        do
            second[c]->Go();
        while (!second[c]->NextStop().isEmpty());
        ASSERT_TRUE(Ends(two)) << "the second command did not end within a minute";
        EXPECT_EQ(one.exitCode(), 0) << one.readAllStandardError().toStdString();
        EXPECT_EQ(two.exitCode(), 0) << two.readAllStandardError().toStdString();
        const QByteArray firstOut = one.readAllStandardOutput();
        const QByteArray secondOut = two.readAllStandardOutput();
        EXPECT_TRUE(!cases[c].firstDone || firstOut.contains(cases[c].firstDone))
            << firstOut.toStdString();
        EXPECT_TRUE(!cases[c].secondDone || secondOut.contains(cases[c].secondDone))
            << secondOut.toStdString();
        lns::NetworkDb &db = *held[c];
        const int id = db.Value("SELECT id FROM devices").toInt();
        EXPECT_TRUE(cases[c].both(lns::LoadSmiBus(db, id), lns::ReadAutomatonState(db, id, 2)));
    }
    held.clear();
    for (int c = 0; c < kCases; ++c)
        RemoveNetworkFiles(network(c));
}

// Run only by the case below, in a process of its own: holds a command of the network
// VARDEK_HELD_NETWORK as it opens the network, says "held", and ends as VARDEK_HELD_END says:
// "fail" with a failed assertion, "exit" as the runner ends a case past its time limit (the
// process ends at once, no object goes), "wait" until it is killed.
TEST_F(Host, DISABLED_EndsWhileItHoldsACommand)
{
    const QString network = qEnvironmentVariable("VARDEK_HELD_NETWORK");
    const QByteArray end = qgetenv("VARDEK_HELD_END");
    ASSERT_EQ(RunHost({ "create-network", network, "--devices", "1" }).exitCode, 0);
    const QDir folder(lns::ObjectServer::DatabaseFolder());
    QTemporaryDir logs;
    ASSERT_TRUE(logs.isValid());
    HeldProgram held(logs.filePath("held"));
    held.Start("lns-host", { "motors", network, "Subsystem 1/VARDEK 1" }, "openat",
        QFileInfo(folder.canonicalPath()).filePath() + "/" + network + ".sqlite", "1");
    ASSERT_FALSE(held.NextStop().isEmpty()) << held.Log().toStdString();
    std::printf("held\n");
    std::fflush(stdout);
    ASSERT_NE(end, "fail") << "ended while it holds a command, as asked";
    if (end == "exit")
        std::_Exit(124);
    for (;;)
        QThread::sleep(1);
}

// A case that ends while it holds a command, however it ends (a failed assertion, the runner's
// time limit, its process killed from outside), leaves nothing running: neither the command,
// which would stay stopped for good, nor its tracer.
TEST_F(Host, ACaseEndedWhileItHoldsACommandLeavesNothingRunning)
{
    REQUIRE_STRACE();
    QTemporaryDir temporary; // what the ended cases leave
    ASSERT_TRUE(temporary.isValid());
    // Every process whose command line holds `marker`, but for zombies: "pid state command".
    const auto running = [](const QString &marker) {
        QStringList found;
        for (const QString &pid : QDir("/proc").entryList(QDir::Dirs)) {
            if (!pid.toInt())
                continue;
            QFile cmdline("/proc/" + pid + "/cmdline"), stat("/proc/" + pid + "/stat");
            if (!cmdline.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly))
                continue;
            QByteArray command = cmdline.readAll();
            const QByteArray state = stat.readAll().split(')').last().trimmed().left(1);
            if (command.contains(marker.toUtf8()) && state != "Z")
                found << pid + " " + state + " " + command.replace('\0', ' ');
        }
        return found;
    };
    for (const char *end : { "fail", "exit", "wait" }) {
        SCOPED_TRACE(end);
        const QString marker
            = QString("HostHeld%1%2").arg(QCoreApplication::applicationPid()).arg(end);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VARDEK_HELD_NETWORK", marker);
        environment.insert("VARDEK_HELD_END", end);
        environment.insert("TMPDIR", temporary.path());
        TiedProcess run;
        run.setProcessEnvironment(environment);
        // The marker at the end of its command line names what it starts in turn.
        run.start(QCoreApplication::applicationFilePath(),
            { "--gtest_filter=Host.DISABLED_EndsWhileItHoldsACommand",
                "--gtest_also_run_disabled_tests", marker });
        QByteArray out;
        ASSERT_TRUE(WaitUntil(
            [&] {
                out += run.readAllStandardOutput();
                return out.contains("held\n");
            },
            run))
            << out.toStdString() << run.readAllStandardError().toStdString();
        if (QByteArray(end) == "wait")
            ::kill(pid_t(run.processId()), SIGKILL);
        ASSERT_TRUE(Ends(run));
        EXPECT_NE(run.exitCode(), 0);
        // What it started is ended as it ends, not at once.
        QStringList left;
        const QDeadlineTimer deadline(20000);
        while (!(left = running(marker)).isEmpty() && !deadline.hasExpired())
            QThread::msleep(20);
        EXPECT_EQ(left, QStringList());
        for (const QString &process : left) {
            ::kill(pid_t(process.section(' ', 0, 0).toInt()), SIGKILL);
        }
    }
}

// A second load into a block that comes while the first stands between its check of the block and
// its last change waits for it or goes before it: the block ends with the description of the load
// that changed it last, whole, never the claim of one with the records of the other, nor the
// records of one that the other reported loaded after them. The first is held just before the
// change that makes its description whole in the block (found on a load of the same run before, one
// step at a time), and the second loads meanwhile.
TEST_F(Host, ALoadBetweenAnotherLoadsCheckAndItsLastChangeLeavesOneDescriptionWhole)
{
    REQUIRE_STRACE();
    ASSERT_EQ(RunHost({ "create-network", "HostNet", "--devices", "1" }).exitCode, 0);
    const QDir folder(lns::ObjectServer::DatabaseFolder());
    const QString shm = QFileInfo(folder.canonicalPath()).filePath() + "/HostNet.sqlite-shm";
    // Held open here, the WAL stays: no load recovers it, so each takes the write lock as often.
    lns::NetworkDb db(folder.filePath("HostNet.sqlite"), false);
    const QString block = "Subsystem 1/VARDEK 1/BlindsController[0]";
    const QString first = QCoreApplication::applicationDirPath() + "/devices/SunBlind.INI";
    const QString second = QStringLiteral(LNS_TEST_DATA "/../../controller/data/Sunshade.INI");
    const auto load = [&](const QString &file) {
        return RunProgram("load-description", { "HostNet", block, file });
    };
    // The block's claim and records.
    const auto blockNow = [&] {
        QStringList rows;
        for (const QVariantList &row :
            db.Rows("SELECT key, value1, value2, value3 FROM extensions WHERE owner='object:1:7' "
                    "ORDER BY key"))
            rows << row[0].toString() + "=" + row[1].toString() + row[2].toString()
                    + row[3].toString();
        for (const QVariantList &row : db.Rows(
                 "SELECT name, hex(value), hex(db_value) FROM cps WHERE owner_idx=7 ORDER BY id"))
            rows << row[0].toString() + "=" + row[1].toString() + "/" + row[2].toString();
        return rows.join('\n');
    };
    constexpr char kLetGo[] = "F_UNLCK, l_whence=SEEK_SET, l_start=120, l_len=1}) = 0";
    QTemporaryDir logs;
    ASSERT_TRUE(logs.isValid());

    // A load of the first over the second, one call on the shared memory file at a time: the
    // block after each change it makes (each time it lets the write lock go).
    ASSERT_EQ(load(second).exitCode, 0);
    const QString wholeSecond = blockNow();
    HeldProgram stepped(logs.filePath("stepped"));
    stepped.Start("load-description", { "HostNet", block, first }, "fcntl", shm, "1+");
    QStringList after;
    for (QByteArray call; !(call = stepped.NextStop()).isEmpty(); stepped.Go())
        if (call.contains(kLetGo))
            after << blockNow();
    ASSERT_EQ(stepped.Process().state(), QProcess::NotRunning);
    ASSERT_EQ(stepped.Process().exitCode(), 0)
        << stepped.Process().readAllStandardError().toStdString();
    const QString wholeFirst = blockNow();
    ASSERT_NE(wholeFirst, wholeSecond);
    // The change that makes the first description whole in the block.
    const qsizetype completing = after.indexOf(wholeFirst);
    ASSERT_GE(completing, 0);

    // Again, held just before that change while the second loads.
    ASSERT_EQ(load(second).exitCode, 0);
    ASSERT_EQ(blockNow(), wholeSecond);
    HeldProgram loading(logs.filePath("held"));
    loading.Start("load-description", { "HostNet", block, first }, "fcntl", shm, "1+");
    QByteArray call = loading.NextStop();
    for (qsizetype letGo = call.contains(kLetGo); letGo < completing;
         letGo += call.contains(kLetGo)) {
        loading.Go();
        call = loading.NextStop();
        ASSERT_FALSE(call.isEmpty()) << "the load ended before the change that completes it";
    }
    const Result other = load(second);
    EXPECT_EQ(other.exitCode, 0) << other.err.toStdString();
    do
        loading.Go();
    while (!loading.NextStop().isEmpty());
    ASSERT_EQ(loading.Process().state(), QProcess::NotRunning);
    EXPECT_EQ(loading.Process().exitCode(), 0)
        << loading.Process().readAllStandardError().toStdString();
    // The first made its last change after the second had ended: its description, whole.
    const QString now = blockNow();
    EXPECT_TRUE(now == wholeFirst) << (now == wholeSecond
            ? "the second load's description, though the first reported its own loaded after it"
            : "parts of two descriptions");
}

TEST_F(Host, ListsAndSetsTheMotorsOnADevicesSmiLines)
{
    ASSERT_EQ(
        RunHost({ "create-network", "HostNet", "--devices", "1", "--demo-motors" }).exitCode, 0);
    const QString device = "Subsystem 1/VARDEK 1";
    Result r = RunHost({ "motors", "HostNet", device });
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Connected SMI lines: 1,2,3"));
    EXPECT_EQ(
        r.out.count(QRegularExpression("^[0-9A-F]{8} ", QRegularExpression::MultilineOption)), 4);
    EXPECT_EQ(RunHost({ "set-motor", "HostNet", device, "0000ABCD", "3", "3", "5" }).exitCode, 0);
    EXPECT_EQ(RunHost({ "set-smi", "HostNet", device, "lines", "1,3" }).exitCode, 0);
    EXPECT_EQ(RunHost({ "set-smi", "HostNet", device, "refuse", "2" }).exitCode, 0);
    // Bad input changes nothing.
    EXPECT_NE(RunHost({ "set-motor", "HostNet", device, "ABCD", "3", "3" }).exitCode, 0);
    EXPECT_NE(RunHost({ "set-smi", "HostNet", device, "lines", "4" }).exitCode, 0);
    EXPECT_NE(RunHost({ "motors", "HostNet", "Subsystem 1/VARDEK 9" }).exitCode, 0);
    r = RunHost({ "motors", "HostNet", device });
    EXPECT_TRUE(r.out.contains("Connected SMI lines: 1,3"));
    EXPECT_TRUE(r.out.contains("refuse 2"));
    EXPECT_TRUE(r.out.contains("0000ABCD 3 3 5 0"));
    EXPECT_EQ(RunHost({ "remove-motor", "HostNet", device, "0000ABCD" }).exitCode, 0);
    EXPECT_FALSE(RunHost({ "motors", "HostNet", device }).out.contains("0000ABCD"));
}

// A motor is reported set only once it is stored. Here the host may write no byte to a file (a
// file system that takes nothing more), so its store fails: it names the failure, not the motor.
TEST_F(Host, SetMotorNamesTheMotorOnlyOnceItIsStored)
{
    ASSERT_EQ(RunHost({ "create-network", "HostNet", "--devices", "1" }).exitCode, 0);
    // Held open here, the network's companion files are there: the host reads without writing.
    lns::NetworkDb held(
        QDir(lns::ObjectServer::DatabaseFolder()).filePath("HostNet.sqlite"), false);
    TiedProcess host;
    host.SetChildSetUp([] {
        const rlimit nothing { 0, 0 };
        ::setrlimit(RLIMIT_FSIZE, &nothing);
        std::signal(SIGXFSZ, SIG_IGN);
    });
    host.start(QCoreApplication::applicationDirPath() + "/lns-host",
        { "set-motor", "HostNet", "Subsystem 1/VARDEK 1", "0000ABCD", "3", "3", "5" });
    ASSERT_TRUE(host.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(host.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(host.readAllStandardError());
    EXPECT_EQ(host.exitCode(), 1) << err.toStdString();
    EXPECT_FALSE(out.contains("Motor")) << out.toStdString();
    EXPECT_FALSE(RunHost({ "motors", "HostNet", "Subsystem 1/VARDEK 1" }).out.contains("0000ABCD"));
}

TEST_F(Host, SetsWhatAControllerAnswersToAutomatonRequests)
{
    ASSERT_TRUE(QFile::exists(VardekXif())) << "devices/VARDEK.xif belongs to the build";
    ASSERT_EQ(RunHost({ "create-network", "HostNet", "--devices", "1" }).exitCode, 0);
    const Result set
        = RunHost({ "automaton", "HostNet", "--device", "Subsystem 1/VARDEK 1", "--controller", "3",
            "--state", "7", "--timer", "12", "--inputs", "012300000000000000000003" });
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    EXPECT_EQ(set.out,
        "Controller 3 of \"Subsystem 1/VARDEK 1\": state 7, timer 12, inputs "
        "012300000000000000000003\n");
    ASSERT_EQ(
        RunProgram("lns-write-nv", { "HostNet", "Subsystem 1/VARDEK 1", "nviService", "810304" })
            .exitCode,
        0);
    lns::ObjectServer server;
    server.Open();
    const auto network = server.Networks()->Item("HostNet");
    network->Open();
    const auto out = network->Systems()
                         ->Item(1)
                         ->Subsystems()
                         ->Item(1)
                         ->AppDevices()
                         ->Item(1)
                         ->Interface()
                         ->NetworkVariables()
                         ->Item("nvoService");
    out->SetFormat(lns::Format::RawHexPacked);
    EXPECT_EQ(out->Value(), "8103041B0000000003" + QString("00").repeated(11));

    // Only the values given change; wrong values change nothing.
    EXPECT_TRUE(RunHost({ "automaton", "HostNet", "--device", "Subsystem 1/VARDEK 1",
                            "--controller", "3", "--timer", "255" })
                    .out.contains("state 7, timer 255,"));
    for (const QStringList &bad : { QStringList { "--controller", "6" },
             QStringList { "--controller", "3", "--state", "256" },
             QStringList { "--controller", "3", "--inputs", "0123" },
             QStringList { "--controller", "3", "--inputs", "012340000000000000000003" } })
        EXPECT_EQ(RunHost(QStringList { "automaton", "HostNet", "--device", "Subsystem 1/VARDEK 1" }
                      + bad)
                      .exitCode,
            2)
            << bad.join(' ').toStdString();
    EXPECT_TRUE(
        RunHost({ "automaton", "HostNet", "--device", "Subsystem 1/VARDEK 1", "--controller", "3" })
            .out.contains("state 7, timer 255, inputs 012300000000000000000003"));
}

// A network is one name whatever the letter case: every command on it takes "hostnet" for
// "HostNet", and changes the network's own file.
TEST_F(Host, EveryCommandTakesTheNetworkNamedInAnotherLetterCase)
{
    ASSERT_EQ(RunHost({ "create-network", "HostNet", "--devices", "1" }).exitCode, 0);
    const QString device = "Subsystem 1/VARDEK 1";
    const QString devices = QCoreApplication::applicationDirPath() + "/devices/";
    const struct
    {
        const char *program;
        QStringList args;
        const char *done; // null: it prints nothing, its change is checked in the network below
    } commands[] = {
        { "lns-host", { "set-motor", "hostnet", device, "0000ABCD", "3", "3", "5" },
            "Motor 0000ABCD" },
        { "lns-host", { "set-smi", "HOSTNET", device, "refuse", "2" }, nullptr },
        { "lns-host", { "motors", "hostNet", device }, "0000ABCD 3 3 5" },
        { "lns-host", { "remove-motor", "hostnet", device, "0000ABCD" }, nullptr },
        { "lns-host",
            { "automaton", "hostnet", "--device", device, "--controller", "1", "--state", "5" },
            "state 5" },
        { "lns-host", { "automaton", "HOSTNET", "--device", device, "--controller", "1" },
            "state 5" },
        { "load-description",
            { "hostnet", device + "/BlindsController[0]", devices + "SunBlind.INI" }, "Loaded" },
    };
    for (const auto &c : commands) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = RunProgram(c.program, c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(!c.done || r.out.contains(c.done)) << r.out.toStdString();
    }
    const QDir folder(lns::ObjectServer::DatabaseFolder());
    EXPECT_EQ(folder.entryList({ "hostnet*" }, QDir::Files), QStringList { "HostNet.sqlite" });
    lns::NetworkDb db(folder.filePath("HostNet.sqlite"), false);
    const int id = db.Value("SELECT id FROM devices").toInt();
    EXPECT_EQ(lns::ReadAutomatonState(db, id, 1).State, 5);
    const lns::SmiBus bus = lns::LoadSmiBus(db, id);
    EXPECT_EQ(bus.refuse, 2);
    EXPECT_TRUE(bus.motors.isEmpty());
    EXPECT_EQ(db.Value("SELECT count(*) FROM extensions WHERE owner='object:1:7' AND value1 LIKE "
                       "'%Sun blind%'")
                  .toInt(),
        1);
}

// Something else than a folder where the networks belong (left by another program or a slip of
// the hand) fails every command at once, naming the folder and what is there, and changes it not.
TEST_F(Host, ANetworkFolderThatIsNoFolderFailsEveryCommandNamingIt)
{
    const QString folder = lns::ObjectServer::DatabaseFolder();
    const QString moved = folder + ".away";
    ASSERT_TRUE(QDir().rename(folder, moved)) << folder.toStdString();
    const auto putBack = qScopeGuard([&] {
        QFile::remove(folder);
        QDir().rename(moved, folder);
    });
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QString file = temporary.filePath("file");
    {
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.write("not a folder");
    }
    const struct
    {
        const char *kind;
        std::function<bool()> make;
    } kinds[] = {
        { "a named pipe (FIFO)", [&] { return ::mkfifo(QFile::encodeName(folder), 0600) == 0; } },
        { "a file", [&] { return QFile::copy(file, folder); } },
        { "a symbolic link to a file", [&] { return QFile::link(file, folder); } },
        { "a symbolic link to nothing", [&] { return QFile::link(file + ".gone", folder); } },
    };
    const QList<QStringList> commands = {
        { "list" },
        { "create-network", "HostNet", "--devices", "1" },
        { "motors", "HostNet", "Subsystem 1/VARDEK 1" },
        { "automaton", "HostNet", "--device", "Subsystem 1/VARDEK 1", "--controller", "0" },
    };
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.kind);
        ASSERT_TRUE(k.make());
        const mode_t mode = LinkMode(folder);
        for (const QStringList &command : commands) {
            SCOPED_TRACE(command.first().toStdString());
            const Result r = RunHost(command);
            EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
            EXPECT_TRUE(r.err.contains(
                QString("The network folder %1 is %2, not a folder").arg(folder, k.kind)))
                << r.err.toStdString();
            // A warning names the folder it could not make, not the LonWorks folder that is there.
            EXPECT_FALSE(r.err.contains(QString("Cannot create the LonWorks folder %1\n")
                                            .arg(lns::ObjectServer::LonWorksFolder())))
                << r.err.toStdString();
        }
        EXPECT_EQ(LinkMode(folder), mode);
        ASSERT_TRUE(QFile::remove(folder));
    }
}

// A host with no device interface file beside it takes the one of the LonWorks import folder.
// Something else than a file there (another program's named pipe, or a folder) is refused at
// once, naming it, and no network is made: opening the pipe would wait for a writer for good.
TEST_F(Host, ADeviceInterfaceFileThatIsNoFileIsRefusedAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = dir.filePath("lns-host");
    const QByteArray built
        = QFile::encodeName(QCoreApplication::applicationDirPath() + "/lns-host");
    ASSERT_TRUE(::link(built.constData(), QFile::encodeName(program).constData()) == 0
        || QFile::copy(QFile::decodeName(built), program));
    const QString xif = QDir(platform::LonWorksPath()).filePath("Import/VARDEK.xif");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(xif).path()));
    for (const bool pipe : { true, false }) {
        const QString kind = pipe ? "a named pipe (FIFO)" : "a folder";
        SCOPED_TRACE(kind.toStdString());
        ASSERT_TRUE(
            pipe ? ::mkfifo(QFile::encodeName(xif).constData(), 0600) == 0 : QDir().mkdir(xif));
        const Result create = RunAt(program, { "create-network", "HostNet", "--devices", "1" });
        EXPECT_FALSE(create.waitedOnAPipe) << "the creation waits on the file";
        EXPECT_EQ(create.exitCode, 1);
        const QString &err = create.err;
        EXPECT_TRUE(err.contains(QString("Cannot read the device interface file %1: it is %2, "
                                         "not a regular file")
                                     .arg(xif, kind)))
            << err.toStdString();
        EXPECT_FALSE(QDir(lns::ObjectServer::DatabaseFolder()).exists("HostNet.sqlite"));
        ASSERT_TRUE(pipe ? QFile::remove(xif) : QDir().rmdir(xif));
    }
}
