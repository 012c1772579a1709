/*
 * Checks the videosettings lookups by running tables of inputs through each function and comparing
 * with the expected results. It pins down every fallback (30/1, RGBA, sRGB, partial range,
 * bicubic, stereo, OpenGL), which comparisons ignore case and which are exact, and which sizes
 * resolveSizes uses and writes back.
 */
#include "videosettings.h"

#include <gtest/gtest.h>

using namespace videosettings;

namespace {
// Fraction has no equality of its own, so one is defined here for comparing frame rates field by
// field.
bool operator==(Fraction a, Fraction b)
{
    return a.num == b.num && a.den == b.den;
}
} // namespace

TEST(VideoSettings, FrameRate)
{
    struct Case {
        uint32_t type;
        const char *common;
        Fraction rate;
    } cases[] = {
        {0, "10", {10, 1}},          {0, "15", {15, 1}},
        {0, "20", {20, 1}},          {0, "24 NTSC", {24000, 1001}},
        {0, "25 PAL", {25, 1}},      {0, "29.97", {30000, 1001}},
        {0, "30", {30, 1}},          {0, "48", {48, 1}},
        {0, "50 PAL", {50, 1}},      {0, "59.94", {60000, 1001}},
        {0, "60", {60, 1}},          {0, "120", {120, 1}},
        {0, "59.940", {30, 1}},      {0, "25 pal", {30, 1}},
        {0, nullptr, {30, 1}},       {7, "60", {60, 1}},
        // integer and fractional types ignore FPSCommon
        {1, "60", {25, 1}},          {2, "60", {30000, 1001}},
    };
    for (const Case &c : cases) {
        // Streaming a null char pointer is not allowed, so a null name is labelled "(null)".
        SCOPED_TRACE(c.common ? c.common : "(null)");
        // Every case passes FPSInt 25 and FPSNum/FPSDen 30000/1001, so type 1 must give 25/1 and
        // type 2 30000/1001 whatever the name, while type 7 falls through to the name table like
        // type 0.
        EXPECT_TRUE(frameRate(c.type, c.common, 25, 30000, 1001) == c.rate)
            << "type " << c.type;
    }
}

TEST(VideoSettings, FormatColourAndScaleIgnoreCase)
{
    EXPECT_EQ(outputFormat("nv12"), VIDEO_FORMAT_NV12);
    EXPECT_EQ(outputFormat("I420"), VIDEO_FORMAT_I420);
    EXPECT_EQ(outputFormat("i444"), VIDEO_FORMAT_I444);
    EXPECT_EQ(outputFormat("P010"), VIDEO_FORMAT_RGBA);
    EXPECT_EQ(outputFormat(nullptr), VIDEO_FORMAT_RGBA);

    EXPECT_EQ(colorSpace("601"), VIDEO_CS_601);
    EXPECT_EQ(colorSpace("709"), VIDEO_CS_709);
    EXPECT_EQ(colorSpace("2100PQ"), VIDEO_CS_SRGB);

    EXPECT_EQ(colorRange("full"), VIDEO_RANGE_FULL);
    EXPECT_EQ(colorRange("Partial"), VIDEO_RANGE_PARTIAL);
    EXPECT_EQ(colorRange(""), VIDEO_RANGE_PARTIAL);

    EXPECT_EQ(scaleType("Bilinear"), OBS_SCALE_BILINEAR);
    EXPECT_EQ(scaleType("LANCZOS"), OBS_SCALE_LANCZOS);
    EXPECT_EQ(scaleType("area"), OBS_SCALE_AREA);
    EXPECT_EQ(scaleType("point"), OBS_SCALE_BICUBIC);
}

TEST(VideoSettings, SpeakerLayoutIsExact)
{
    struct Case {
        const char *name;
        speaker_layout layout;
    } cases[] = {
        {"Mono", SPEAKERS_MONO},      {"2.1", SPEAKERS_2POINT1},
        {"4.0", SPEAKERS_4POINT0},    {"4.1", SPEAKERS_4POINT1},
        {"5.1", SPEAKERS_5POINT1},    {"7.1", SPEAKERS_7POINT1},
        {"Stereo", SPEAKERS_STEREO},  {"mono", SPEAKERS_STEREO},
        {"", SPEAKERS_STEREO},        {nullptr, SPEAKERS_STEREO},
    };
    // The lower-case "mono" row gives stereo, which shows that speaker names are compared exactly.
    for (const Case &c : cases)
        EXPECT_EQ(speakerLayout(c.name), c.layout) << (c.name ? c.name : "(null)");
}

TEST(VideoSettings, OnlyOpenGLExistsHere)
{
    EXPECT_STREQ(graphicsModule("Direct3D 11"), "libobs-opengl");
    EXPECT_STREQ(graphicsModule("OpenGL"), "libobs-opengl");
    // A null renderer still yields OpenGL, since the name is never read.
    EXPECT_STREQ(graphicsModule(nullptr), "libobs-opengl");
}

TEST(VideoSettings, SizeFallbacks)
{
    // Each row holds the stored sizes, the sizes the reset should use and what should be written
    // back; an empty optional means the key is left as stored.
    struct Case {
        Size base, output;
        Size usedBase, usedOutput;
        std::optional<Size> storedBase, storedOutput;
    } cases[] = {
        {{1280, 720}, {1920, 1080}, {1280, 720}, {1920, 1080}, {}, {}},
        // the output follows the base of this reset
        {{1280, 720}, {0, 1080}, {1280, 720}, {1280, 720}, {}, Size{1280, 720}},
        {{1280, 720}, {1920, 31}, {1280, 720}, {1280, 720}, {}, Size{1280, 720}},
        // a broken base uses and stores 1920x1080
        {{31, 720}, {1920, 1080}, {1920, 1080}, {1920, 1080}, Size{1920, 1080}, {}},
        {{0, 0}, {0, 0}, {1920, 1080}, {1920, 1080}, Size{1920, 1080}, Size{1920, 1080}},
        {{32, 32}, {32, 32}, {32, 32}, {32, 32}, {}, {}},
    };
    for (const Case &c : cases) {
        // The label names both stored sizes, for example "31x720 / 1920x1080".
        SCOPED_TRACE(std::to_string(c.base.cx) + "x" + std::to_string(c.base.cy) +
                     " / " + std::to_string(c.output.cx) + "x" +
                     std::to_string(c.output.cy));
        const VideoSizes sizes = resolveSizes(c.base, c.output);
        EXPECT_TRUE(sizes.base == c.usedBase);
        EXPECT_TRUE(sizes.output == c.usedOutput);
        // Comparing optionals uses Size::operator== when both hold a value and treats two empty
        // ones as equal.
        EXPECT_EQ(sizes.storeBase, c.storedBase);
        EXPECT_EQ(sizes.storeOutput, c.storedOutput);
    }
}

TEST(VideoSettings, DefaultCanvasFollowsThePixelRatioUpTo1080p)
{
    EXPECT_TRUE(defaultBaseSize(1.0, false) == (Size{1920, 1080}));
    // 0.75 times 1920x1080 is 1440x810, below the cap, so it is kept as is.
    EXPECT_TRUE(defaultBaseSize(0.75, false) == (Size{1440, 810}));
    // 1.5 gives 2880x1620, whose area exceeds 1920x1080, so the cap applies; with pre19Defaults on
    // the next line it does not.
    EXPECT_TRUE(defaultBaseSize(1.5, false) == (Size{1920, 1080}));
    EXPECT_TRUE(defaultBaseSize(1.5, true) == (Size{2880, 1620}));
}
