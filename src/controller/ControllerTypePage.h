#pragma once

#include "pages/PageSkeleton.h"

namespace controller {

// A page of a controller type: it knows the type by its identity and writes only to ticked
// targets that run the same type (the matching write), each target on its own.
class ControllerTypePage : public pages::PageSkeleton
{
    Q_OBJECT

protected:
    using pages::PageSkeleton::PageSkeleton;

    bool WriteChanges() override;
    // The edit handlers' common step: the page's CP item (by position) is changed and Write follows
    // the write permission. Showing a read value changes nothing.
    void MarkChanged(qint32 position = 1);

    // Moves a control that keeps its own size; twips.
    static void MoveTo(QWidget *w, int left, int top);
    // An option or check box as wide as its text: it takes clicks only on its box and text.
    static void PlaceButton(QWidget *w, int left, int top);

    QString m_matrixKey; // the controller type's identity
    bool m_decoding = false;
};

} // namespace controller
