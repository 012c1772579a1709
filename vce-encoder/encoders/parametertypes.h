#pragma once

// The encoder parameters' own vocabulary. Each codec class converts these
// to and from its component's values; a value outside an enumeration raises
// std::runtime_error "Invalid Parameter".

#include <cstdint>
#include <utility>

namespace Plugin {
namespace AMD {

enum class Usage : uint8_t {
    Transcoding = 0,
    UltraLowLatency = 1,
    LowLatency = 2,
    Webcam = 3,
};

enum class QualityPreset : uint8_t {
    Speed = 0,
    Balanced = 1,
    Quality = 2,
};

enum class RateControlMethod : uint8_t {
    ConstantQP = 0,
    LatencyConstrainedVariableBitrate = 1,
    PeakConstrainedVariableBitrate = 2,
    ConstantBitrate = 3,
};

enum class CodingType : uint8_t {
    Automatic = 0,
    CALVC = 1,
    CABAC = 2,
};

enum class PrePassMode : uint8_t {
    Disabled = 0,
    Enabled = 1,
    EnabledAtHalfScale = 2,
    EnabledAtQuarterScale = 3,
};

enum class Profile : uint16_t {
    Baseline = 66,
    Main = 77,
    High = 100,
    ConstrainedBaseline = 256,
    ConstrainedHigh = 257,
};

// 10 x major + minor (4.1 is 41); 0 picks the level from the picture size
// and rate.
enum class ProfileLevel : uint8_t {
    Automatic = 0,
    L10 = 10, L11 = 11, L12 = 12, L13 = 13,
    L20 = 20, L21 = 21, L22 = 22,
    L30 = 30, L31 = 31, L32 = 32,
    L40 = 40, L41 = 41, L42 = 42,
    L50 = 50, L51 = 51, L52 = 52,
    L60 = 60, L61 = 61, L62 = 62,
};

// H.265 only.
enum class H265Tier : uint8_t {
    Main = 0,
    High = 1,
};

// H.265 only.
enum class H265GOPType : uint8_t {
    Fixed = 0,
    Variable = 1,
};

// Values of the surface property "ForcePictureType".
enum class PictureType : uint8_t {
    Automatic = 0,
    Skip = 1,
    IDR = 2,
    I = 3,
    P = 4,
    B = 5,
};

// width x height, numerator : denominator, numerator / denominator.
using Size = std::pair<uint32_t, uint32_t>;
using Ratio = std::pair<uint32_t, uint32_t>;
using Rate = std::pair<uint32_t, uint32_t>;

const char *UsageToString(Usage v);
const char *QualityPresetToString(QualityPreset v);
const char *RateControlMethodToString(RateControlMethod v);
const char *CodingTypeToString(CodingType v);
const char *PrePassModeToString(PrePassMode v);
const char *ProfileToString(Profile v);
const char *TierToString(H265Tier v);
const char *GOPTypeToString(H265GOPType v);
// "Automatic", "Skip", "IDR", "I", "P", "B", otherwise "Unknown".
const char *PictureTypeToString(PictureType v);

} // namespace AMD
} // namespace Plugin
