/*
 * Turns the profile's stored video and audio strings into engine enum values and frame-rate
 * fractions, and settles the canvas and output sizes for a video reset. Each lookup compares the
 * string against a fixed list and returns a fixed default on no match or null, so no input fails.
 * frameRate reaches the name table only for types other than 1 and 2.
 */
#include "videosettings.h"

#include <cstring>
#include <strings.h>

namespace videosettings {

namespace {

// A null first argument never matches, so a missing key falls through to the caller's default.
bool equalsNoCase(const char *a, const char *b)
{
    return a && strcasecmp(a, b) == 0;
}

// Same null rule as equalsNoCase but case-sensitive: "25 pal" does not match "25 PAL".
bool equals(const char *a, const char *b)
{
    return a && strcmp(a, b) == 0;
}

} // namespace

Fraction commonFrameRate(const char *fpsCommon)
{
    static const struct {
        const char *name;
        Fraction rate;
    } table[] = {
        {"10", {10, 1}},           {"15", {15, 1}},
        {"20", {20, 1}},           {"24 NTSC", {24000, 1001}},
        {"25 PAL", {25, 1}},       {"29.97", {30000, 1001}},
        {"30", {30, 1}},           {"48", {48, 1}},
        {"50 PAL", {50, 1}},       {"59.94", {60000, 1001}},
        {"60", {60, 1}},           {"120", {120, 1}},
    };
    for (const auto &entry : table) {
        if (equals(fpsCommon, entry.name))
            return entry.rate;
    }
    // Null, unknown or differently written names such as "59.940" all end here.
    return {30, 1};
}

Fraction frameRate(uint32_t fpsType, const char *fpsCommon, uint32_t fpsInt,
                   uint32_t fpsNum, uint32_t fpsDen)
{
    switch (fpsType) {
    case 1:
        return {fpsInt, 1};
    case 2:
        return {fpsNum, fpsDen};
    default:
        return commonFrameRate(fpsCommon);
    }
}

video_format outputFormat(const char *colorFormat)
{
    if (equalsNoCase(colorFormat, "I420"))
        return VIDEO_FORMAT_I420;
    if (equalsNoCase(colorFormat, "NV12"))
        return VIDEO_FORMAT_NV12;
    if (equalsNoCase(colorFormat, "I444"))
        return VIDEO_FORMAT_I444;
    return VIDEO_FORMAT_RGBA;
}

video_colorspace colorSpace(const char *colorSpace)
{
    if (equalsNoCase(colorSpace, "601"))
        return VIDEO_CS_601;
    if (equalsNoCase(colorSpace, "709"))
        return VIDEO_CS_709;
    return VIDEO_CS_SRGB;
}

video_range_type colorRange(const char *colorRange)
{
    // Anything but a case-insensitive "Full", null and empty included, is partial range.
    return equalsNoCase(colorRange, "Full") ? VIDEO_RANGE_FULL
                                            : VIDEO_RANGE_PARTIAL;
}

obs_scale_type scaleType(const char *scaleType)
{
    if (equalsNoCase(scaleType, "bilinear"))
        return OBS_SCALE_BILINEAR;
    if (equalsNoCase(scaleType, "lanczos"))
        return OBS_SCALE_LANCZOS;
    if (equalsNoCase(scaleType, "area"))
        return OBS_SCALE_AREA;
    return OBS_SCALE_BICUBIC;
}

speaker_layout speakerLayout(const char *channelSetup)
{
    static const struct {
        const char *name;
        speaker_layout layout;
    } table[] = {
        {"Mono", SPEAKERS_MONO},       {"2.1", SPEAKERS_2POINT1},
        {"4.0", SPEAKERS_4POINT0},     {"4.1", SPEAKERS_4POINT1},
        {"5.1", SPEAKERS_5POINT1},     {"7.1", SPEAKERS_7POINT1},
    };
    for (const auto &entry : table) {
        if (equals(channelSetup, entry.name))
            return entry.layout;
    }
    // Stereo has no table entry: an exact "Stereo" and every unmatched or null name both arrive
    // here.
    return SPEAKERS_STEREO;
}

const char *graphicsModule(const char *)
{
    // The argument is not read; every renderer name yields the OpenGL module.
    return "libobs-opengl";
}

VideoSizes resolveSizes(Size storedBase, Size storedOutput)
{
    VideoSizes sizes{storedBase, storedOutput, std::nullopt, std::nullopt};
    // A side below 32 counts as unusable; exactly 32 is kept.
    if (storedBase.cx < 32 || storedBase.cy < 32) {
        // The fallback that is used is also the one that is stored, so the
        // next start runs at the same size as this one.
        sizes.base = {1920, 1080};
        sizes.storeBase = sizes.base;
    }
    if (storedOutput.cx < 32 || storedOutput.cy < 32) {
        // The output copies the base as already resolved above, so a broken base and a broken
        // output both become 1920x1080.
        sizes.output = sizes.base;
        sizes.storeOutput = sizes.output;
    }
    return sizes;
}

Size defaultBaseSize(double devicePixelRatio, bool pre19Defaults)
{
    Size size{uint32_t(devicePixelRatio * 1920.0),
              uint32_t(devicePixelRatio * 1080.0)};
    // Widening to 64 bits keeps the area product from overflowing. Example: ratio 1.5 gives
    // 2880x1620, whose area exceeds 1920x1080, so it is capped unless pre19Defaults; ratio 0.75
    // gives 1440x810 and stays.
    if (!pre19Defaults && uint64_t(size.cx) * size.cy > 1920ull * 1080ull)
        size = {1920, 1080};
    return size;
}

} // namespace videosettings
