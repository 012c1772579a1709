/*
 * Declares the H.264 component's properties with their enumerations, defaults and ranges, then
 * turns their values into EncoderSettings. Shared fields are read through readCommonSettings with
 * commonH264Names, and the codec-specific reads follow. The file also maps coded picture kinds to
 * output data types and forced-picture values to ForcedPicture. h264Codec gathers these functions
 * with the codec's frame-size, extradata and output-type names into one static VideoEncoderCodec.
 */
#include "h264properties.h"

#include <vceruntime/amfvideoencoder.h>

// Limits of the H.264 component (what Caps queries report):
//   frame size          64x64 ... 4096x2304 (level 5.2's largest frame)
//   frame rate          1/1 ... 240/1
//   bitrates            10 kbit/s ... 100 Mbit/s
//   VBV buffer          1 kbit ... 100 Mbit
//   QPs                 0 ... 51
//   reference frames    1 ... 16
//   long-term refs      0 ... 2
//   IDR period          0 ... 100000 frames (0: only the first picture)
//   header spacing      0 ... 1000 frames
//   B-picture pattern   0 ... 3; delta QPs -10 ... 10
//   intra refresh       0 ... 36864 macroblocks per slot (a 4096x2304 frame)
//   profile levels      1.0 ... 5.2 as 10 x major + minor

