#include "platform/Timing.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <chrono>
#include <utility>

namespace platform {

namespace {

std::atomic<bool> g_virtual { false };
std::atomic<quint32> g_virtualClock { 0 };
int g_userLoops = 0; // the event loop is the main thread's
std::function<void()> g_userLoopsEnded;

} // namespace

void Sleep(int ms)
{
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
    return quint32(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

UserLoop::UserLoop()
{
    ++g_userLoops;
}

UserLoop::~UserLoop()
{
    if (--g_userLoops == 0 && g_userLoopsEnded)
        g_userLoopsEnded();
}

bool UserLoopRunning()
{
    return g_userLoops > 0;
}

std::function<void()> SetUserLoopsEndedHook(std::function<void()> hook)
{
    return std::exchange(g_userLoopsEnded, std::move(hook));
}

void DoEvents()
{
    const UserLoop pumping;
    QCoreApplication::processEvents();
}

void WaitWhileRunning(QProcess &process)
{
    while (process.state() != QProcess::NotRunning) {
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
    g_virtualClock += quint32(std::max(ms, 0));
}

} // namespace platform
