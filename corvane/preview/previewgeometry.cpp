/*
 * Places a canvas letterboxed into a display, and maps a pointer in a display back to page pixels
 * by the same rule, so drawing and input agree. letterbox returns the viewport and scale.
 * mapToPage rebuilds the same band offsets from the preview's pixel size, then divides out the
 * scale.
 */
#include "previewgeometry.h"

#include <algorithm>
#include <cmath>

namespace previewgeometry {

Letterbox letterbox(uint32_t cx, uint32_t cy, uint32_t w, uint32_t h)
{
    const double sw = std::max<uint32_t>(w, 1);
    const double sh = std::max<uint32_t>(h, 1);
    const double dw = std::max<uint32_t>(cx, 1);
    const double dh = std::max<uint32_t>(cy, 1);

    double drawnWidth, drawnHeight, scale;
    // The display is relatively wider than the canvas, so the picture fills the height with bands
    // left and right. E.g. a 1000x300 display and a 1920x1080 canvas give width
    // trunc(300*1920/1080) = 533 and x = int(467*0.5) = 233.
    if (dw / dh > sw / sh) {
        drawnHeight = dh;
        drawnWidth = std::trunc(dh * sw / sh);
        scale = dh / sh;
    } else {
        drawnWidth = dw;
        drawnHeight = std::trunc(dw / (sw / sh));
        scale = dw / sw;
    }

    Letterbox box;
    box.x = int((dw - drawnWidth) * 0.5);
    box.y = int((dh - drawnHeight) * 0.5);
    box.width = int(sw * scale);
    box.height = int(sh * scale);
    box.scale = float(scale);
    return box;
}

PagePoint mapToPage(double x, double y, double devicePixelRatio,
                    uint32_t previewWidth, uint32_t previewHeight,
                    uint32_t pageWidth, uint32_t pageHeight)
{
    const double px = std::round(x * devicePixelRatio);
    const double py = std::round(y * devicePixelRatio);
    const double W = std::max<uint32_t>(previewWidth, 1);
    const double H = std::max<uint32_t>(previewHeight, 1);
    const double w = std::max<uint32_t>(pageWidth, 1);
    const double h = std::max<uint32_t>(pageHeight, 1);
    const double aspect = w / h;

    const bool wider = W / H > aspect;
    // The band offsets are truncated the way letterbox truncates, so that a pointer lines up with
    // the picture as it was drawn.
    const double offsetX = wider ? std::trunc((W - std::trunc(H * aspect)) * 0.5) : 0;
    const double offsetY = wider ? 0 : std::trunc((H - std::trunc(W / aspect)) * 0.5);
    const double r = wider ? H / h : W / w;

    // Floor, not truncation: a pointer just left of or above the page (in
    // the band) must not round onto its first column or row.
    PagePoint point;
    // An offsetX of at least 1 means bands left and right; otherwise any bands are above and
    // below. E.g. a 600x600 preview of a 1920x1080 page gives offsetY = trunc((600-337)/2) = 131
    // and r = 0.3125, so pointer y 300 maps to floor(169/0.3125) = 540.
    if (offsetX >= 1) {
        point.x = int(std::floor((px - offsetX) / r));
        point.y = int(std::floor(py / r));
    } else {
        point.x = int(std::floor(px / r));
        point.y = int(std::floor((py - offsetY) / r));
    }
    point.inside = point.x >= 0 && point.x <= int(w) && point.y >= 0 && point.y <= int(h);
    return point;
}

} // namespace previewgeometry
