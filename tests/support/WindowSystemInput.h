#pragma once

#include <QPoint>
#include <Qt>

class QWidget;

// A left click on the centre of `widget` as the window system delivers one: its press and its
// release both wait in the window system's queue before the application handles either, as a
// short click (a tap, a synthetic click) arrives. The caller lets the event loop run.
void QueueClick(QWidget *widget);
// The same at `at`, a point of `widget`.
void QueueClick(QWidget *widget, QPoint at);
// A key with its modifiers pressed and let go on `widget`'s window, queued the same way.
void QueueKey(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
