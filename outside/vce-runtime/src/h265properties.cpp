/*
 * Describes the H.265 encoder component's properties and turns their values into encoder settings.
 * The enum tables feed declare, which gives each property a default, limits and help text on a
 * DescribedProperties. settings later reads the same names back into an EncoderSettings for
 * VideoCodec::H265, partly through readCommonSettings with the names from commonH265Names.
 * h265Codec bundles these functions with the names of the frame-size, extra-data, output-type and
 * queue properties into one static VideoEncoderCodec. outputDataType and forcedPicture map between
 * coded picture kinds and this component's property values.
 */
#include "h265properties.h"

#include <vceruntime/amfvideoencoder.h>

#include <algorithm>

// Limits of the H.265 component (what Caps queries report):
//   frame size          64x64 ... 8192x4352 (level 6.2's largest frame)
//   frame rate          1/1 ... 240/1
//   bitrates            10 kbit/s ... 100 Mbit/s
//   VBV buffer          1 kbit ... 100 Mbit
//   QPs                 0 ... 51
//   reference frames    1 ... 16
//   long-term refs      0 ... 2
//   GOP size            1 ... 1000 frames; GOPs per IDR 0 ... 1000 (0: first only)
//   input queue         1 ... 32 surfaces
//   profile levels      1.0 ... 6.2 as 10 x major + minor
// There are no B-pictures: packets are IDR, I or P.

