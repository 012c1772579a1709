#pragma once

// Where the page browser draws its page in its display, and where a
// pointer in the display lands on the page. Pure arithmetic for the
// display's draw callback and its input.

#include "preview/previewgeometry.h"

#include <cstdint>

namespace pagebrowsergeometry {

struct Viewport {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The page (w x h) drawn into a display of cx x cy pixels, proportions kept
// and centred. Sizes below 1 count as 1.
Viewport viewport(uint32_t cx, uint32_t cy, uint32_t w, uint32_t h);

// A pointer at (x, y) in widget coordinates of a display of displayWidth x
// displayHeight device pixels with the window's device-pixel ratio, on a
// page of pageWidth x pageHeight. Takes the arguments of
// previewgeometry::mapToPage so that the preview's interaction can use it.
previewgeometry::PagePoint mapToPage(double x, double y, double devicePixelRatio,
                                     uint32_t displayWidth, uint32_t displayHeight,
                                     uint32_t pageWidth, uint32_t pageHeight);

} // namespace pagebrowsergeometry
