/*
 * Turns the encoder parameters' enumerations into the texts that logs and views show. Each
 * converter switches over the enumerators it names and otherwise falls through to
 * InvalidParameter. A value cast from an arbitrary integer, such as one read back from stored
 * settings, therefore raises std::runtime_error "Invalid Parameter" instead of returning a
 * pointer. PictureTypeToString is the exception and answers "Unknown". The functions share no
 * state and can be called in any order.
 */
#include "encoders/parametertypes.h"

#include <stdexcept>

namespace Plugin {
namespace AMD {

namespace {

// Being [[noreturn]] lets every converter end after its switch with this call instead of a return
// statement, without a missing-return path.
[[noreturn]] void InvalidParameter()
{
    throw std::runtime_error("Invalid Parameter");
}

} // namespace

const char *UsageToString(Usage v)
{
    switch (v) {
    case Usage::Transcoding: return "Transcoding";
    case Usage::UltraLowLatency: return "Ultra Low Latency";
    case Usage::LowLatency: return "Low Latency";
    case Usage::Webcam: return "Webcam";
    }
    // Reached only by a value no case names, e.g. Usage(7) from settings; the same pattern closes
    // each converter below.
    InvalidParameter();
}

const char *QualityPresetToString(QualityPreset v)
{
    switch (v) {
    case QualityPreset::Speed: return "Speed";
    case QualityPreset::Balanced: return "Balanced";
    case QualityPreset::Quality: return "Quality";
    }
    InvalidParameter();
}

const char *RateControlMethodToString(RateControlMethod v)
{
    switch (v) {
    case RateControlMethod::ConstantQP: return "Constant Quantization Parameter";
    case RateControlMethod::LatencyConstrainedVariableBitrate:
        return "Latency Constrained Variable Bitrate";
    case RateControlMethod::PeakConstrainedVariableBitrate:
        return "Peak Constrained Variable Bitrate";
    case RateControlMethod::ConstantBitrate: return "Constant Bitrate";
    }
    // The four methods are spelled out in full here, since these texts go straight into the
    // parameter log.
    InvalidParameter();
}

const char *CodingTypeToString(CodingType v)
{
    switch (v) {
    case CodingType::Automatic: return "Automatic";
    case CodingType::CALVC: return "CALVC";
    case CodingType::CABAC: return "CABAC";
    }
    InvalidParameter();
}

const char *PrePassModeToString(PrePassMode v)
{
    switch (v) {
    case PrePassMode::Disabled: return "Disabled";
    case PrePassMode::Enabled: return "Enabled";
    case PrePassMode::EnabledAtHalfScale: return "Enabled (Half Scale)";
    case PrePassMode::EnabledAtQuarterScale: return "Enabled (Quarter Scale)";
    }
    InvalidParameter();
}

const char *ProfileToString(Profile v)
{
    switch (v) {
    case Profile::Baseline: return "Baseline";
    case Profile::Main: return "Main";
    case Profile::High: return "High";
    case Profile::ConstrainedBaseline: return "Constrained Baseline";
    case Profile::ConstrainedHigh: return "Constrained High";
    }
    InvalidParameter();
}

const char *TierToString(H265Tier v)
{
    switch (v) {
    case H265Tier::Main: return "Main";
    case H265Tier::High: return "High";
    }
    InvalidParameter();
}

const char *GOPTypeToString(H265GOPType v)
{
    switch (v) {
    case H265GOPType::Fixed: return "Fixed";
    case H265GOPType::Variable: return "Variable";
    }
    InvalidParameter();
}

// Surface values are logged per frame, so this converter must not throw.
const char *PictureTypeToString(PictureType v)
{
    switch (v) {
    case PictureType::Automatic: return "Automatic";
    case PictureType::Skip: return "Skip";
    case PictureType::IDR: return "IDR";
    case PictureType::I: return "I";
    case PictureType::P: return "P";
    case PictureType::B: return "B";
    }
    // A value outside 0..5, e.g. PictureType(9), yields "Unknown" rather than an exception.
    return "Unknown";
}

} // namespace AMD
} // namespace Plugin
