/*
 * Converts between &HBBGGRR colour numbers and QColor, resolving negative numbers through a table
 * of system colours to the current application palette. It also gives the 16 fixed QBColor values
 * and judges text readability. Contrast computes a ratio of sRGB relative luminances, and
 * ReadableText applies a threshold of 3 to it. ShowReadableText uses them to pick a label's text
 * colour against the widget that lies behind it.
 */
#include "platformwidgets/Colors.h"

#include "platform/VbError.h"

#include <QGuiApplication>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace platformwidgets {

namespace {

struct SystemColor
{
    qint32 number;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// Searched linearly by number; grey text is the only entry taken from the Disabled colour group.
constexpr SystemColor kSystemColors[] = {
    { vbWindowBackground, QPalette::Active, QPalette::Base },
    { vbWindowText, QPalette::Active, QPalette::Text },
    { vbHighlight, QPalette::Active, QPalette::Highlight },
    { vbHighlightText, QPalette::Active, QPalette::HighlightedText },
    { vbButtonFace, QPalette::Active, QPalette::Button },
    { vbButtonShadow, QPalette::Active, QPalette::Dark },
    { vbGrayText, QPalette::Disabled, QPalette::Text },
    { vbButtonText, QPalette::Active, QPalette::ButtonText },
    { vb3DHighlight, QPalette::Active, QPalette::Light },
    { vbInfoText, QPalette::Active, QPalette::ToolTipText },
    { vbInfoBackground, QPalette::Active, QPalette::ToolTipBase },
};

} // namespace

QColor VbColor(qint32 bgr)
{
    if (bgr < 0) {
        for (const SystemColor &c : kSystemColors) {
            if (c.number == bgr)
                return QGuiApplication::palette().color(c.group, c.role);
        }
        // A negative number with no table entry gives an invalid QColor.
        return QColor();
    }
    // Red comes from the lowest byte: vbRed, 0x0000FF, gives red 255, green 0, blue 0. Bits above
    // the third byte are dropped.
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

qint32 ToVbColor(const QColor &color)
{
    // Alpha is dropped, and the result is never negative, so a palette colour comes back as a
    // plain RGB number and not as a system colour.
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

qint32 QBColor(int index)
{
    static constexpr qint32 kColors[16] = {
        0x000000,
        0x800000,
        0x008000,
        0x808000,
        0x000080,
        0x800080,
        0x008080,
        0xC0C0C0,
        0x808080,
        0xFF0000,
        0x00FF00,
        0xFFFF00,
        0x0000FF,
        0xFF00FF,
        0x00FFFF,
        0xFFFFFF,
    };
    // Indices outside 0..15 throw error 5 before the table is read.
    if (index < 0 || index > 15)
        throw platform::VbError(5, QStringLiteral("Invalid procedure call or argument"));
    return kColors[index];
}

double Contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto linear = [](double v) {
            // sRGB linearisation: dark channel values scale linearly, the rest follow the 2.4
            // power curve.
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 offsets keep the ratio finite. White on black gives (1 + 0.05) / (0 + 0.05) = 21,
    // equal colours give 1, and swapping the arguments changes nothing.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableText(const QColor &text, const QColor &background, const QColor &fallback)
{
    return Contrast(text, background) >= 3.0 ? text : fallback;
}

void ShowReadableText(QWidget *label, const QColor &text, const QWidget *ground)
{
    QPalette palette = label->palette();
    // A label painting its own background keeps `text` unchecked. Only otherwise is `ground` read,
    // so `ground` is dereferenced in that branch alone.
    palette.setColor(QPalette::WindowText,
        label->autoFillBackground()
            ? text
            : ReadableText(text, ground->palette().color(ground->backgroundRole()),
                ground->palette().color(QPalette::WindowText)));
    label->setPalette(palette);
}

} // namespace platformwidgets
