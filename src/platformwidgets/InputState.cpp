#include "platformwidgets/InputState.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMutex>
#include <QPointer>

namespace platformwidgets {

namespace {

struct KeyState
{
    bool down = false;
    bool latched = false;
};

// Events arrive on the GUI thread; a worker may read: hence the lock.
QMutex g_mutex;
KeyState g_keys[256];

bool Valid(int vk)
{
    return vk > 0 && vk < 256;
}

int VirtualKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Space:
        return VK_SPACE;
    default:
        return 0;
    }
}

int VirtualButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return VK_LBUTTON;
    case Qt::RightButton:
        return VK_RBUTTON;
    case Qt::MiddleButton:
        return VK_MBUTTON;
    default:
        return 0;
    }
}

void ReleaseAll()
{
    for (int vk : { VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_RETURN, VK_ESCAPE, VK_SPACE })
        SetKeyDown(vk, false);
}

class InputStateFilter : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *, QEvent *event) override
    {
        TrackInput(event);
        return false;
    }
};

} // namespace

qint16 GetAsyncKeyState(int virtualKey)
{
    if (!Valid(virtualKey))
        return 0;
    QMutexLocker lock(&g_mutex);
    KeyState &k = g_keys[virtualKey];
    const auto state = quint16((k.down ? 0x8000 : 0) | (k.latched ? 1 : 0));
    k.latched = false;
    return qint16(state);
}

void TrackInput(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // Repeats keep the key down; only the first press latches.
        const auto *key = static_cast<const QKeyEvent *>(event);
        if (const int vk = VirtualKey(key->key()); vk && !key->isAutoRepeat())
            SetKeyDown(vk, event->type() == QEvent::KeyPress);
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<const QMouseEvent *>(event);
        if (const int vk = VirtualButton(mouse->button()))
            SetKeyDown(vk, event->type() != QEvent::MouseButtonRelease);
        break;
    }
    case QEvent::ApplicationDeactivate:
        // Releases outside the application never reach us.
        ReleaseAll();
        break;
    case QEvent::WindowBlocked:
    case QEvent::WindowUnblocked:
        // A modal window came or went: a release meant for a window it blocks is dropped
        // before it reaches the application, so a key would stay down. A press seen before
        // still counts once.
        ReleaseAll();
        break;
    default:
        break;
    }
}

void InstallInputStateFilter()
{
    static QPointer<InputStateFilter> filter;
    QCoreApplication *app = QCoreApplication::instance();
    if (app && !filter) {
        filter = new InputStateFilter(app);
        app->installEventFilter(filter);
    }
}

void SetKeyDown(int virtualKey, bool down)
{
    if (!Valid(virtualKey))
        return;
    QMutexLocker lock(&g_mutex);
    KeyState &k = g_keys[virtualKey];
    if (down && !k.down)
        k.latched = true;
    k.down = down;
}

void LatchKeyPress(int virtualKey)
{
    if (!Valid(virtualKey))
        return;
    QMutexLocker lock(&g_mutex);
    g_keys[virtualKey].latched = true;
}

void ResetInputState()
{
    QMutexLocker lock(&g_mutex);
    for (KeyState &k : g_keys)
        k = KeyState();
}

} // namespace platformwidgets
