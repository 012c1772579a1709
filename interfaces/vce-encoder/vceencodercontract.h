#pragma once

// The names of the hardware encoder module ("vce-encoder") that the program
// knows: the libobs type ids of its encoders, which the program leaves out
// when it picks a default stream encoder. Profiles store these ids: rename a
// constant freely, never change a value.

namespace vceencoder
{

// Type id of the H.264 (AVC) video encoder.
inline constexpr const char *h264EncoderId = "amd_amf_h264";
// Type id of the H.265 (HEVC) video encoder.
inline constexpr const char *h265EncoderId = "amd_amf_h265";

} // namespace vceencoder
