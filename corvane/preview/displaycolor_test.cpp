/*
 * Checks the display widget's plain helpers and the preview's modifier flags, with no libobs or
 * window involved.
 */
#include "obsqtdisplay.h"
#include "previewinteraction.h"

#include <gtest/gtest.h>

TEST(DisplayWidget, ColourPacksRedLowAlphaHigh)
{
    // 29 is 0x1d, 23 is 0x17 and 24 is 0x18: red lands in the lowest byte and alpha 255 in the
    // highest, giving 0xff18171d.
    EXPECT_EQ(packDisplayColor(QColor(29, 23, 24, 255)), 0xff18171du);
    EXPECT_EQ(packDisplayColor(QColor(0x11, 0x22, 0x33, 0x44)), 0x44332211u);
    EXPECT_EQ(unpackDisplayColor(0x44332211u), QColor(0x11, 0x22, 0x33, 0x44));
}

TEST(DisplayWidget, PixelSizeRoundsEachSide)
{
    struct Case {
        QSize logical;
        qreal ratio;
        QSize pixels;
    } cases[] = {
        {{400, 300}, 1.0, {400, 300}},
        {{400, 300}, 1.5, {600, 450}},
        {{401, 301}, 1.5, {602, 452}}, // 601.5 and 451.5 round up
        {{0, 0}, 2.0, {0, 0}},
    };
    // Each side is rounded on its own, and a zero size stays zero here rather than being clamped.
    for (const Case &c : cases)
        EXPECT_EQ(pixelSize(c.logical, c.ratio), c.pixels) << c.ratio;
}

TEST(PreviewInteraction, ModifierFlags)
{
    EXPECT_EQ(PreviewInteraction::modifiers(Qt::ShiftModifier), 2u);
    EXPECT_EQ(PreviewInteraction::modifiers(Qt::ControlModifier | Qt::AltModifier), 12u);
    EXPECT_EQ(PreviewInteraction::modifiers(Qt::MetaModifier), 128u);
    // Mouse buttons share one flag word with keyboard modifiers; the 34 expected in the next case
    // has Shift's 2 set alongside the middle button's bits.
    EXPECT_EQ(PreviewInteraction::modifiers({}, Qt::LeftButton | Qt::RightButton), 80u);
    EXPECT_EQ(PreviewInteraction::modifiers(Qt::ShiftModifier, Qt::MiddleButton), 34u);
}
