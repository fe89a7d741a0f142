#include "core/IMainWindow.h"

#include <utility>

namespace core {

namespace {

IMainWindow *&Installed()
{
    static IMainWindow *installed = nullptr;
    return installed;
}

} // namespace

PassingStatus::PassingStatus()
    : m_quiet(Window().StatusShowsFailure())
    , m_shownAt(Window().StatusChanges())
{
}

void PassingStatus::Show(const QString &text)
{
    if (m_quiet)
        return;
    IMainWindow &window = Window();
    window.SetStatusBarText(text, 1);
    m_shownAt = window.StatusChanges();
}

void PassingStatus::End(const QString &text)
{
    if (!m_quiet && Window().StatusChanges() == m_shownAt)
        Window().SetStatusBarText(text, 1);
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
