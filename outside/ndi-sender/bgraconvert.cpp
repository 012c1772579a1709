#include "bgraconvert.h"

#include <cstddef>

namespace {

// BT.709 limited range in 8.8 fixed point: Y from 16 to 235, chroma from
// 16 to 240 around 128; each chroma row sums to 0, so greys stay neutral.
constexpr int kYr = 47, kYg = 157, kYb = 16;
constexpr int kUr = -26, kUg = -86, kUb = 112;
constexpr int kVr = 112, kVg = -102, kVb = -10;

inline uint8_t luma(const uint8_t *p)
{
    return uint8_t(((kYr * p[2] + kYg * p[1] + kYb * p[0] + 128) >> 8) + 16);
}

} // namespace

void bgraToNv12(const uint8_t *bgra, int stride, int width, int height, uint8_t *y,
                int yStride, uint8_t *uv, int uvStride)
{
    for (int row = 0; row < height; row += 2) {
        const uint8_t *top = bgra + size_t(stride) * row;
        const uint8_t *bottom = top + stride;
        uint8_t *yTop = y + size_t(yStride) * row;
        uint8_t *yBottom = yTop + yStride;
        uint8_t *chroma = uv + size_t(uvStride) * (row / 2);
        for (int x = 0; x < width; x += 2) {
            const uint8_t *a = top + x * 4, *b = a + 4, *c = bottom + x * 4, *d = c + 4;
            yTop[x] = luma(a);
            yTop[x + 1] = luma(b);
            yBottom[x] = luma(c);
            yBottom[x + 1] = luma(d);
            const int r = a[2] + b[2] + c[2] + d[2];
            const int g = a[1] + b[1] + c[1] + d[1];
            const int bl = a[0] + b[0] + c[0] + d[0];
            // Sums of four pixels: a shift of 10 both averages and scales;
            // the offsets keep the sums positive before the shift.
            chroma[x] = uint8_t((kUr * r + kUg * g + kUb * bl + (128 << 10) + 512) >> 10);
            chroma[x + 1] = uint8_t((kVr * r + kVg * g + kVb * bl + (128 << 10) + 512) >> 10);
        }
    }
}
