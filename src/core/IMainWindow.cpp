/*
 * Keeps the installed main window and a chain of PassingStatus objects: each constructor pushes
 * itself and each destructor pops back to its m_outer. They must therefore end in the reverse
 * order of their creation. Window() falls back to a default that does nothing.
 */
#include "core/IMainWindow.h"

#include <utility>

namespace core {

namespace {

IMainWindow *&Installed()
{
    static IMainWindow *installed = nullptr;
    return installed;
}

PassingStatus *&Innermost()
{
    static PassingStatus *innermost = nullptr; // the window is the main thread's
    return innermost;
}

} // namespace

PassingStatus::PassingStatus()
    : m_outer(Innermost())
    , m_quiet(Window().StatusShowsResult())
    , m_shownAt(Window().StatusChanges())
{
    Innermost() = this;
}

PassingStatus::~PassingStatus()
{
    Innermost() = m_outer;
}

bool PassingStatus::Running()
{
    return Innermost() != nullptr;
}

void PassingStatus::Show(const QString &text)
{
    if (!m_quiet)
        Set(text);
}

void PassingStatus::End(const QString &text)
{
    if (!m_quiet && Window().StatusChanges() == m_shownAt)
        Set(text);
}

void PassingStatus::Set(const QString &text)
{
    IMainWindow &window = Window();
    window.SetStatusBarText(text, 1);
    // Outer works take this text as their own too: their m_shownAt moves on, so their End can
    // still replace it.
    for (PassingStatus *work = this; work; work = work->m_outer)
        work->m_shownAt = window.StatusChanges();
}

IMainWindow &Window()
{
    static IMainWindow none;
    IMainWindow *window = Installed();
    return window ? *window : none;
}

IMainWindow *SetWindow(IMainWindow *window)
{
    return std::exchange(Installed(), window);
}

} // namespace core
