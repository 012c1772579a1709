#pragma once

// Where a picture goes inside the slideshow's area: fitted, aspect kept,
// centred.

#include <cstdint>
#include <optional>
#include <string>

namespace slidelayout {

struct Size {
    uint32_t cx = 0;
    uint32_t cy = 0;
};

struct Rect {
    float x, y, cx, cy;
};

// "1920x1080" -> 1920 x 1080; nothing for empty or malformed text.
std::optional<Size> parseSize(const std::string &text);

Rect fit(Size picture, Size area);

} // namespace slidelayout
