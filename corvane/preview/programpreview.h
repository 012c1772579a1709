#pragma once

// Draws the program (output channel 0) into a display, letterboxed to keep
// the canvas's proportions.

#include "displaydrawing.h"

#include <obs.hpp>

class ProgramPreview : public DisplayDrawing {
    Q_OBJECT

public:
    // Draws once display has created its libobs display; stops when this
    // object or the display goes, whichever is first.
    explicit ProgramPreview(OBSQTDisplay *display);
};

// The drawing itself: source into a cx x cy display, letterboxed.
void drawLetterboxed(obs_source_t *source, uint32_t cx, uint32_t cy);

// source (w x h, sides of at least 1) drawn into the viewport at (x, y) of
// width x height display pixels, in linear sRGB.
void drawInViewport(obs_source_t *source, uint32_t w, uint32_t h, int x, int y, int width,
                    int height);
