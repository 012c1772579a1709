/*
 * Parses a size setting and places a picture in an area by scaling with the smaller of the two
 * side ratios, then centring the result.
 */
#include "slidelayout.h"

#include <algorithm>
#include <cstdio>

namespace slidelayout {

std::optional<Size> parseSize(const std::string &text)
{
    unsigned cx = 0, cy = 0;
    char tail = 0;
    // sscanf returns 3 when any character follows the height, so "1920x1080x2" fills tail and is
    // refused.
    if (sscanf(text.c_str(), "%ux%u%c", &cx, &cy, &tail) != 2)
        return std::nullopt;
    if (cx == 0 || cy == 0 || cx > 16384 || cy > 16384)
        return std::nullopt;
    return Size{cx, cy};
}

Rect fit(Size picture, Size area)
{
    if (picture.cx == 0 || picture.cy == 0)
        return {0, 0, 0, 0};
    // E.g. 100x50 in 320x180: ratios 3.2 and 3.6, so the scale is 3.2, giving 320x160 at y = (180
    // - 160) / 2 = 10.
    const float scale = std::min(float(area.cx) / float(picture.cx),
                                 float(area.cy) / float(picture.cy));
    const float cx = float(picture.cx) * scale;
    const float cy = float(picture.cy) * scale;
    return {(float(area.cx) - cx) / 2.0f, (float(area.cy) - cy) / 2.0f, cx, cy};
}

} // namespace slidelayout
