// BGRA to NV12 in BT.709 limited range, against the standard's values.

#include "bgraconvert.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

struct Case {
    const char *name;
    uint8_t r, g, b;
    int y, u, v; // expected, within 1
};

TEST(BgraToNv12Test, ColoursGiveTheStandardValues)
{
    const Case cases[] = {
        {"white", 255, 255, 255, 235, 128, 128}, {"black", 0, 0, 0, 16, 128, 128},
        {"red", 255, 0, 0, 63, 102, 240},        {"green", 0, 255, 0, 173, 42, 26},
        {"blue", 0, 0, 255, 32, 240, 118},       {"grey", 128, 128, 128, 126, 128, 128},
    };
    for (const Case &c : cases) {
        // 4x2 pixels of the colour, rows padded to 20 bytes.
        std::vector<uint8_t> bgra(20 * 2, 0xEE);
        for (int row = 0; row < 2; ++row)
            for (int x = 0; x < 4; ++x) {
                uint8_t *p = bgra.data() + row * 20 + x * 4;
                p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = 255;
            }
        std::vector<uint8_t> y(6 * 2, 0), uv(6, 0);
        bgraToNv12(bgra.data(), 20, 4, 2, y.data(), 6, uv.data(), 6);
        for (int row = 0; row < 2; ++row)
            for (int x = 0; x < 4; ++x)
                EXPECT_NEAR(y[row * 6 + x], c.y, 1) << c.name;
        for (int x = 0; x < 4; x += 2) {
            EXPECT_NEAR(uv[x], c.u, 1) << c.name;
            EXPECT_NEAR(uv[x + 1], c.v, 1) << c.name;
        }
        // Padding is left alone.
        EXPECT_EQ(y[4], 0) << c.name;
        EXPECT_EQ(uv[4], 0) << c.name;
    }
}

TEST(BgraToNv12Test, ChromaIsTheAverageOfEachBlock)
{
    // A 2x2 block of black and white: mid grey chroma, luma per pixel.
    const uint8_t bgra[] = {0, 0, 0, 255, 255, 255, 255, 255,
                            255, 255, 255, 255, 0, 0, 0, 255};
    uint8_t y[4], uv[2];
    bgraToNv12(bgra, 8, 2, 2, y, 2, uv, 2);
    EXPECT_EQ((std::vector<int>{y[0], y[1], y[2], y[3]}), (std::vector<int>{16, 235, 235, 16}));
    EXPECT_NEAR(uv[0], 128, 1);
    EXPECT_NEAR(uv[1], 128, 1);
}

} // namespace
