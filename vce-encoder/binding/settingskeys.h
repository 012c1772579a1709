#pragma once

// The keys of the encoders' settings (a libobs data object), for the code
// that applies them; their defaults, ranges and texts are in the parameter
// table (encoders/parametertable.h). Units: "bitrate", "Bitrate.Peak" and
// "VBVBuffer.Size" in kbit/s (kbit for the buffer); intervals in seconds;
// periods in frames; strictness and fullness in percent.

#include "encoders/parametertable.h"

struct obs_data;
typedef struct obs_data obs_data_t;

namespace Plugin {
namespace Interface {
namespace Keys {

// Edited in the settings view.
inline constexpr const char Preset[] = "Preset"; // H.264 only
inline constexpr const char QualityPreset[] = "QualityPreset";
inline constexpr const char Profile[] = "Profile";
inline constexpr const char ProfileLevel[] = "ProfileLevel";
inline constexpr const char Tier[] = "Tier"; // H.265 only
inline constexpr const char CodingType[] = "CodingType";
inline constexpr const char MaximumReferenceFrames[] = "MaximumReferenceFrames";
inline constexpr const char RateControlMethod[] = "RateControlMethod";
inline constexpr const char PrePassMode[] = "PrePassMode";
inline constexpr const char Bitrate[] = "bitrate"; // also libobs's common key
inline constexpr const char BitratePeak[] = "Bitrate.Peak";
inline constexpr const char QPMinimum[] = "QP.Minimum";               // H.264
inline constexpr const char QPMaximum[] = "QP.Maximum";               // H.264
inline constexpr const char QPIFrameMinimum[] = "QP.IFrame.Minimum"; // H.265
inline constexpr const char QPIFrameMaximum[] = "QP.IFrame.Maximum"; // H.265
inline constexpr const char QPPFrameMinimum[] = "QP.PFrame.Minimum"; // H.265
inline constexpr const char QPPFrameMaximum[] = "QP.PFrame.Maximum"; // H.265
inline constexpr const char QPIFrame[] = "QP.IFrame";
inline constexpr const char QPPFrame[] = "QP.PFrame";
inline constexpr const char QPBFrame[] = "QP.BFrame"; // H.264
inline constexpr const char FillerData[] = "FillerData";
inline constexpr const char FrameSkipping[] = "FrameSkipping";
inline constexpr const char FrameSkippingPeriod[] = "FrameSkipping.Period";
inline constexpr const char FrameSkippingBehaviour[] = "FrameSkipping.Behaviour";
inline constexpr const char VBAQ[] = "VBAQ";
inline constexpr const char EnforceHRD[] = "EnforceHRD";
inline constexpr const char HighMotionQualityBoost[] = "HighMotionQualityBoost";
inline constexpr const char VBVBuffer[] = "VBVBuffer";
inline constexpr const char VBVBufferStrictness[] = "VBVBuffer.Strictness";
inline constexpr const char VBVBufferSize[] = "VBVBuffer.Size";
inline constexpr const char VBVBufferInitialFullness[] = "VBVBuffer.InitialFullness";
inline constexpr const char IntervalKeyframe[] = "Interval.Keyframe";
inline constexpr const char PeriodIDRH264[] = "Period.IDR.H264";
inline constexpr const char PeriodIDRH265[] = "Period.IDR.H265";
inline constexpr const char IntervalIFrame[] = "Interval.IFrame";
inline constexpr const char IntervalPFrame[] = "Interval.PFrame";
inline constexpr const char IntervalBFrame[] = "Interval.BFrame"; // H.264
inline constexpr const char PeriodIFrame[] = "Period.IFrame";
inline constexpr const char PeriodPFrame[] = "Period.PFrame";
inline constexpr const char PeriodBFrame[] = "Period.BFrame"; // H.264
inline constexpr const char BFramePattern[] = "BFrame.Pattern";                   // H.264
inline constexpr const char BFrameDeltaQP[] = "BFrame.DeltaQP";                   // H.264
inline constexpr const char BFrameReference[] = "BFrame.Reference";               // H.264
inline constexpr const char BFrameReferenceDeltaQP[] = "BFrame.ReferenceDeltaQP"; // H.264
inline constexpr const char GOPType[] = "GOP.Type";               // H.265
inline constexpr const char GOPSize[] = "GOP.Size";               // H.265
inline constexpr const char GOPSizeMinimum[] = "GOP.Size.Minimum"; // H.265
inline constexpr const char GOPSizeMaximum[] = "GOP.Size.Maximum"; // H.265
inline constexpr const char DeblockingFilter[] = "DeblockingFilter";
inline constexpr const char MotionEstimation[] = "MotionEstimation";
inline constexpr const char VideoAPI[] = "Video.API";
inline constexpr const char VideoAdapter[] = "Video.Adapter";
inline constexpr const char OpenCLTransfer[] = "OpenCL.Transfer";
inline constexpr const char OpenCLConversion[] = "OpenCL.Conversion";
inline constexpr const char MultiThreading[] = "MultiThreading";
inline constexpr const char QueueSize[] = "QueueSize";
inline constexpr const char View[] = "View";
inline constexpr const char Debug[] = "Debug";

// Bookkeeping of the settings view, never shown.
inline constexpr const char LastRateControlMethod[] = "lastRateControlMethod";
inline constexpr const char LastVBVBuffer[] = "lastVBVBuffer";
inline constexpr const char LastBFramePattern[] = "lastBFrame.Pattern";     // H.264
inline constexpr const char LastBFrameReference[] = "lastBFrame.Reference"; // H.264
inline constexpr const char LastVideoAPI[] = "lastVideo.API";
inline constexpr const char LastVideoAdapter[] = "lastVideo.Adapter";
inline constexpr const char LastView[] = "lastView";
inline constexpr const char Version[] = "Version";

// libobs's common encoder keys: taken over once, then removed.
inline constexpr const char CommonKeyframeInterval[] = "keyint_sec";
inline constexpr const char CommonRateControl[] = "rate_control";
inline constexpr const char CommonProfile[] = "profile";
inline constexpr const char CommonPreset[] = "preset";

} // namespace Keys

using AMD::ViewLevel;

// Writes the default of every setting the codec has (the parameter table's
// rows with a key) into the settings (obs_data_set_default_*).
void ApplySettingDefaults(AMD::Codec codec, obs_data_t *settings);

} // namespace Interface
} // namespace Plugin
