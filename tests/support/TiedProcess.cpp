#include "support/TiedProcess.h"

#include "support/KernelWaits.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSet>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In the child, before it runs the program: only calls that are safe after a fork. The first
// start of an object makes its group and leaves the watcher in it; later starts join the group.
void JoinGroup(pid_t group, int tie)
{
    if (group > 0) {
        ::setpgid(0, group);
        return;
    }
    ::setpgid(0, 0);
    group = ::getpid();
    const pid_t middle = ::fork();
    if (middle == 0) {
        // The watcher is no child of the program (a tracer would take it for its tracee's): the
        // middle process ends at once and leaves it to the system.
        if (::fork() == 0) {
            // Nothing else of the test's stays open here: another object's pipe end held by this
            // watcher would keep that object's watcher waiting.
            ::close_range(0, unsigned(tie) - 1, 0);
            ::close_range(unsigned(tie) + 1, ~0U, 0);
            char byte;
            while (::read(tie, &byte, 1) < 0 && errno == EINTR) { }
            ::kill(-group, SIGKILL);
        }
        ::_exit(0);
    }
    if (middle > 0)
        while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) { }
}

} // namespace

TiedProcess::TiedProcess()
{
    // Both ends close as any program runs: only this process and the watcher hold them.
    if (::pipe2(m_tie, O_CLOEXEC) != 0)
        qFatal("TiedProcess: no pipe: %s", strerror(errno));
    QProcess::setChildProcessModifier([this] {
        JoinGroup(m_group, m_tie[0]);
        if (m_setUp)
            m_setUp();
    });
    connect(this, &QProcess::started, this, [this] {
        if (m_group == 0)
            m_group = pid_t(processId());
    });
}

TiedProcess::~TiedProcess()
{
    // Everything it started, held or not, and the watcher; then whatever is left for QProcess
    // to wait for has been killed too.
    if (m_group > 0)
        ::kill(-m_group, SIGKILL);
    if (state() != QProcess::NotRunning)
        waitForFinished();
    ::close(m_tie[0]);
    ::close(m_tie[1]);
}

void TiedProcess::SetChildSetUp(std::function<void()> setUp)
{
    m_setUp = std::move(setUp);
}

bool WaitsOnAPipe(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (WaitChannel(pid, task.toLongLong()) == "wait_for_partner")
            return true;
    }
    return false;
}

QList<qint64> TiedProcess::PipeWaiters() const
{
    if (state() == QProcess::NotRunning)
        return {};
    // The program and whatever it started, however far down, as the kernel lists each thread's
    // children: a few files, where all of /proc would cost more than a poll's interval.
    QList<qint64> waiters;
    QList<qint64> pending { processId() };
    QSet<qint64> seen;
    while (!pending.isEmpty()) {
        const qint64 pid = pending.takeLast();
        if (seen.contains(pid))
            continue;
        seen.insert(pid);
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
        bool waits = false;
        for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            waits = waits || WaitChannel(pid, task.toLongLong()) == "wait_for_partner";
            QFile children(tasks.filePath(task + QStringLiteral("/children")));
            if (!children.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &child : children.readAll().split(' '))
                if (child.trimmed().toLongLong() > 0)
                    pending << child.trimmed().toLongLong();
        }
        if (waits)
            waiters << pid;
    }
    return waiters;
}

bool TiedProcess::EndsUnlessItWaitsOnAPipe()
{
    while (!Ends(*this, 20)) {
        const QList<qint64> waiters = PipeWaiters();
        if (waiters.isEmpty())
            continue;
        // Those it started first, while their parent keeps their number theirs. The rest of the
        // group goes as this object does: its watcher keeps the group's number until then.
        for (const qint64 pid : waiters)
            ::kill(pid_t(pid), SIGKILL);
        kill();
        waitForFinished();
        return false;
    }
    return true;
}

bool Ends(QProcess &process, int ms)
{
    return process.state() == QProcess::NotRunning || process.waitForFinished(ms);
}

TiedRun RunTied(const QString &path, const QStringList &args, int ms)
{
    TiedProcess process;
    process.start(path, args);
    TiedRun run;
    const QDeadlineTimer deadline(ms);
    while (!Ends(process, 20)) {
        run.waitedOnAPipe = process.WaitsOnAPipe();
        if (run.waitedOnAPipe || deadline.hasExpired()) {
            process.kill();
            process.waitForFinished();
            return run;
        }
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    if (process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    return run;
}
