#include "previewgeometry.h"

#include <gtest/gtest.h>

using namespace previewgeometry;

TEST(PreviewGeometry, LetterboxKeepsTheCanvasProportionsCentred)
{
    struct Case {
        uint32_t cx, cy, w, h;
        int x, y, width, height;
    } cases[] = {
        // 16:9 in a square: full width, equal bands above and below
        {600, 600, 1920, 1080, 0, 131, 600, 337},
        // 16:9 in a wide display: full height, bands left and right
        {1000, 300, 1920, 1080, 233, 0, 533, 300},
        // same proportions: no bands
        {960, 540, 1920, 1080, 0, 0, 960, 540},
        // sizes 0 count as 1
        {100, 100, 0, 0, 0, 0, 100, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.cx) + "x" + std::to_string(c.cy));
        const Letterbox box = letterbox(c.cx, c.cy, c.w, c.h);
        EXPECT_EQ(box.x, c.x);
        EXPECT_EQ(box.y, c.y);
        EXPECT_EQ(box.width, c.width);
        EXPECT_EQ(box.height, c.height);
    }
}

TEST(PreviewGeometry, PointerMapsOntoThePage)
{
    struct Case {
        double x, y, ratio;
        uint32_t W, H;
        int px, py;
        bool inside;
    } cases[] = {
        // square preview 600x600 showing a 1920x1080 page: bands of 131 px
        {300, 300, 1.0, 600, 600, 960, 540, true},
        {300, 131, 1.0, 600, 600, 960, 0, true},
        {300, 50, 1.0, 600, 600, 960, -260, false},   // in the top band
        {300, 560, 1.0, 600, 600, 960, 1372, false},  // in the bottom band
        // wide preview 1000x300: bands of 233 px left and right
        {500, 150, 1.0, 1000, 300, 961, 540, true},
        {100, 150, 1.0, 1000, 300, -479, 540, false}, // left band
        {232, 150, 1.0, 1000, 300, -4, 540, false},   // just left of the page
        // device-pixel ratio 1.5: a 400x400 widget is 600x600 pixels
        {200, 200, 1.5, 600, 600, 960, 540, true},
        {200, 30, 1.5, 600, 600, 960, -276, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " @" +
                     std::to_string(c.ratio));
        const PagePoint p = mapToPage(c.x, c.y, c.ratio, c.W, c.H, 1920, 1080);
        EXPECT_EQ(p.x, c.px);
        EXPECT_EQ(p.y, c.py);
        EXPECT_EQ(p.inside, c.inside);
    }
}

// A preview larger than the page (each page pixel two display pixels): the
// display pixel just above the page is outside, not row 0.
TEST(PreviewGeometry, TheBandNextToThePageIsOutsideEvenWhenZoomedIn)
{
    // 960x540 page in a 1920x1920 preview: drawn 1920x1080 from y = 420.
    EXPECT_FALSE(mapToPage(960, 419, 1.0, 1920, 1920, 960, 540).inside);
    EXPECT_EQ(mapToPage(960, 419, 1.0, 1920, 1920, 960, 540).y, -1);
    EXPECT_TRUE(mapToPage(960, 420, 1.0, 1920, 1920, 960, 540).inside);
    EXPECT_EQ(mapToPage(960, 420, 1.0, 1920, 1920, 960, 540).y, 0);
}
