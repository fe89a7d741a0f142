#pragma once

#include <QCoreApplication>
#include <QEvent>

namespace actuator {

// Lays out now what waits for the next turn of the event loop: the sizes a page sets while it
// opens are in place when it shows.
inline void SettleLayouts()
{
    // Each pass may ask the enclosing layouts again (group, body, scroll area, page).
    for (int pass = 0; pass < 4; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

} // namespace actuator
