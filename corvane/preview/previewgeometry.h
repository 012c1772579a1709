#pragma once

// Where the program picture goes in the preview, and where a pointer in the
// preview lands on the web page. Pure arithmetic for the preview's draw
// callback and its event filter.

#include <cstdint>

namespace previewgeometry {

struct Letterbox {
    int x = 0;      // viewport origin in the display, pixels
    int y = 0;
    int width = 0;  // viewport size, pixels
    int height = 0;
    float scale = 1; // display pixels per canvas pixel
};

// The canvas (w x h) drawn into a display of cx x cy pixels, proportions
// kept and centred. Sizes below 1 count as 1.
Letterbox letterbox(uint32_t cx, uint32_t cy, uint32_t w, uint32_t h);

struct PagePoint {
    int x = 0;
    int y = 0;
    bool inside = false;
};

// A pointer at (x, y) in widget coordinates of a preview whose pixel size is
// previewWidth x previewHeight, on a page of pageWidth x pageHeight, with
// the window's device-pixel ratio.
PagePoint mapToPage(double x, double y, double devicePixelRatio,
                    uint32_t previewWidth, uint32_t previewHeight,
                    uint32_t pageWidth, uint32_t pageHeight);

} // namespace previewgeometry
