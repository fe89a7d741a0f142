#include "shell/CMouser.h"

// Placeholder until the busy cursor is built.
CMouser::CMouser() = default;
CMouser::~CMouser() = default;
void CMouser::SetCursor(QWidget *, qint16) {}
void CMouser::SetBusy(QWidget *) {}
void CMouser::ReleaseLinks() {}
