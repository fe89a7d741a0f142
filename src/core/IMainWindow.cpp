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
