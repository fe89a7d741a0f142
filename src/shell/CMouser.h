#pragma once

#include <QtGlobal>

class QWidget;

// The busy cursor: shows the hourglass and locks the input controls of every open window while a
// long operation runs; releasing it (or destroying it) unlocks them again.
class CMouser
{
public:
    CMouser();
    ~CMouser();
    CMouser(const CMouser &) = delete;
    CMouser &operator=(const CMouser &) = delete;

    void SetCursor(QWidget *frm, qint16 pointer);
    void SetBusy(QWidget *frm = nullptr);
    void ReleaseLinks();
};
