/*
 * Tests colour and geometry conversions: colours as 0xBBGGRR integers against QColor, a 16-entry
 * QBColor table that throws VbError 5 outside 0–15, system colours taken from the application
 * palette, and twip/pixel conversion at 15 twips per pixel with rounding.
 */
#include "platform/Geometry.h"
#include "platform/VbError.h"
#include "platformwidgets/Colors.h"

#include <QApplication>
#include <QPalette>
#include <gtest/gtest.h>

using namespace platform;
using namespace platformwidgets;

TEST(VbColors, RedIsInTheLowestByte)
{
    const struct
    {
        qint32 vb;
        QColor qt;
    } cases[] = {
        { vbBlack, Qt::black },
        { vbRed, Qt::red },
        { vbGreen, Qt::green },
        { vbBlue, Qt::blue },
        { vbYellow, Qt::yellow },
        { vbMagenta, Qt::magenta },
        { vbCyan, Qt::cyan },
        { vbWhite, Qt::white },
        { 0x123456, QColor(0x56, 0x34, 0x12) },
        { 0x0080FF, QColor(255, 128, 0) },
    };
    // 0x123456 gives red 0x56 and blue 0x12, and the reverse conversion must restore the integer.
    for (const auto &c : cases) {
        EXPECT_EQ(VbColor(c.vb), c.qt) << std::hex << c.vb;
        EXPECT_EQ(ToVbColor(c.qt), c.vb) << std::hex << c.vb;
    }
}

TEST(VbColors, QBColorGivesTheSixteenClassicColours)
{
    const qint32 expected[16] = {
        0x000000,
        0x800000,
        0x008000,
        0x808000,
        0x000080,
        0x800080,
        0x008080,
        0xC0C0C0,
        0x808080,
        vbBlue,
        vbGreen,
        vbCyan,
        vbRed,
        vbMagenta,
        vbYellow,
        vbWhite,
    };
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(QBColor(i), expected[i]) << i;
    // Both ends just outside 0–15 must throw VbError 5.
    for (int invalid : { -1, 16 }) {
        try {
            QBColor(invalid);
            ADD_FAILURE() << invalid;
        } catch (const VbError &e) {
            EXPECT_EQ(e.number(), 5);
        }
    }
}

// The saved palette is restored at the end, and an unmapped high-bit code gives an invalid QColor.
TEST(VbColors, SystemColoursFollowTheApplicationPalette)
{
    const QPalette saved = QApplication::palette();
    QPalette palette = saved;
    palette.setColor(QPalette::Active, QPalette::Button, QColor(1, 2, 3));
    palette.setColor(QPalette::Active, QPalette::Highlight, QColor(4, 5, 6));
    palette.setColor(QPalette::Active, QPalette::Base, QColor(7, 8, 9));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(10, 11, 12));
    QApplication::setPalette(palette);
    EXPECT_EQ(VbColor(vbButtonFace), QColor(1, 2, 3));
    EXPECT_EQ(VbColor(vbHighlight), QColor(4, 5, 6));
    EXPECT_EQ(VbColor(vbWindowBackground), QColor(7, 8, 9));
    EXPECT_EQ(VbColor(vbGrayText), QColor(10, 11, 12));
    EXPECT_FALSE(VbColor(qint32(0x80000063)).isValid());
    QApplication::setPalette(saved);
}

TEST(Twips, FifteenTwipsAreOnePixel)
{
    const struct
    {
        int twips;
        int pixels;
    } cases[] = { { 0, 0 }, { 7, 0 }, { 8, 1 }, { 15, 1 }, { 22, 1 }, { 23, 2 }, { -8, -1 },
        { 500, 33 }, { 1500, 100 } };
    // The values round to nearest: 7/15 ≈ 0.47 → 0, 8/15 ≈ 0.53 → 1, 23/15 ≈ 1.53 → 2, −8 → −1 and
    // 500 → 33.
    for (const auto &c : cases)
        EXPECT_EQ(TwipsToPixels(c.twips), c.pixels) << c.twips;
    EXPECT_EQ(PixelsToTwips(100), 1500);
    EXPECT_EQ(PixelsToTwips(-2), -30);
    EXPECT_EQ(TwipsToPixels(PixelsToTwips(37)), 37);
}