namespace vcert {

namespace {

using namespace amf;

// Each table ends with {0, nullptr}, where check stops, so only the listed values are accepted.
const AMFEnumDescriptionEntry usageEntries[] = {
    {AMF_H264_USAGE_TRANSCODING, L"Transcoding"},
    {AMF_H264_USAGE_ULTRA_LOW_LATENCY, L"Ultra Low Latency"},
    {AMF_H264_USAGE_LOW_LATENCY, L"Low Latency"},
    {AMF_H264_USAGE_WEBCAM, L"Webcam"},
    {0, nullptr},
};

const AMFEnumDescriptionEntry presetEntries[] = {
    {AMF_H264_QUALITY_PRESET_BALANCED, L"Balanced"},
    {AMF_H264_QUALITY_PRESET_SPEED, L"Speed"},
    {AMF_H264_QUALITY_PRESET_QUALITY, L"Quality"},
    {0, nullptr},
};

const AMFEnumDescriptionEntry profileEntries[] = {
    {AMF_H264_PROFILE_BASELINE, L"Baseline"},
    {AMF_H264_PROFILE_MAIN, L"Main"},
    {AMF_H264_PROFILE_HIGH, L"High"},
    {AMF_H264_PROFILE_CONSTRAINED_BASELINE, L"Constrained Baseline"},
    {AMF_H264_PROFILE_CONSTRAINED_HIGH, L"Constrained High"},
    {0, nullptr},
};

// Values are 10 x major + minor, so level 4.2 is 42, the default used below.
const AMFEnumDescriptionEntry levelEntries[] = {
    {10, L"1.0"}, {11, L"1.1"}, {12, L"1.2"}, {13, L"1.3"}, {20, L"2.0"}, {21, L"2.1"},
    {22, L"2.2"}, {30, L"3.0"}, {31, L"3.1"}, {32, L"3.2"}, {40, L"4.0"}, {41, L"4.1"},
    {42, L"4.2"}, {50, L"5.0"}, {51, L"5.1"}, {52, L"5.2"}, {0, nullptr},
};

const AMFEnumDescriptionEntry codingEntries[] = {
    {AMF_CODING_AUTOMATIC, L"Automatic"},
    {AMF_CODING_CABAC, L"CABAC"},
    {AMF_CODING_CAVLC, L"CAVLC"},
    {0, nullptr},
};

const AMFEnumDescriptionEntry rateControlEntries[] = {
    {AMF_H264_RATE_CONTROL_METHOD_CONSTANT_QP, L"Constant QP"},
    {AMF_H264_RATE_CONTROL_METHOD_CBR, L"Constant Bitrate"},
    {AMF_H264_RATE_CONTROL_METHOD_PEAK_CONSTRAINED_VBR, L"Peak Constrained VBR"},
    {AMF_H264_RATE_CONTROL_METHOD_LATENCY_CONSTRAINED_VBR, L"Latency Constrained VBR"},
    {0, nullptr},
};

const AMFEnumDescriptionEntry preanalysisEntries[] = {
    {AMF_H264_PREANALYSIS_DISABLED, L"Disabled"},
    {AMF_H264_PREANALYSIS_ENABLED, L"Enabled"},
    {AMF_H264_PREANALYSIS_HALF_SCALE, L"Enabled (Half Scale)"},
    {AMF_H264_PREANALYSIS_QUARTER_SCALE, L"Enabled (Quarter Scale)"},
    {0, nullptr},
};

// The declaration order here becomes the index order of GetPropertyInfo. Properties whose
// descriptions say they have no effect are declared so that they can be set and read, but settings
// never reads them.
void declare(DescribedProperties &p)
{
    p.declareEnum(AMF_H264_USAGE, AMF_H264_USAGE_TRANSCODING, usageEntries,
                  L"usage; the low-latency usages encode without delay");
    p.declareEnum(AMF_H264_QUALITY_PRESET, AMF_H264_QUALITY_PRESET_BALANCED, presetEntries,
                  L"speed against quality");
    p.declareSize(AMF_H264_FRAME_SIZE, {1920, 1080}, {64, 64}, {4096, 2304},
                  L"frame size; Init's size wins");
    p.declareRatio(AMF_H264_ASPECT_RATIO, {1, 1}, L"sample aspect ratio");
    p.declareRate(AMF_H264_FRAME_RATE, {30, 1}, {1, 1}, {240, 1}, L"frame rate");
    p.declareEnum(AMF_H264_PROFILE, AMF_H264_PROFILE_HIGH, profileEntries, L"profile");
    p.declareEnum(AMF_H264_PROFILE_LEVEL, 42, levelEntries, L"level, 10 x major + minor");
    p.declareEnum(AMF_H264_CABAC_ENABLE, AMF_CODING_AUTOMATIC, codingEntries,
                  L"entropy coding; automatic follows the profile");
    p.declareInt64(AMF_H264_MAX_REFERENCE_FRAMES, 4, 1, 16, L"reference frames");
    p.declareInt64(AMF_H264_MAX_LTR_FRAMES, 0, 0, 2,
                   L"long-term reference frames (no effect in this runtime)");
    p.declareEnum(AMF_H264_RATE_CONTROL_METHOD, AMF_H264_RATE_CONTROL_METHOD_CBR,
                  rateControlEntries, L"rate control method");
    p.declareEnum(AMF_H264_RATE_CONTROL_PREANALYSIS_ENABLE, AMF_H264_PREANALYSIS_DISABLED,
                  preanalysisEntries, L"rate-control look-ahead; every scale works alike");
    p.declareBool(AMF_H264_ENABLE_VBAQ, false, L"variance-based adaptive quantisation");
    p.declareBool(AMF_H264_RATE_CONTROL_SKIP_FRAME_ENABLE, false,
                  L"frame skipping by rate control (no effect in this runtime)");
    p.declareBool(AMF_H264_ENFORCE_HRD, false, L"signal and keep the HRD model");
    p.declareBool(AMF_H264_FILLER_DATA_ENABLE, false, L"filler data with constant bitrate");
    p.declareInt64(AMF_H264_TARGET_BITRATE, 20000000, 10000, 100000000, L"target bitrate, bit/s");
    p.declareInt64(AMF_H264_PEAK_BITRATE, 30000000, 10000, 100000000, L"peak bitrate, bit/s");
    p.declareInt64(AMF_H264_MIN_QP, 0, 0, 51, L"smallest QP of rate control");
    p.declareInt64(AMF_H264_MAX_QP, 51, 0, 51, L"largest QP of rate control");
    p.declareInt64(AMF_H264_QP_I, 22, 0, 51, L"constant QP of I-pictures");
    p.declareInt64(AMF_H264_QP_P, 22, 0, 51, L"constant QP of P-pictures");
    p.declareInt64(AMF_H264_QP_B, 22, 0, 51, L"constant QP of B-pictures");
    p.declareInt64(AMF_H264_MAX_AU_SIZE, 0, 0, 100000000,
                   L"largest access unit, bits (no effect in this runtime)");
    p.declareInt64(AMF_H264_VBV_BUFFER_SIZE, 20000000, 1000, 100000000, L"VBV buffer, bits");
    // The value is kept on a 0 to 64 scale, where 64 is a full buffer.
    p.declareInt64(AMF_H264_INITIAL_VBV_BUFFER_FULLNESS, 64, 0, 64,
                   L"initial VBV fullness, 64 = full");
    p.declareInt64(AMF_H264_IDR_PERIOD, 30, 0, 100000, L"frames from IDR to IDR, 0 = first only");
    p.declareInt64(AMF_H264_HEADER_INSERTION_SPACING, 0, 0, 1000,
                   L"above 0: parameter sets with every IDR; 0: with the first only");
    p.declareBool(AMF_H264_ENABLE_GOP_ALIGNMENT, true,
                  L"GOP alignment (no effect in this runtime)");
    p.declareBool(AMF_H264_DEBLOCKING_FILTER, true, L"deblocking filter");
    p.declareBool(AMF_H264_MOTION_HALF_PIXEL, true,
                  L"sub-pixel motion search (with either switch on, down to quarter pixels)");
    p.declareBool(AMF_H264_MOTION_QUARTER_PIXEL, true,
                  L"sub-pixel motion search (with either switch on, down to quarter pixels)");
    p.declareBool(AMF_H264_HIGH_MOTION_QUALITY_BOOST_ENABLE, false,
                  L"high-motion quality boost (no effect in this runtime)");
    p.declareInt64(AMF_H264_B_PICTURES_PATTERN, 0, 0, 3, L"B-pictures between references, fixed");
    p.declareInt64(AMF_H264_B_PICTURES_DELTA_QP, 4, -10, 10,
                   L"B-picture QP above P-pictures (rate-controlled methods)");
    p.declareBool(AMF_H264_B_REFERENCE_ENABLE, false,
                  L"B-pictures as references (needs a pattern of 2 or more)");
    p.declareInt64(AMF_H264_REFERENCE_B_DELTA_QP, 2, -10, 10,
                   L"QP of reference B-pictures (no effect in this runtime)");
    p.declareInt64(AMF_H264_INTRA_REFRESH_NUM_MBS_PER_SLOT, 0, 0, 36864,
                   L"above 0: periodic intra refresh instead of IDR pictures");
    p.declareInt64(AMF_H264_INTRA_REFRESH_NUM_OF_STRIPES, 0, 0, 36864,
                   L"intra refresh stripes (no effect in this runtime)");
    p.declareBool(AMF_H264_FULL_RANGE_COLOR, false, L"full-range video signalled in the VUI");
    // Stays empty, and so reads as not found, until the component fills it.
    p.declareReadOnly(AMF_H264_EXTRADATA, AMF_VARIANT_INTERFACE,
                      L"parameter sets (AMFBuffer), after Init");
}

// Any value not matched, including CBR itself, maps to ConstantBitrate; check has already limited
// the value to the table.
RateControl rateControlOf(amf_int64 value)
{
    switch (value) {
    case AMF_H264_RATE_CONTROL_METHOD_CONSTANT_QP: return RateControl::ConstantQP;
    case AMF_H264_RATE_CONTROL_METHOD_PEAK_CONSTRAINED_VBR: return RateControl::PeakConstrainedVBR;
    case AMF_H264_RATE_CONTROL_METHOD_LATENCY_CONSTRAINED_VBR:
        return RateControl::LatencyConstrainedVBR;
    default: return RateControl::ConstantBitrate;
    }
}

SpeedPreset presetOf(amf_int64 value)
{
    switch (value) {
    case AMF_H264_QUALITY_PRESET_SPEED: return SpeedPreset::Speed;
    case AMF_H264_QUALITY_PRESET_QUALITY: return SpeedPreset::Quality;
    default: return SpeedPreset::Balanced;
    }
}

// Common fields come first, and the codec-specific reads then overwrite fields such as qpB, which
// the common list does not name. The profile switch runs after bFrames is read so it can cancel
// B-pictures: pattern 3 with Constrained Baseline ends as profile "baseline" with 0 B-frames.
EncoderSettings settings(const DescribedProperties &p)
{
    EncoderSettings s;
    s.codec = VideoCodec::H264;
    readCommonSettings(p, commonH264Names(), &s);
    s.rateControl = rateControlOf(intValue(p, AMF_H264_RATE_CONTROL_METHOD));
    s.preset = presetOf(intValue(p, AMF_H264_QUALITY_PRESET));
    s.qpB = int(intValue(p, AMF_H264_QP_B));
    s.qpMin = int(intValue(p, AMF_H264_MIN_QP));
    s.qpMax = int(intValue(p, AMF_H264_MAX_QP));
    s.keyframeInterval = int(intValue(p, AMF_H264_IDR_PERIOD));
    s.repeatHeaders = intValue(p, AMF_H264_HEADER_INSERTION_SPACING) > 0;
    s.bFrames = int(intValue(p, AMF_H264_B_PICTURES_PATTERN));
    s.bReference = boolValue(p, AMF_H264_B_REFERENCE_ENABLE);
    s.bDeltaQP = int(intValue(p, AMF_H264_B_PICTURES_DELTA_QP));
    switch (intValue(p, AMF_H264_PROFILE)) {
    case AMF_H264_PROFILE_BASELINE:
    case AMF_H264_PROFILE_CONSTRAINED_BASELINE: s.profile = "baseline"; break;
    case AMF_H264_PROFILE_MAIN: s.profile = "main"; break;
    case AMF_H264_PROFILE_CONSTRAINED_HIGH: // High without B-pictures
        s.profile = "high";
        s.bFrames = 0;
        break;
    default: s.profile = "high"; break;
    }
    // Covers both baseline variants, which the switch above maps to "baseline".
    if (s.profile == "baseline")
        s.bFrames = 0;
    switch (intValue(p, AMF_H264_CABAC_ENABLE)) {
    case AMF_CODING_CABAC: s.cabac = 1; break;
    case AMF_CODING_CAVLC: s.cabac = 0; break;
    // Automatic leaves the choice to the profile, as -1 in EncoderSettings.
    default: s.cabac = -1; break;
    }
    // Half and quarter scale turn on the same look-ahead as Enabled.
    s.lookahead = intValue(p, AMF_H264_RATE_CONTROL_PREANALYSIS_ENABLE) != AMF_H264_PREANALYSIS_DISABLED;
    // Only whether refresh is on is passed; the macroblock count itself is not carried into the
    // settings.
    s.intraRefresh = intValue(p, AMF_H264_INTRA_REFRESH_NUM_MBS_PER_SLOT) > 0;
    s.fullRange = boolValue(p, AMF_H264_FULL_RANGE_COLOR);
    return s;
}

amf_int64 outputDataType(CodedPicture picture)
{
    switch (picture) {
    case CodedPicture::IDR: return AMF_H264_OUTPUT_DATA_TYPE_IDR;
    case CodedPicture::I: return AMF_H264_OUTPUT_DATA_TYPE_I;
    case CodedPicture::B: return AMF_H264_OUTPUT_DATA_TYPE_B;
    case CodedPicture::P: break;
    }
    // P is reached through the break, so a value outside the listed cases also reports P.
    return AMF_H264_OUTPUT_DATA_TYPE_P;
}

ForcedPicture forcedPicture(amf_int64 value)
{
    return forcedPictureOf(value, true);
}

} // namespace

const CommonPropertyNames &commonH264Names()
{
    // Aggregate-initialised by position, so the names must follow CommonPropertyNames's member
    // order; the function-local static is built once, on first call.
    static const CommonPropertyNames names = {
        AMF_H264_USAGE, AMF_H264_FRAME_RATE, AMF_H264_ASPECT_RATIO, AMF_H264_PROFILE_LEVEL,
        AMF_H264_MAX_REFERENCE_FRAMES, AMF_H264_ENABLE_VBAQ, AMF_H264_ENFORCE_HRD,
        AMF_H264_FILLER_DATA_ENABLE, AMF_H264_TARGET_BITRATE, AMF_H264_PEAK_BITRATE,
        AMF_H264_QP_I, AMF_H264_QP_P, AMF_H264_VBV_BUFFER_SIZE,
        AMF_H264_INITIAL_VBV_BUFFER_FULLNESS, AMF_H264_DEBLOCKING_FILTER,
        AMF_H264_MOTION_HALF_PIXEL, AMF_H264_MOTION_QUARTER_PIXEL,
    };
    return names;
}

const VideoEncoderCodec &h264Codec()
{
    // Also positional: the entries must follow VideoEncoderCodec's member order, and the static is
    // built once on first use.
    static const VideoEncoderCodec codec = {
        VideoCodec::H264,
        "H.264",
        RuntimeContext::CodecH264,
        AMF_H264_FRAME_SIZE,
        AMF_H264_EXTRADATA,
        AMF_H264_OUTPUT_DATA_TYPE,
        nullptr,
        declare,
        settings,
        forcedPicture,
        outputDataType,
    };
    return codec;
}

} // namespace vcert
