/*
 * Keeps a decoded picture's pixels until the graphics thread first asks for its texture, then
 * frees them; the destructor releases the texture from whichever thread drops the last reference.
 */
#include "slide.h"

#include <obs.h>

Slide::Slide(std::string path, PictureSize size, std::unique_ptr<uint8_t[]> pixels)
    : file(std::move(path)), pictureSize(size), pixels(std::move(pixels))
{
}

Slide::~Slide()
{
    if (!made)
        return;
    // The graphics thread may hold the last reference.
    const bool onGraphicsThread = gs_get_context() != nullptr;
    if (!onGraphicsThread)
        obs_enter_graphics();
    gs_texture_destroy(made);
    if (!onGraphicsThread)
        obs_leave_graphics();
}

gs_texture_t *Slide::texture()
{
    if (pixels) {
        const uint8_t *levels[1] = {pixels.get()};
        made = gs_texture_create(pictureSize.cx, pictureSize.cy, GS_RGBA, 1, levels, 0);
        // The pixels go even when creation failed, so a failed texture is never retried and stays
        // null.
        pixels.reset();
    }
    return made;
}
