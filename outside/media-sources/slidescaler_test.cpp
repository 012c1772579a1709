#include "picturefile.h"
#include "slidescaler.h"

#include "testsupport/mediafixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace
{

using Pixel = std::array<uint8_t, 4>;

// Hands a picture (rows of RGBA pixels) to a scaler, row by row.
std::vector<Pixel> scale(const std::vector<std::vector<Pixel>> &picture, uint32_t maxSide,
                         PictureSize &size)
{
    const std::atomic<bool> abandon{false};
    SlideScaler scaler(maxSide, abandon);
    const PictureSize original{uint32_t(picture[0].size()), uint32_t(picture.size())};
    EXPECT_TRUE(scaler.begin(original, original));
    for (const auto &row : picture)
        EXPECT_TRUE(scaler.row(row[0].data()));
    EXPECT_TRUE(scaler.complete());
    size = scaler.size();
    std::unique_ptr<uint8_t[]> pixels = scaler.takePixels();
    std::vector<Pixel> out(size_t(size.cx) * size.cy);
    for (size_t i = 0; i < out.size(); ++i)
        std::copy(pixels.get() + i * 4, pixels.get() + i * 4 + 4, out[i].begin());
    return out;
}

const Pixel red{255, 0, 0, 255};
const Pixel blue{0, 0, 255, 255};

} // namespace

TEST(SlideScaler, AveragesTheAreaEachPixelCovers)
{
    struct Case {
        const char *name;
        std::vector<std::vector<Pixel>> picture;
        uint32_t maxSide;
        PictureSize size;
        std::vector<Pixel> expected;
    };
    const std::vector<Case> cases{
        // Two red and two blue pixels fall into each target pixel.
        {"halves",
         {{red, blue, red, blue}, {blue, red, blue, red}},
         2,
         {2, 1},
         {{128, 0, 128, 255}, {128, 0, 128, 255}}},
        // Shares of a third and two thirds: one colour stays that colour.
        {"thirds",
         std::vector<std::vector<Pixel>>(3, std::vector<Pixel>(3, red)),
         2,
         {2, 2},
         {red, red, red, red}},
        // The top row is red, the rest blue: the top target row gets two
        // thirds of the red, the bottom one none.
        {"rows",
         {{red, red, red}, {blue, blue, blue}, {blue, blue, blue}},
         2,
         {2, 2},
         {{170, 0, 85, 255}, {170, 0, 85, 255}, blue, blue}},
        // Colour counts as much as it covers: premultiplied by its alpha,
        // also when it is not scaled.
        {"alpha",
         {{{255, 255, 255, 128}, {0, 0, 0, 0}}},
         2,
         {2, 1},
         {{128, 128, 128, 128}, {0, 0, 0, 0}}},
        {"alpha scaled", {{{255, 255, 255, 128}, {0, 0, 0, 0}}}, 1, {1, 1}, {{64, 64, 64, 64}}},
    };
    for (const Case &c : cases) {
        PictureSize size;
        const std::vector<Pixel> out = scale(c.picture, c.maxSide, size);
        EXPECT_EQ(size.cx, c.size.cx) << c.name;
        EXPECT_EQ(size.cy, c.size.cy) << c.name;
        ASSERT_EQ(out.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < out.size(); ++i) {
            for (int channel = 0; channel < 4; ++channel)
                EXPECT_NEAR(out[i][channel], c.expected[i][channel], 1)
                    << c.name << " pixel " << i << " channel " << channel;
        }
    }
}

// The aspect is kept to the pixel, and a picture no longer wanted stops at
// the next row.
TEST(SlideScaler, FitsTheLongerSideAndStopsWhenAbandoned)
{
    std::atomic<bool> abandon{false};
    SlideScaler scaler(16384, abandon);
    EXPECT_EQ(scaler.wanted({40000, 4000}).cx, 16384u);
    EXPECT_EQ(scaler.wanted({40000, 4000}).cy, 1638u);
    EXPECT_EQ(scaler.wanted({100, 17000}).cx, 96u);
    EXPECT_EQ(scaler.wanted({640, 480}).cx, 640u);

    const std::vector<Pixel> row(4, red);
    ASSERT_TRUE(scaler.begin({4, 4}, {4, 4}));
    EXPECT_TRUE(scaler.row(row[0].data()));
    abandon = true;
    EXPECT_TRUE(scaler.abandoned());
    EXPECT_FALSE(scaler.row(row[0].data()));
    EXPECT_FALSE(scaler.complete());
}

// Pictures FFmpeg reads (here lossy WebP, whose planes swscale converts in
// blocks of pixels) of widths that are no multiple of the block: each is
// read whole, premultiplied, and nothing is written past the rows (the
// heap damage such writes leave ends the process within a few readings).
TEST(SlideScaler, TakesFfmpegPicturesOfAnyWidth)
{
    QTemporaryDir dir;
    const std::atomic<bool> abandon{false};
    for (const char *size : {"2x2", "8x8", "9x4", "15x6", "31x2", "64x32"}) {
        const std::string path = dir.path().toStdString() + "/" + size + ".webp";
        makeMedia({"-f", "lavfi", "-i",
                   std::string("color=c=0x0000ff@0.5:s=") + size + ",format=rgba", "-frames:v",
                   "1"},
                  path);
        for (int reading = 0; reading < 20; ++reading) {
            SlideScaler scaler(16384, abandon);
            ASSERT_TRUE(readPictureFile(path, scaler)) << size;
            ASSERT_TRUE(scaler.complete()) << size;
            const PictureSize read = scaler.size();
            EXPECT_EQ(std::to_string(read.cx) + "x" + std::to_string(read.cy), size);
            const std::unique_ptr<uint8_t[]> pixels = scaler.takePixels();
            for (size_t i = 0; i < size_t(read.cx) * read.cy; ++i) {
                const uint8_t *pixel = pixels.get() + i * 4;
                EXPECT_LE(pixel[0] + pixel[1], 4) << size << " pixel " << i;
                EXPECT_NEAR(pixel[2], 128, 4) << size << " pixel " << i;
                EXPECT_NEAR(pixel[3], 128, 4) << size << " pixel " << i;
            }
        }
    }
}
