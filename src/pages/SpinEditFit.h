#pragma once

#include <QString>
#include <QStringList>

namespace datapoints {
class SpinEdit;
} // namespace datapoints

namespace pages {

// The twips a spin edit's caption needs for the widest of `captions` in the caption's font, bold
// or not (the pages mark the captions of inputs in use bold).
int CaptionTwips(const datapoints::SpinEdit *spin, const QStringList &captions);

// Sizes a spin edit for its texts: a caption `captionTwips` wide beside (alignment 0) or above
// (alignment 1) a text box that shows `longest` whole (empty: the box keeps its width). A layout
// then keeps the spin edit at that size.
void FitSpinEdit(
    datapoints::SpinEdit *spin, int alignment, int captionTwips, const QString &longest);

} // namespace pages
