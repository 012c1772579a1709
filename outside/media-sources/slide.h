#pragma once

// One decoded picture of the slideshow. Its pixels wait in memory until the
// slide is first drawn; then its texture is made (on the graphics thread)
// and the pixels go.

#include "picturerows.h"

#include <graphics/graphics.h>

#include <memory>
#include <string>
#include <vector>

class Slide
{
public:
    // pixels: size.cx x size.cy RGBA with premultiplied alpha.
    Slide(std::string path, PictureSize size, std::unique_ptr<uint8_t[]> pixels);
    ~Slide();
    Slide(const Slide &) = delete;
    Slide &operator=(const Slide &) = delete;

    const std::string &path() const { return file; }
    // Never changes: safe from any thread.
    PictureSize size() const { return pictureSize; }
    // On the graphics thread only: the texture, made on the first call
    // (which takes long for a large picture). Null when it could not be made.
    gs_texture_t *texture();

private:
    const std::string file;
    const PictureSize pictureSize;
    std::unique_ptr<uint8_t[]> pixels;
    gs_texture_t *made = nullptr;
};

// Shared: the graphics thread keeps the slide it draws while the set it
// belongs to may be replaced.
using Slides = std::vector<std::shared_ptr<Slide>>;
