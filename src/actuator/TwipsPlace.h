#pragma once

#include "platform/Geometry.h"

#include <QWidget>

// Places a control of the motor tool windows, given in twips.
inline void PlaceInTwips(QWidget *w, int left, int top, int width, int height)
{
    using platform::TwipsToPixels;
    w->setGeometry(
        TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}
