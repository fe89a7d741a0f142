#pragma once

#include <QtGlobal>
#include <functional>

class QProcess;

namespace platform {

// Blocks the thread for `ms` (0 yields). In virtual time it only moves the virtual clock on.
void Sleep(int ms);
// Milliseconds of a monotonic clock, wrapping at 2^32; in virtual time the virtual clock.
quint32 GetTickCount();
// Lets pending window events run; while a HoldUserInput lives, not the user's keys and clicks.
void DoEvents();
// Waits until a started process has ended, letting window events run meanwhile. Events may
// deliver the end themselves, so the state is asked, not only the wait.
void WaitWhileRunning(QProcess &process);

// Marks, for its life, that the user's own work runs the event loop: a dialog the user answers,
// or the event pump of long work (DoEvents takes one itself). Host commands wait meanwhile, so
// nothing that such a loop returns to is deleted under it.
class UserLoop
{
public:
    UserLoop();
    ~UserLoop();
    UserLoop(const UserLoop &) = delete;
    UserLoop &operator=(const UserLoop &) = delete;
};
bool UserLoopRunning();
// Called whenever the last running UserLoop has ended. Returns the hook it replaces.
std::function<void()> SetUserLoopsEndedHook(std::function<void()> hook);
// Calls `call` once, right after the last running UserLoop has ended (still on the stack of the
// work that ran it: post what must run from the event loop); at once when none runs.
void WhenUserLoopsEnd(std::function<void()> call);

// While one lives, DoEvents leaves the user's keys and clicks queued, in their order, for the
// event loop to deliver afterwards: work done inside the handling of one input event (a press
// whose focus change commits an entry) lets no later input overtake it.
class HoldUserInput
{
public:
    HoldUserInput();
    ~HoldUserInput();
    HoldUserInput(const HoldUserInput &) = delete;
    HoldUserInput &operator=(const HoldUserInput &) = delete;
};

// Virtual time, for tests: no test waits for real. The virtual clock keeps its value when
// virtual time is turned off and on again.
void SetVirtualTime(bool on);
bool VirtualTimeEnabled();
void AdvanceVirtualTime(int ms);

} // namespace platform
