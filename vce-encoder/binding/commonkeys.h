#pragma once

// libobs's common encoder settings ("profile", "preset", "rate_control",
// "keyint_sec") that generic clients write. Each is taken over into the
// encoder and the module's own keys once, then removed, so the module's
// keys stay the only source afterwards.

#include "encoders/encoder.h"

#include <obs-data.h>

#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace Plugin {
namespace Interface {

// H.264: "constrained_baseline", "baseline", "main", "constrained_high",
// "high"; H.265: "main".
std::optional<AMD::Profile> ProfileFromCommonName(const std::string &name, AMD::Codec codec);
// "speed", "balanced", "quality".
std::optional<AMD::QualityPreset> QualityPresetFromCommonName(const std::string &name);
// "CBR", "VBR" (peak constrained), "VBR_LAT" (latency constrained), "CQP".
std::optional<AMD::RateControlMethod> RateControlFromCommonName(const std::string &name);

// A known "profile" sets the encoder's profile; the key is removed.
void TakeCommonProfile(obs_data_t *settings, AMD::Encoder &encoder);
// A known "preset" sets the quality preset; "QualityPreset" follows the
// encoder and the key is removed.
void TakeCommonPreset(obs_data_t *settings, AMD::Encoder &encoder);
// A known "rate_control" sets the method (constant bitrate with filler
// data); "RateControlMethod" follows the encoder and the key is removed.
void TakeCommonRateControl(obs_data_t *settings, AMD::Encoder &encoder);

// An integer setting converted to an enumeration of the parameter layer;
// values the enumeration's type cannot hold raise "Invalid Parameter" (the
// parameter layer rejects the others).
template<typename Enum>
Enum EnumSetting(obs_data_t *settings, const char *key)
{
    using Underlying = std::underlying_type_t<Enum>;
    const long long value = obs_data_get_int(settings, key);
    if (value < 0 || value > static_cast<long long>(std::numeric_limits<Underlying>::max()))
        throw std::runtime_error("Invalid Parameter");
    return static_cast<Enum>(value);
}

} // namespace Interface
} // namespace Plugin
