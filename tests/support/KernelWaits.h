#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <sys/types.h>

// Where a thread waits, in the kernel's own word (its wchan): what a call that should go on at
// once waits on for good is seen as soon as it waits, whatever the machine's speed, instead of
// after a time limit that a slow sound run can pass as well.

// The kernel's word for where the thread `tid` of the process `pid` waits; empty when it runs or
// has ended.
QByteArray WaitChannel(qint64 pid, qint64 tid);

// The waits of a call that should never wait, by the kernel's word, each with what it means:
// - "wait_for_partner": the opening of a named pipe, waiting for its other end;
// - "hrtimer_nanosleep": a sleep, as Qt's lock file sleeps between its tries at a lock it can
//   neither take nor clear.
// What the wait on `channel` means, empty when it is none of those.
QString StuckWait(const QByteArray &channel);

// Runs `call` on this thread while a second thread watches this thread's wait in the kernel.
// Whenever it stands in one of the waits above, `release` is called, which takes away what the
// call waits on (a named pipe gets an end that closes at once, what lies in a file's place goes),
// so that the call goes on and the case ends and fails instead of hanging. Gives the waits seen,
// each as "what it means (the kernel's word)"; none for a call that never waited.
QStringList CallWatchingForWaits(
    const std::function<void()> &call, const std::function<void()> &release);

// Releases a call that waits on what lies at `path`: a named pipe (also through a link) gets an
// end that closes at once; with `remove`, what lies there goes as well (a folder or a link too).
void ReleaseWaitOn(const QString &path, bool remove = false);
