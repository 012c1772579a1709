// Where the page browser draws its page and where a pointer lands on it.

#include "pagebrowsergeometry.h"

#include <gtest/gtest.h>

#include <string>

TEST(PageBrowserGeometry, PointerPositionsOnThePage)
{
    const struct {
        double x, y, ratio;
        uint32_t W, H, w, h; // display in device pixels, page
        int pageX, pageY;
        bool inside;
    } cases[] = {
        // A square display, a 16:9 page: drawn 400 x 225, bands above and below.
        {200, 200, 1, 400, 400, 1600, 900, 800, 448, true},
        {0, 88, 1, 400, 400, 1600, 900, 0, 0, true},
        {0, 87, 1, 400, 400, 1600, 900, 0, -4, false},
        {400, 313, 1, 400, 400, 1600, 900, 1600, 900, true},
        {400, 314, 1, 400, 400, 1600, 900, 1600, 904, false},
        {401, 200, 1, 400, 400, 1600, 900, 1604, 448, false},
        // A wide display: drawn 177 x 100 in the middle, bands left and right.
        {250, 51, 1, 500, 100, 320, 180, 158, 91, true},
        {162, 11, 1, 500, 100, 320, 180, 0, 19, true},
        {161, 11, 1, 500, 100, 320, 180, -1, 19, false},
        {160, 11, 1, 500, 100, 320, 180, -3, 19, false},
        {340, 11, 1, 500, 100, 320, 180, 320, 19, true},
        {341, 11, 1, 500, 100, 320, 180, 322, 19, false},
        // Device pixels: positions scaled by the ratio and rounded first.
        {100.4, 100.3, 1.5, 600, 600, 1600, 900, 402, 48, true},
        {100.4, 50.3, 1.5, 600, 600, 1600, 900, 402, -152, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " in " +
                     std::to_string(c.W) + "x" + std::to_string(c.H));
        const previewgeometry::PagePoint point =
            pagebrowsergeometry::mapToPage(c.x, c.y, c.ratio, c.W, c.H, c.w, c.h);
        EXPECT_EQ(point.x, c.pageX);
        EXPECT_EQ(point.y, c.pageY);
        EXPECT_EQ(point.inside, c.inside);
    }
}

TEST(PageBrowserGeometry, PageCentredInTheDisplay)
{
    const struct {
        uint32_t cx, cy, w, h;
        int x, y, width, height;
    } cases[] = {
        {400, 400, 1600, 900, 0, 88, 400, 225},
        {500, 100, 320, 180, 162, 0, 177, 100},
        {501, 101, 320, 180, 161, 0, 179, 101},
        {320, 180, 320, 180, 0, 0, 320, 180},
        {0, 0, 0, 0, 0, 0, 1, 1}, // nothing to show yet
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.cx) + "x" + std::to_string(c.cy));
        const pagebrowsergeometry::Viewport box =
            pagebrowsergeometry::viewport(c.cx, c.cy, c.w, c.h);
        EXPECT_EQ(box.x, c.x);
        EXPECT_EQ(box.y, c.y);
        EXPECT_EQ(box.width, c.width);
        EXPECT_EQ(box.height, c.height);
    }
}
