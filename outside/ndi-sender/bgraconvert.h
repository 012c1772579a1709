#pragma once

// BGRA pictures (full-range RGB) to NV12 in BT.709 limited range, the
// layout the H.264 encoder takes.

#include <cstdint>

// Converts the top-left width x height pixels of bgra (stride bytes a row);
// width and height must be even. y gets width x height luma bytes (yStride
// a row), uv the interleaved chroma of each 2x2 block (uvStride a row,
// height / 2 rows).
void bgraToNv12(const uint8_t *bgra, int stride, int width, int height, uint8_t *y,
                int yStride, uint8_t *uv, int uvStride);
