/*
 * Feeds left clicks and key presses into Qt's window-system queue as asynchronous events, so the
 * application handles them only once the event loop runs, as it would handle real input. Each
 * function first finds the QWindow of the widget's top-level window, then queues a press and its
 * release with the same position or key.
 */
#include "support/WindowSystemInput.h"

#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

namespace {

using Queued = QWindowSystemInterface::AsynchronousDelivery;

// EXPECT_NE records a failure without ending the test, so callers still have to check for null and
// queue nothing.
QWindow *WindowOf(QWidget *widget)
{
    QWindow *window = widget->window()->windowHandle();
    EXPECT_NE(window, nullptr) << "the widget's window is not shown";
    return window;
}

} // namespace

void QueueClick(QWidget *widget)
{
    QueueClick(widget, widget->rect().center());
}

void QueueClick(QWidget *widget, QPoint at)
{
    QWindow *window = WindowOf(widget);
    if (!window)
        return;
    // The window system takes positions relative to the top-level window and to the screen, so
    // `at` is mapped from the widget's own coordinates into both.
    const QPointF local = widget->mapTo(widget->window(), at);
    const QPointF global = widget->mapToGlobal(at);
    QWindowSystemInterface::handleMouseEvent<Queued>(
        window, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<Queued>(
        window, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
}

void QueueKey(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWindow *window = WindowOf(widget);
    if (!window)
        return;
    // Only letter keys carry text, and it is always lower case, even with Shift; for example,
    // Qt::Key_B gives "b". With Alt, or for any other key, the text is empty.
    const QString text = key >= Qt::Key_A && key <= Qt::Key_Z && !(modifiers & Qt::AltModifier)
        ? QString(QChar(key)).toLower()
        : QString();
    QWindowSystemInterface::handleKeyEvent<Queued>(window, QEvent::KeyPress, key, modifiers, text);
    QWindowSystemInterface::handleKeyEvent<Queued>(
        window, QEvent::KeyRelease, key, modifiers, text);
}