namespace vcert {

namespace {

using namespace amf;

// Like every table below, this one ends with a {0, nullptr} entry after its named values, so a new
// value goes before that entry.
const AMFEnumDescriptionEntry usageEntries[] = {
    {AMF_H265_USAGE_TRANSCODING, L"Transcoding"},
    {AMF_H265_USAGE_ULTRA_LOW_LATENCY, L"Ultra Low Latency"},
    {AMF_H265_USAGE_LOW_LATENCY, L"Low Latency"},
    {AMF_H265_USAGE_WEBCAM, L"Webcam"},
    {0, nullptr},
};

const AMFEnumDescriptionEntry presetEntries[] = {
    {AMF_H265_QUALITY_PRESET_QUALITY, L"Quality"},
    {AMF_H265_QUALITY_PRESET_BALANCED, L"Balanced"},
    {AMF_H265_QUALITY_PRESET_SPEED, L"Speed"},
    {0, nullptr},
};

const AMFEnumDescriptionEntry profileEntries[] = {
    {AMF_H265_PROFILE_MAIN, L"Main"},
    {0, nullptr},
};

// Values are 10 x major + minor, so level 5.1 is 51; declare's default of 62 is the largest entry.
const AMFEnumDescriptionEntry levelEntries[] = {
    {10, L"1.0"}, {20, L"2.0"}, {21, L"2.1"}, {30, L"3.0"}, {31, L"3.1"},
    {40, L"4.0"}, {41, L"4.1"}, {50, L"5.0"}, {51, L"5.1"}, {52, L"5.2"},
    {60, L"6.0"}, {61, L"6.1"}, {62, L"6.2"}, {0, nullptr},
};

const AMFEnumDescriptionEntry tierEntries[] = {
    {AMF_H265_TIER_MAIN, L"Main"},
    {AMF_H265_TIER_HIGH, L"High"},
    {0, nullptr},
};

const AMFEnumDescriptionEntry codingEntries[] = {
    {AMF_CODING_AUTOMATIC, L"Automatic"},
    {AMF_CODING_CABAC, L"CABAC"},
    {0, nullptr},
};

const AMFEnumDescriptionEntry rateControlEntries[] = {
    {AMF_H265_RATE_CONTROL_METHOD_CONSTANT_QP, L"Constant QP"},
    {AMF_H265_RATE_CONTROL_METHOD_LATENCY_CONSTRAINED_VBR, L"Latency Constrained VBR"},
    {AMF_H265_RATE_CONTROL_METHOD_PEAK_CONSTRAINED_VBR, L"Peak Constrained VBR"},
    {AMF_H265_RATE_CONTROL_METHOD_CBR, L"Constant Bitrate"},
    {0, nullptr},
};

const AMFEnumDescriptionEntry gopTypeEntries[] = {
    {AMF_H265_GOP_TYPE_FIXED, L"Fixed"},
    {AMF_H265_GOP_TYPE_VARIABLE, L"Variable"},
    {0, nullptr},
};

const AMFEnumDescriptionEntry headerEntries[] = {
    {AMF_H265_HEADER_INSERTION_MODE_NONE, L"None"},
    {AMF_H265_HEADER_INSERTION_MODE_GOP_ALIGNED, L"GOP Aligned"},
    {AMF_H265_HEADER_INSERTION_MODE_IDR_ALIGNED, L"IDR Aligned"},
    {0, nullptr},
};

// Registers each property with its default, its limits where it has them, and its help text.
// settings and commonH265Names look values up by these same names, so renaming a property here
// means renaming it there too.
void declare(DescribedProperties &p)
{
    p.declareEnum(AMF_H265_USAGE, AMF_H265_USAGE_TRANSCODING, usageEntries,
                  L"usage; the low-latency usages encode without delay");
    p.declareEnum(AMF_H265_QUALITY_PRESET, AMF_H265_QUALITY_PRESET_BALANCED, presetEntries,
                  L"speed against quality");
    // The default of 1920x1080 lies within the 64x64 to 8192x4352 range, and the help text says
    // the size given to Init takes precedence.
    p.declareSize(AMF_H265_FRAME_SIZE, {1920, 1080}, {64, 64}, {8192, 4352},
                  L"frame size; Init's size wins");
    p.declareRatio(AMF_H265_ASPECT_RATIO, {1, 1}, L"sample aspect ratio");
    p.declareRate(AMF_H265_FRAME_RATE, {30, 1}, {1, 1}, {240, 1}, L"frame rate");
    p.declareEnum(AMF_H265_PROFILE, AMF_H265_PROFILE_MAIN, profileEntries, L"profile");
    p.declareEnum(AMF_H265_PROFILE_LEVEL, 62, levelEntries,
                  L"level, 10 x major + minor; a level too small for the frame is raised");
    p.declareEnum(AMF_H265_TIER, AMF_H265_TIER_MAIN, tierEntries, L"tier");
    p.declareEnum(AMF_H265_CABAC_ENABLE, AMF_CODING_AUTOMATIC, codingEntries,
                  L"entropy coding (no effect in this runtime: always CABAC)");
    p.declareInt64(AMF_H265_MAX_REFERENCE_FRAMES, 4, 1, 16, L"reference frames");
    p.declareInt64(AMF_H265_MAX_LTR_FRAMES, 0, 0, 2,
                   L"long-term reference frames (no effect in this runtime)");
    // The default is CBR, which is also what rateControlOf returns for any value it does not
    // recognise.
    p.declareEnum(AMF_H265_RATE_CONTROL_METHOD, AMF_H265_RATE_CONTROL_METHOD_CBR,
                  rateControlEntries, L"rate control method");
    p.declareBool(AMF_H265_RATE_CONTROL_PREANALYSIS_ENABLE, false, L"rate-control look-ahead");
    p.declareBool(AMF_H265_ENABLE_VBAQ, false, L"variance-based adaptive quantisation");
    p.declareBool(AMF_H265_RATE_CONTROL_SKIP_FRAME_ENABLE, false,
                  L"frame skipping by rate control (no effect in this runtime)");
    p.declareBool(AMF_H265_ENFORCE_HRD, false, L"signal and keep the HRD model");
    p.declareBool(AMF_H265_FILLER_DATA_ENABLE, false, L"filler data with constant bitrate");
    p.declareInt64(AMF_H265_TARGET_BITRATE, 20000000, 10000, 100000000, L"target bitrate, bit/s");
    p.declareInt64(AMF_H265_PEAK_BITRATE, 30000000, 10000, 100000000, L"peak bitrate, bit/s");
    // The four QP limits are declared separately but settings joins them into one range: the
    // smaller of the two minimums and the larger of the two maximums.
    p.declareInt64(AMF_H265_MIN_QP_I, 0, 0, 51,
                   L"smallest QP of rate control (I and P ranges are joined)");
    p.declareInt64(AMF_H265_MAX_QP_I, 51, 0, 51,
                   L"largest QP of rate control (I and P ranges are joined)");
    p.declareInt64(AMF_H265_MIN_QP_P, 0, 0, 51,
                   L"smallest QP of rate control (I and P ranges are joined)");
    p.declareInt64(AMF_H265_MAX_QP_P, 51, 0, 51,
                   L"largest QP of rate control (I and P ranges are joined)");
    p.declareInt64(AMF_H265_QP_I, 26, 0, 51, L"constant QP of I-pictures");
    p.declareInt64(AMF_H265_QP_P, 26, 0, 51, L"constant QP of P-pictures");
    p.declareInt64(AMF_H265_MAX_AU_SIZE, 0, 0, 100000000,
                   L"largest access unit, bits (no effect in this runtime)");
    p.declareInt64(AMF_H265_VBV_BUFFER_SIZE, 20000000, 1000, 100000000, L"VBV buffer, bits");
    // Counted in 64ths of the buffer, so 64 means full and 32 means half full.
    p.declareInt64(AMF_H265_INITIAL_VBV_BUFFER_FULLNESS, 64, 0, 64,
                   L"initial VBV fullness, 64 = full");
    // settings multiplies this by GOP_SIZE to get the keyframe interval, so 0 gives an interval of
    // 0.
    p.declareInt64(AMF_H265_NUM_GOPS_PER_IDR, 1, 0, 1000, L"GOPs from IDR to IDR, 0 = first only");
    p.declareEnum(AMF_H265_HEADER_INSERTION_MODE, AMF_H265_HEADER_INSERTION_MODE_NONE,
                  headerEntries, L"parameter sets with every IDR, or with the first only (None)");
    p.declareBool(AMF_H265_ENABLE_GOP_ALIGNMENT, true,
                  L"GOP alignment (no effect in this runtime)");
    p.declareEnum(AMF_H265_GOP_TYPE, AMF_H265_GOP_TYPE_FIXED, gopTypeEntries,
                  L"GOP type (no effect in this runtime: always fixed)");
    p.declareInt64(AMF_H265_GOP_SIZE, 60, 1, 1000, L"frames per GOP");
    p.declareInt64(AMF_H265_GOP_SIZE_MIN, 0, 0, 1000,
                   L"smallest variable GOP (no effect in this runtime)");
    p.declareInt64(AMF_H265_GOP_SIZE_MAX, 0, 0, 1000,
                   L"largest variable GOP (no effect in this runtime)");
    p.declareBool(AMF_H265_DEBLOCKING_FILTER, true, L"deblocking filter");
    // This switch and the quarter-pixel switch have the same help text: turning either one on
    // searches down to quarter pixels.
    p.declareBool(AMF_H265_MOTION_HALF_PIXEL, true,
                  L"sub-pixel motion search (with either switch on, down to quarter pixels)");
    p.declareBool(AMF_H265_MOTION_QUARTER_PIXEL, true,
                  L"sub-pixel motion search (with either switch on, down to quarter pixels)");
    p.declareBool(AMF_H265_HIGH_MOTION_QUALITY_BOOST_ENABLE, false,
                  L"high-motion quality boost (no effect in this runtime)");
    p.declareInt64(AMF_H265_INPUT_QUEUE_SIZE, 16, 1, 32, L"surfaces waiting for the encoder");
    p.declareBool(AMF_H265_NOMINAL_RANGE, false, L"full-range video signalled in the VUI");
    // Read-only; it holds the parameter sets once Init has run.
    p.declareReadOnly(AMF_H265_EXTRADATA, AMF_VARIANT_INTERFACE,
                      L"parameter sets (AMFBuffer), after Init");
}

// Any value not listed, including an out-of-table one, falls through to constant bitrate.
RateControl rateControlOf(amf_int64 value)
{
    switch (value) {
    case AMF_H265_RATE_CONTROL_METHOD_CONSTANT_QP: return RateControl::ConstantQP;
    case AMF_H265_RATE_CONTROL_METHOD_PEAK_CONSTRAINED_VBR: return RateControl::PeakConstrainedVBR;
    case AMF_H265_RATE_CONTROL_METHOD_LATENCY_CONSTRAINED_VBR:
        return RateControl::LatencyConstrainedVBR;
    default: return RateControl::ConstantBitrate;
    }
}

// Any value not listed falls back to Balanced, which is also declare's default.
SpeedPreset presetOf(amf_int64 value)
{
    switch (value) {
    case AMF_H265_QUALITY_PRESET_SPEED: return SpeedPreset::Speed;
    case AMF_H265_QUALITY_PRESET_QUALITY: return SpeedPreset::Quality;
    default: return SpeedPreset::Balanced;
    }
}

// The fields assigned after readCommonSettings replace anything that call may have written to
// them.
EncoderSettings settings(const DescribedProperties &p)
{
    EncoderSettings s;
    s.codec = VideoCodec::H265;
    readCommonSettings(p, commonH265Names(), &s);
    s.rateControl = rateControlOf(intValue(p, AMF_H265_RATE_CONTROL_METHOD));
    s.preset = presetOf(intValue(p, AMF_H265_QUALITY_PRESET));
    // For example, MIN_QP_I 10 and MIN_QP_P 20 give qpMin 10, and MAX_QP_I 40 and MAX_QP_P 45 give
    // qpMax 45.
    s.qpMin = int(std::min(intValue(p, AMF_H265_MIN_QP_I), intValue(p, AMF_H265_MIN_QP_P)));
    s.qpMax = int(std::max(intValue(p, AMF_H265_MAX_QP_I), intValue(p, AMF_H265_MAX_QP_P)));
    // With the defaults this is 1 x 60 = 60 frames. NUM_GOPS_PER_IDR 0 gives 0, which matches the
    // "first only" meaning in its help text. The largest product allowed by the limits, 1000 x
    // 1000, fits in an int.
    s.keyframeInterval =
        int(intValue(p, AMF_H265_NUM_GOPS_PER_IDR) * intValue(p, AMF_H265_GOP_SIZE));
    s.repeatHeaders =
        intValue(p, AMF_H265_HEADER_INSERTION_MODE) != AMF_H265_HEADER_INSERTION_MODE_NONE;
    // Always "main", since Main is the only profile the table offers.
    s.profile = "main";
    s.highTier = intValue(p, AMF_H265_TIER) == AMF_H265_TIER_HIGH;
    s.lookahead = boolValue(p, AMF_H265_RATE_CONTROL_PREANALYSIS_ENABLE);
    s.fullRange = boolValue(p, AMF_H265_NOMINAL_RANGE);
    return s;
}

amf_int64 outputDataType(CodedPicture picture)
{
    switch (picture) {
    case CodedPicture::IDR: return AMF_H265_OUTPUT_DATA_TYPE_IDR;
    case CodedPicture::I: return AMF_H265_OUTPUT_DATA_TYPE_I;
    default: return AMF_H265_OUTPUT_DATA_TYPE_P;
    }
}

// Adapts forcedPictureOf to the one-argument form stored in the codec table, passing false for
// this codec.
ForcedPicture forcedPicture(amf_int64 value)
{
    return forcedPictureOf(value, false);
}

} // namespace

// A function-local static, built once on first call and returned by reference. Its fields are
// initialised by position, so this order must follow the field order of CommonPropertyNames.
const CommonPropertyNames &commonH265Names()
{
    static const CommonPropertyNames names = {
        AMF_H265_USAGE, AMF_H265_FRAME_RATE, AMF_H265_ASPECT_RATIO, AMF_H265_PROFILE_LEVEL,
        AMF_H265_MAX_REFERENCE_FRAMES, AMF_H265_ENABLE_VBAQ, AMF_H265_ENFORCE_HRD,
        AMF_H265_FILLER_DATA_ENABLE, AMF_H265_TARGET_BITRATE, AMF_H265_PEAK_BITRATE,
        AMF_H265_QP_I, AMF_H265_QP_P, AMF_H265_VBV_BUFFER_SIZE,
        AMF_H265_INITIAL_VBV_BUFFER_FULLNESS, AMF_H265_DEBLOCKING_FILTER,
        AMF_H265_MOTION_HALF_PIXEL, AMF_H265_MOTION_QUARTER_PIXEL,
    };
    return names;
}

const VideoEncoderCodec &h265Codec()
{
    // Built once on first call. Its initialisers are positional, so they must stay in
    // VideoEncoderCodec's field order.
    static const VideoEncoderCodec codec = {
        VideoCodec::H265,
        "H.265",
        RuntimeContext::CodecH265,
        AMF_H265_FRAME_SIZE,
        AMF_H265_EXTRADATA,
        AMF_H265_OUTPUT_DATA_TYPE,
        AMF_H265_INPUT_QUEUE_SIZE,
        declare,
        settings,
        forcedPicture,
        outputDataType,
    };
    return codec;
}

} // namespace vcert
