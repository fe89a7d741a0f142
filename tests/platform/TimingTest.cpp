#include "platform/Timing.h"

#include "support/TiedProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>
#include <limits>

using namespace platform;

TEST(VirtualTime, SleepOnlyMovesTheClock)
{
    ASSERT_TRUE(VirtualTimeEnabled());
    const quint32 start = GetTickCount();
    Sleep(24 * 60 * 60 * 1000); // a day: would hang the test if it were real
    EXPECT_EQ(GetTickCount() - start, 86400000u);
    Sleep(0);
    Sleep(-5);
    AdvanceVirtualTime(-5);
    EXPECT_EQ(GetTickCount() - start, 86400000u);
    AdvanceVirtualTime(100);
    EXPECT_EQ(GetTickCount() - start, 86400100u);
}

TEST(VirtualTime, TheTickCountWrapsAsA32BitCounter)
{
    const quint32 start = GetTickCount();
    AdvanceVirtualTime(std::numeric_limits<int>::max());
    AdvanceVirtualTime(std::numeric_limits<int>::max());
    AdvanceVirtualTime(2);
    EXPECT_EQ(GetTickCount(), start);
}

TEST(RealTime, TickCountDoesNotGoBackAndTheClockIsKept)
{
    const quint32 virtualNow = GetTickCount();
    SetVirtualTime(false);
    const quint32 t1 = GetTickCount();
    Sleep(0);
    const quint32 t2 = GetTickCount();
    SetVirtualTime(true);
    EXPECT_LT(t2 - t1, 1000u); // unsigned: a step back would be huge
    EXPECT_EQ(GetTickCount(), virtualNow);
}

TEST(DoEvents, RunsPendingEvents)
{
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    DoEvents();
    EXPECT_TRUE(ran);
}

// The wait ends whether the process ends during the wait or while events ran before it; the
// second case once looped for ever.
TEST(Timing, WaitWhileRunningEndsWhenTheProcessHasEnded)
{
    TiedProcess running;
    running.start("/bin/sh", { "-c", "sleep 0.1" });
    ASSERT_TRUE(running.waitForStarted());
    platform::WaitWhileRunning(running);
    EXPECT_EQ(running.state(), QProcess::NotRunning);
    EXPECT_EQ(running.exitCode(), 0);

    TiedProcess ended;
    ended.start("/bin/sh", { "-c", "exit 3" });
    ASSERT_TRUE(ended.waitForStarted());
    const QDeadlineTimer deadline(10000);
    while (ended.state() != QProcess::NotRunning && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(ended.state(), QProcess::NotRunning); // its end was delivered by the events
    platform::WaitWhileRunning(ended);
    EXPECT_EQ(ended.exitCode(), 3);
}
