#pragma once

// Whether a window shows every control whole at the size it has: each fault names the window, the
// control and what is wrong.

#include <QStringList>

class QWidget;

namespace fits {

// Faults of `window` (a page inside the main window, or a window of its own) as it is now:
// - a visible control not wholly inside the visible part of the window: its own window, the MDI
//   area for a page, or the content of a scroll area it sits in (which the user can scroll to);
// - a scroll area that cannot scroll in a direction in which its content is larger;
// - a label, push button, check box or option whose text (its own font, with the style's
//   margins and indicator) is wider or higher than the control; a group box narrower than its
//   title and contents;
// - a header section narrower than its text;
// - a text box too narrow for the text it shows;
// - a spin edit's caption beside its box but off the box's line;
// - a control of a scroll area's content that its scroll bars cannot bring into view, or a scroll
//   bar whose far end does not show the content's far edge;
// - two scroll bars of one direction drawn over each other;
// - a dialog narrower than its title with the frame's buttons.
// A status panel whose text is cut is readable when its tooltip holds the whole text.
QStringList WindowFaults(QWidget *window);

} // namespace fits
