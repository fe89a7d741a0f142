#pragma once

#include <QColor>

class QWidget;

namespace platformwidgets {

// Colours are numbers &HBBGGRR: red in the lowest byte.
constexpr qint32 vbBlack = 0x000000;
constexpr qint32 vbRed = 0x0000FF;
constexpr qint32 vbGreen = 0x00FF00;
constexpr qint32 vbYellow = 0x00FFFF;
constexpr qint32 vbBlue = 0xFF0000;
constexpr qint32 vbMagenta = 0xFF00FF;
constexpr qint32 vbCyan = 0xFFFF00;
constexpr qint32 vbWhite = 0xFFFFFF;

// System colours (&H800000xx) follow the application palette.
constexpr qint32 vbWindowBackground = qint32(0x80000005);
constexpr qint32 vbWindowText = qint32(0x80000008);
constexpr qint32 vbHighlight = qint32(0x8000000D);
constexpr qint32 vbHighlightText = qint32(0x8000000E);
constexpr qint32 vbButtonFace = qint32(0x8000000F);
constexpr qint32 vbButtonShadow = qint32(0x80000010);
constexpr qint32 vbGrayText = qint32(0x80000011);
constexpr qint32 vbButtonText = qint32(0x80000012);
constexpr qint32 vb3DHighlight = qint32(0x80000014);
constexpr qint32 vbInfoText = qint32(0x80000017);
constexpr qint32 vbInfoBackground = qint32(0x80000018);

// A system colour without a palette role here gives an invalid QColor.
QColor VbColor(qint32 bgr);
qint32 ToVbColor(const QColor &color);
// The 16 classic colours, index 0 to 15; another index throws VbError 5.
qint32 QBColor(int index);

// The contrast of two colours, 1 (none) to 21, reckoned from their relative luminance.
double Contrast(const QColor &a, const QColor &b);
// `text` when it stays readable on `background` (contrast 3 or more), else `fallback`.
QColor ReadableText(const QColor &text, const QColor &background, const QColor &fallback);
// Gives `label` the text colour `text`. Without a background of its own the label's text lies on
// `ground`'s: a colour that would vanish there gives way to `ground`'s own text colour.
void ShowReadableText(QWidget *label, const QColor &text, const QWidget *ground);

} // namespace platformwidgets
