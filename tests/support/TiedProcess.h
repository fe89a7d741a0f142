#pragma once

#include <QList>
#include <QProcess>
#include <functional>
#include <sys/types.h>

// A program a test starts that ends with the test, however the test ends: this object going (a
// failed assertion returning), the runner ending a hung case, or the test process killed from
// outside. It runs in a process group of its own, with whatever it starts: a tracer's tracee,
// which would stay stopped for good when its tracer ended while it was held, ends with it.
//
// At its first start a watcher is left beside it, in its group, that waits for the end of a pipe
// this object holds; the system closes that end when the test process ends in any way, and the
// watcher then kills the group. The watcher keeps the group's number in use meanwhile, so the
// number never names another group when it is killed.
class TiedProcess : public QProcess
{
public:
    TiedProcess();
    ~TiedProcess() override;
    TiedProcess(const TiedProcess &) = delete;
    TiedProcess &operator=(const TiedProcess &) = delete;

    // What the child does before it runs the program, besides what this class does.
    void SetChildSetUp(std::function<void()> setUp);
    // Would undo the tie: SetChildSetUp takes its place.
    void setChildProcessModifier(const std::function<void()> &) = delete;
    // The program and those it started, however far down, also in a session of their own (a
    // plug-in a host starts), that stand in the opening of a named pipe, waiting for the other
    // end, which nobody may ever open: seen at once, whatever the machine's speed.
    QList<qint64> PipeWaiters() const;
    bool WaitsOnAPipe() const { return !PipeWaiters().isEmpty(); }
    // Waits for its end, as long as a sound run takes (the runner's limit for a case ends one
    // that hangs otherwise), unless a program of PipeWaiters() is seen: that one and this one
    // are killed at once, and false is given.
    bool EndsUnlessItWaitsOnAPipe();

private:
    int m_tie[2] = { -1, -1 };
    pid_t m_group = 0; // the group of its first start, which its later starts join
    std::function<void()> m_setUp;
};

// Whether a thread of the process `pid` stands in the opening of a named pipe, waiting for the
// other end (the kernel's "wait_for_partner").
bool WaitsOnAPipe(qint64 pid);

// Whether `process` has ended or ends within `ms`; unlike waitForFinished, true for one that had
// ended already.
bool Ends(QProcess &process, int ms = 60000);

// A run of a program to its end.
struct TiedRun
{
    int exitCode = -1; // -1: it did not end normally (killed, crashed)
    QByteArray out, err;
    bool waitedOnAPipe = false; // killed as it waited to open a named pipe
};

// Runs the program at `path`; one that has not ended after `ms`, or waits to open a named pipe
// (for good, most likely: seen at once, whatever the machine's speed), is killed.
TiedRun RunTied(const QString &path, const QStringList &args, int ms = 60000);
