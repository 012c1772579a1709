#pragma once

// Steps of creating and updating an encoder that both codecs take the same
// way, from the settings into the parameter layer.

#include "binding/outputvideo.h"
#include "encoders/encoder.h"

#include <obs-data.h>

namespace Plugin {
namespace Interface {

// The first static parameters, in order: usage Transcoding, "QualityPreset",
// the picture size, the frame rate, "Profile" and "ProfileLevel" (automatic
// from size and rate).
void ApplyPictureParameters(obs_data_t *settings, AMD::Encoder &encoder, const OutputVideo &video);

// "CodingType" and "MaximumReferenceFrames"; hardware that refuses either
// keeps its own.
void ApplyCodingParameters(obs_data_t *settings, AMD::Encoder &encoder);

// An integer setting limited to the range of its field (the parameter
// table's row of the key for the codec).
long long SettingInRange(obs_data_t *settings, AMD::Codec codec, const char *key);
// A QP setting, limited like that.
uint8_t QPSetting(obs_data_t *settings, AMD::Codec codec, const char *key);
// A setting in kbit/s (kbit) in bit/s (bits); negative values count as 0.
uint64_t BitsFromKilobits(obs_data_t *settings, const char *key);

// "RateControlMethod" into the encoder; returns the method in effect. A
// running encoder keeps the method it started with: a different one is
// refused with a warning and the settings show the method in effect again.
// A value outside the enumeration raises "Invalid Parameter".
AMD::RateControlMethod ApplyRateControlMethod(obs_data_t *settings, AMD::Encoder &encoder);
// False, with the warning, when the encoder runs with another method.
bool CanTakeRateControlMethod(AMD::Encoder &encoder, AMD::RateControlMethod wanted);

// Target and peak bitrate from "bitrate" and "Bitrate.Peak"; a running
// encoder takes them from its next frame.
void ApplyBitrates(obs_data_t *settings, AMD::Encoder &encoder);
// Constant bitrate: the peak equals the target and filler data follows
// "FillerData"; other methods send no filler data.
void ApplyFillerData(obs_data_t *settings, AMD::Encoder &encoder, AMD::RateControlMethod method);

// VBV buffer: "VBVBuffer" manual sets "VBVBuffer.Size" kbit, automatic
// derives the size from "VBVBuffer.Strictness".
void ApplyVBVBufferSize(obs_data_t *settings, AMD::Encoder &encoder);

// Forced I, P and B periods: each the larger of its period key and its
// interval key x fps (whole frames).
void ApplyForcedPeriods(obs_data_t *settings, AMD::Encoder &encoder, double fps);

// "FrameSkipping.Period" and "FrameSkipping.Behaviour".
void ApplyFrameSkippingPeriod(obs_data_t *settings, AMD::Encoder &encoder);

// Half-pixel from bit 0 of "MotionEstimation", quarter-pixel from bit 1.
void ApplyMotionEstimation(obs_data_t *settings, AMD::Encoder &encoder);

// The last update step: per-encoder debug logging and, on a running
// encoder, its parameters in the log (with a warning in View Master).
void FinishUpdate(obs_data_t *settings, AMD::Encoder &encoder);

// The period for an interval in seconds: ceil(seconds x fps) frames.
uint32_t FramesForInterval(double seconds, double fps);

} // namespace Interface
} // namespace Plugin
