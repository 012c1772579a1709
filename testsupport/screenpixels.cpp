/*
 * Reads single pixels of the X root window through its own display connection, scales each masked
 * channel of the server's pixel value to 0 to 255, and compares colours within a tolerance.
 */
#include "screenpixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace {

// A channel given by its mask in the pixel, as 0 ... 255.
uint8_t channel(unsigned long pixel, unsigned long mask)
{
    if (!mask)
        return 0;
    int shift = 0;
    // Finds the mask's lowest set bit: a 5-bit mask 0xF800 gives shift 11 and max 31, so a raw
    // value of 31 becomes 255 and 16 becomes 131.
    while (!((mask >> shift) & 1))
        ++shift;
    const unsigned long max = mask >> shift;
    return uint8_t(((pixel & mask) >> shift) * 255 / max);
}

} // namespace

ScreenPixels::ScreenPixels() : display(XOpenDisplay(nullptr)) {}

ScreenPixels::~ScreenPixels()
{
    if (display)
        XCloseDisplay(static_cast<Display *>(display));
}

Bgra ScreenPixels::at(int x, int y) const
{
    auto *d = static_cast<Display *>(display);
    if (!d)
        return {0, 0, 0, 0};
    // A 1x1 image at (x, y); with no connection or no image the result is transparent black.
    XImage *image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return {0, 0, 0, 0};
    const unsigned long pixel = XGetPixel(image, 0, 0);
    const Bgra colour{channel(pixel, image->blue_mask), channel(pixel, image->green_mask),
                      channel(pixel, image->red_mask), 255};
    XDestroyImage(image);
    return colour;
}

bool near(Bgra seen, int r, int g, int b, int tolerance)
{
    return std::abs(seen.r - r) <= tolerance && std::abs(seen.g - g) <= tolerance &&
           std::abs(seen.b - b) <= tolerance;
}
