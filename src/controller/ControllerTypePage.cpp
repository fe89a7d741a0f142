/*
 * Writes a controller type page's changes through the matching write to the ticked targets, and
 * records edits as changes to the page's CP items. Placement helpers position controls in twips.
 */
#include "controller/ControllerTypePage.h"

#include "controllerfile/ControllerMatrix.h"
#include "platform/Geometry.h"

#include <QPushButton>

namespace controller {

bool ControllerTypePage::WriteChanges()
{
    if (!m_write)
        return false;
    if (EndWriteIfNothingChanged())
        return true;
    const datapoints::LonMarkObjectList targets = TickedTargets();
    if (NothingTicked(targets))
        return false;
    // Write, Read and Reset are disabled for the duration of the write. Afterwards Write stays
    // enabled only if the write was not done and the page may write.
    SetWriteEnabled(false);
    btnRead->setEnabled(false);
    btnReset->setEnabled(false);
    controllerfile::MatchingWriteResult result;
    // An error caught by Guard counts as a write not done, so Write is offered again.
    if (!Guard("write",
            [&] { result = controllerfile::MatchingWrite(*this, CpItems(), m_lmObj, targets); }))
        result.Ok = false;
    SetWriteEnabled(!result.WriteDone() && m_write);
    btnRead->setEnabled(m_read);
    btnReset->setEnabled(m_write);
    return result.WriteDone();
}

void ControllerTypePage::MarkChanged(qint32 position)
{
    // While values are being decoded for display, or when the page has no items, an edit handler's
    // call changes nothing.
    if (m_decoding || CpItems().Count() == 0)
        return;
    CpItems().Item(position)->SetChanged(true);
    SetWriteEnabled(m_write);
}

void ControllerTypePage::MoveTo(QWidget *w, int left, int top)
{
    // Positions are given in twips and converted to pixels.
    w->move(platform::TwipsToPixels(left), platform::TwipsToPixels(top));
}

void ControllerTypePage::PlaceButton(QWidget *w, int left, int top)
{
    MoveTo(w, left, top);
    w->resize(w->sizeHint());
}

} // namespace controller
