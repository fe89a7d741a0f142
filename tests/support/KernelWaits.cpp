/*
 * Reads a thread's kernel wait channel from /proc to recognise waits that never end on their own.
 * CallWatchingForWaits runs the call on the current thread while a watcher thread polls that
 * thread's channel every 5 ms, records each distinct known wait and calls release so the call can
 * go on. ReleaseWaitOn is one such release, for something lying at a path.
 */
#include "support/KernelWaits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

QByteArray WaitChannel(qint64 pid, qint64 tid)
{
    QFile wchan(QStringLiteral("/proc/%1/task/%2/wchan").arg(pid).arg(tid));
    // A missing file, because the thread has ended or /proc is absent, gives the empty result.
    if (!wchan.open(QIODevice::ReadOnly))
        return {};
    const QByteArray channel = wchan.readAll().trimmed();
    // The kernel reports "0" for a thread that is running, so that case becomes empty as well.
    return channel == "0" ? QByteArray() : channel;
}

QString StuckWait(const QByteArray &channel)
{
    if (channel == "wait_for_partner")
        return QStringLiteral("opens a named pipe, waiting for its other end");
    if (channel == "hrtimer_nanosleep")
        return QStringLiteral("sleeps, as a lock file's tries do");
    return {};
}

QStringList CallWatchingForWaits(
    const std::function<void()> &call, const std::function<void()> &release)
{
    const qint64 pid = ::getpid();
    const qint64 tid = ::gettid();
    std::atomic<bool> done = false;
    QStringList seen;
    // Only the thread of the call is looked at: others (the runner's watchdog, Qt's) may sleep
    // or read pipes for their own reasons.
    std::thread watcher([&] {
        while (!done) {
            const QByteArray channel = WaitChannel(pid, tid);
            const QString wait = StuckWait(channel);
            // done is checked again so that a wait seen just as the call returns is neither
            // reported nor released.
            if (!wait.isEmpty() && !done) {
                const QString said = QStringLiteral("%1 (%2)").arg(wait, channel);
                // A wait seen on several polls is listed once, though release runs on each poll.
                if (!seen.contains(said))
                    seen << said;
                release();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    // The watcher ends with the call, also when the call throws.
    struct Ending
    {
        std::atomic<bool> &done;
        std::thread &watcher;
        ~Ending()
        {
            done = true;
            watcher.join();
        }
    };
    {
        // The destructor sets done and joins the watcher before seen is returned, so the watcher
        // no longer touches seen.
        const Ending ending { done, watcher };
        call();
    }
    return seen;
}

void ReleaseWaitOn(const QString &path, bool remove)
{
    // On Linux, a non-blocking read-write open of a named pipe returns at once and gives a waiting
    // open its other end; the open comes before any removal.
    const int end = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (remove) {
        const QFileInfo made(path);
        // A link to a folder is removed as a file, leaving its target in place.
        if (made.isDir() && !made.isSymLink())
            QDir().rmdir(path);
        else
            QFile::remove(path);
    }
    if (end >= 0)
        ::close(end);
}
