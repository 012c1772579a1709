/*
 * Checks parseSize on a good size and on malformed or out-of-range text, and fit on wide, tall,
 * same-shape and empty pictures.
 */
#include "slidelayout.h"

#include <gtest/gtest.h>

using namespace slidelayout;

TEST(SlideLayout, ParseSize)
{
    EXPECT_EQ(parseSize("1920x1080")->cx, 1920u);
    EXPECT_EQ(parseSize("1920x1080")->cy, 1080u);
    // "99999x1" scans but passes the 16384 side limit; "1920x1080x2" fails because a character
    // follows the height.
    for (const char *bad : {"", "1920", "1920x", "x1080", "0x1080", "1920x0",
                            "1920*1080", "1920x1080x2", "abc", "99999x1"})
        EXPECT_FALSE(parseSize(bad).has_value()) << bad;
}

TEST(SlideLayout, FitKeepsAspectAndCentres)
{
    // Tall case: 50x100 in 320x180 takes the height ratio 1.8, giving 90x180 centred at x = (320 -
    // 90) / 2 = 115.
    struct Case {
        Size picture, area;
        Rect rect;
    } cases[] = {
        {{100, 50}, {320, 180}, {0, 10, 320, 160}},    // wide: bands top and bottom
        {{50, 100}, {320, 180}, {115, 0, 90, 180}},    // tall: bands left and right
        {{640, 360}, {320, 180}, {0, 0, 320, 180}},    // same shape, scaled down
        {{0, 0}, {320, 180}, {0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        const Rect r = fit(c.picture, c.area);
        // EXPECT_FLOAT_EQ allows a few units in the last place, so float rounding in fit does not
        // break the exact expected values.
        EXPECT_FLOAT_EQ(r.x, c.rect.x);
        EXPECT_FLOAT_EQ(r.y, c.rect.y);
        EXPECT_FLOAT_EQ(r.cx, c.rect.cx);
        EXPECT_FLOAT_EQ(r.cy, c.rect.cy);
    }
}
