#pragma once

// How the profile's video and audio keys ("basic.ini") translate into the
// engine's settings. Pure tables; the comparisons follow the profile format
// (frame-rate and speaker names exact, the rest without regard to case).

#include <cstdint>
#include <optional>

#include <obs.h>

namespace videosettings {

struct Fraction {
    uint32_t num;
    uint32_t den;
};

// FPSType 1: FPSInt/1; 2: FPSNum/FPSDen; otherwise the FPSCommon table.
Fraction frameRate(uint32_t fpsType, const char *fpsCommon, uint32_t fpsInt,
                   uint32_t fpsNum, uint32_t fpsDen);
// "29.97" -> 30000/1001 etc.; anything unknown -> 30/1.
Fraction commonFrameRate(const char *fpsCommon);

video_format outputFormat(const char *colorFormat);
video_colorspace colorSpace(const char *colorSpace);
video_range_type colorRange(const char *colorRange);
obs_scale_type scaleType(const char *scaleType);
speaker_layout speakerLayout(const char *channelSetup);

// The graphics module for the stored renderer. Only OpenGL exists on this
// platform; a stored "Direct3D 11" selects it as well.
const char *graphicsModule(const char *renderer);

struct Size {
    uint32_t cx;
    uint32_t cy;
    bool operator==(const Size &o) const { return cx == o.cx && cy == o.cy; }
};

// The sizes one video reset uses, and what goes back into the profile.
struct VideoSizes {
    Size base;
    Size output;
    std::optional<Size> storeBase;   // write to BaseCX/BaseCY
    std::optional<Size> storeOutput; // write to OutputCX/OutputCY
};

// A base size below 32 in either direction falls back to 1920x1080 (used
// and stored); an output size below 32 falls back to the base size.
VideoSizes resolveSizes(Size storedBase, Size storedOutput);

// The canvas size of a fresh profile on a window with the given
// device-pixel ratio: 1920x1080 scaled by it, capped at 1920x1080 pixels
// unless the profile predates the cap (pre19Defaults).
Size defaultBaseSize(double devicePixelRatio, bool pre19Defaults);

} // namespace videosettings
