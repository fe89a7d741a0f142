/*
 * Keeps the program's clock and its event-loop bookkeeping in globals shared by free functions and
 * two scope guards. Sleep and GetTickCount read g_virtual to choose between the real steady clock
 * and a virtual counter that only AdvanceVirtualTime moves. UserLoop objects count nesting levels.
 * When the count falls to zero, the destructor calls the ended hook and then each call deferred by
 * WhenUserLoopsEnd. DoEvents takes a UserLoop of its own and leaves user input queued while any
 * HoldUserInput lives.
 */
#include "platform/Timing.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <chrono>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Only the clock and its switch are atomic; the counters and lists below are plain.
std::atomic<bool> g_virtual { false };
std::atomic<quint32> g_virtualClock { 0 };
int g_userLoops = 0; // the event loop is the main thread's
int g_heldInput = 0;
std::function<void()> g_userLoopsEnded;
std::vector<std::function<void()>> g_whenLoopsEnd;

} // namespace

void Sleep(int ms)
{
    // Negative values clamp to 0, so Sleep(-5) yields instead of handing msleep a huge unsigned
    // value.
    ms = std::max(ms, 0);
    if (g_virtual)
        AdvanceVirtualTime(ms);
    else if (ms == 0)
        QThread::yieldCurrentThread();
    else
        QThread::msleep(ulong(ms));
}

quint32 GetTickCount()
{
    if (g_virtual)
        return g_virtualClock;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Truncating to 32 bits wraps the count; a difference taken in quint32 arithmetic stays right
    // across one wrap.
    return quint32(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

UserLoop::UserLoop()
{
    ++g_userLoops;
}

UserLoop::~UserLoop()
{
    // With nested loops, only the outermost destructor, whose decrement reaches 0, runs the hook
    // and the deferred calls.
    if (--g_userLoops != 0)
        return;
    if (g_userLoopsEnded)
        g_userLoopsEnded();
    // std::exchange empties the list before any call runs, so a call that queues another lands in
    // a fresh list rather than the one being iterated.
    for (const auto &call : std::exchange(g_whenLoopsEnd, {}))
        call();
}

bool UserLoopRunning()
{
    return g_userLoops > 0;
}

std::function<void()> SetUserLoopsEndedHook(std::function<void()> hook)
{
    return std::exchange(g_userLoopsEnded, std::move(hook));
}

void WhenUserLoopsEnd(std::function<void()> call)
{
    if (g_userLoops > 0)
        g_whenLoopsEnd.push_back(std::move(call));
    else
        call();
}

void DoEvents()
{
    const UserLoop pumping;
    QCoreApplication::processEvents(
        g_heldInput > 0 ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
}

HoldUserInput::HoldUserInput()
{
    ++g_heldInput;
}

HoldUserInput::~HoldUserInput()
{
    --g_heldInput;
}

void WaitWhileRunning(QProcess &process)
{
    while (process.state() != QProcess::NotRunning) {
        // Each wait blocks at most 50 ms; on timeout events are pumped and the state is checked
        // again.
        if (!process.waitForFinished(50))
            DoEvents();
    }
}

void SetVirtualTime(bool on)
{
    g_virtual = on;
}

bool VirtualTimeEnabled()
{
    return g_virtual;
}

void AdvanceVirtualTime(int ms)
{
    // Negative steps are ignored; the unsigned add wraps at 2^32 like the real clock.
    g_virtualClock += quint32(std::max(ms, 0));
}

} // namespace platform
