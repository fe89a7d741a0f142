#pragma once

#include <QtGlobal>

class QEvent;

namespace platformwidgets {

constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;

// 0x8000 while the key or button is down; 0x0001 when it went down since the last call for it
// (reading clears that latch, so an earlier press can be discarded by one read).
qint16 GetAsyncKeyState(int virtualKey);

// Installs, once, the application event filter that tracks the keys and mouse buttons above.
void InstallInputStateFilter();
// What that filter does with an event: a filter that drops input before it gets there (the busy
// lock's) hands it here first, so a press of Esc still counts.
void TrackInput(const QEvent *event);

// For tests.
void SetKeyDown(int virtualKey, bool down); // going down also latches
void LatchKeyPress(int virtualKey);
void ResetInputState();

} // namespace platformwidgets
