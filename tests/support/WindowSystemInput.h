#pragma once

class QWidget;

// A left click on the centre of `widget` as the window system delivers one: its press and its
// release both wait in the window system's queue before the application handles either, as a
// short click (a tap, a synthetic click) arrives. The caller lets the event loop run.
void QueueClick(QWidget *widget);
