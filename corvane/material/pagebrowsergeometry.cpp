/*
 * Fits a page into a display with its proportions kept. drawn picks the limiting side and the
 * pixel scale, viewport centres that box, and mapToPage reverses the mapping for a pointer in
 * device pixels, giving page coordinates with an inside flag.
 */
#include "pagebrowsergeometry.h"

#include <algorithm>
#include <cmath>

namespace pagebrowsergeometry {

namespace {

// The page drawn into W x H: drawn width and height, and display pixels
// per page pixel.
struct Drawn {
    int width = 0;
    int height = 0;
    double scale = 1;
};

Drawn drawn(int W, int H, uint32_t pageWidth, uint32_t pageHeight)
{
    // Zero page sizes count as 1, so the aspect ratio never divides by zero.
    const double w = std::max<uint32_t>(pageWidth, 1);
    const double h = std::max<uint32_t>(pageHeight, 1);
    const double aspect = w / h;
    Drawn d;
    // A display wider than the page fills its height. For a 500x100 display and a 320x180 page,
    // the width is int(100*1.78) = 177 and the scale is 100/180.
    if (double(W) / double(H) > aspect) {
        d.width = int(H * aspect);
        d.height = H;
        d.scale = H / h;
    } else {
        d.width = W;
        d.height = int(W / aspect);
        d.scale = W / w;
    }
    return d;
}

} // namespace

Viewport viewport(uint32_t cx, uint32_t cy, uint32_t w, uint32_t h)
{
    const int W = int(std::max<uint32_t>(cx, 1));
    const int H = int(std::max<uint32_t>(cy, 1));
    const Drawn d = drawn(W, H, w, h);
    // Halves are taken separately: a 400x400 display with a drawn height of 225 gives y = 200 -
    // 112 = 88.
    return {W / 2 - d.width / 2, H / 2 - d.height / 2, d.width, d.height};
}

previewgeometry::PagePoint mapToPage(double x, double y, double devicePixelRatio,
                                     uint32_t displayWidth, uint32_t displayHeight,
                                     uint32_t pageWidth, uint32_t pageHeight)
{
    const int px = int(std::round(x * devicePixelRatio));
    const int py = int(std::round(y * devicePixelRatio));
    const int W = int(std::max<uint32_t>(displayWidth, 1));
    const int H = int(std::max<uint32_t>(displayHeight, 1));
    const Drawn d = drawn(W, H, pageWidth, pageHeight);

    previewgeometry::PagePoint point;
    // Halves are compared the same way viewport takes them, so the offsets below match the drawn
    // box.
    if (d.width / 2 >= W / 2) {
        // Full width: bands above and below.
        point.x = int(px / d.scale);
        // For a pointer at (200,200) in a 400x400 display on a 1600x900 page: x = 200/0.25 = 800
        // and y = (112+200-200)/0.25 = 448.
        point.y = int((d.height / 2 + py - H / 2) / d.scale);
    } else {
        // Full height: bands left and right.
        point.x = int((px + d.width / 2 - W / 2) / d.scale);
        point.y = int(py / d.scale);
    }
    // The bounds include pageWidth and pageHeight themselves, so a pointer on the far edge counts
    // as inside.
    point.inside = point.x >= 0 && point.x <= int(pageWidth) && point.y >= 0 &&
                   point.y <= int(pageHeight);
    return point;
}

} // namespace pagebrowsergeometry
