#pragma once

#include "platform/Timing.h"

#include <QPointer>
#include <QWidget>
#include <QtGlobal>
#include <optional>

namespace core {

// Mouse pointer numbers of a window.
constexpr qint16 vbDefault = 0;
constexpr qint16 vbArrow = 1;
constexpr qint16 vbSizeWE = 9;
constexpr qint16 vbHourglass = 11;

// A window's mouse pointer by number, kept in its dynamic property "MousePointer" and shown as
// its cursor (0 gives back the default cursor).
qint16 MousePointer(const QWidget *frm);
void SetMousePointer(QWidget *frm, qint16 pointer);

// The busy cursor: shows the hourglass and locks the input controls of every open window while a
// long operation runs; releasing it (or destroying it) unlocks them again.
//
// Locks nest: a control stays locked while any lock that took it is held, and returns to the
// state it had before the first of them once the last one is released, in whatever order the
// locks go. Controls tagged "Visible" (push buttons, labels) are left alone.
//
// While it locks, the operation is the user's work that pumps events: host commands wait.
class CMouser
{
public:
    CMouser();
    ~CMouser();
    CMouser(const CMouser &) = delete;
    CMouser &operator=(const CMouser &) = delete;

    // The pointer of frm (the main window when frm is null) becomes `pointer`; locks nothing.
    void SetCursor(QWidget *frm, qint16 pointer);
    // Locks every open window, then the hourglass as SetCursor(frm, 11).
    void SetBusy(QWidget *frm = nullptr);
    // Unlocks what this object locked and gives its window the pointer back; once only.
    void ReleaseLinks();
    // The west-east sizing pointer, as SetCursor(frm, 9).
    void SetTrackWE(QWidget *frm);

private:
    void LockAllForms();
    void UnlockAllForms();

    QPointer<QWidget> m_frm;
    qint16 m_pointer = vbDefault;
    quint64 m_id; // tells this object's locks and pointers from those of the others
    bool m_held = false; // a cursor was set or a lock taken, and not yet released
    bool m_locked = false;
    std::optional<platform::UserLoop> m_working; // while locked
};

} // namespace core
