#pragma once

// Reads what the X server shows: pixels of the root window, after any
// compositing, as a viewer of the screen would see them.

#include "obsengine.h"

#include <vector>

class ScreenPixels {
public:
    // Its own connection to the server of $DISPLAY.
    ScreenPixels();
    ~ScreenPixels();

    ScreenPixels(const ScreenPixels &) = delete;
    ScreenPixels &operator=(const ScreenPixels &) = delete;

    bool connected() const { return display != nullptr; }
    // The colour shown at (x, y) of the screen; alpha is 255.
    Bgra at(int x, int y) const;

private:
    void *display = nullptr;
};

// Whether each channel of seen is within tolerance of (r, g, b).
bool near(Bgra seen, int r, int g, int b, int tolerance);
