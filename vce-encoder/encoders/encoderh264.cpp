#include "encoders/encoderh264.h"

#include "base/pluginlog.h"
#include "encoders/codecproperties.h"

#include <obs-avc.h>
#include <obs.h>
#include <vceruntime/amfvideoencoder.h>

#include <algorithm>

namespace Plugin {
namespace AMD {

namespace {

const CodecProperties &H264Properties()
{
    static const CodecProperties properties{
        "[H264]", "[H264]", "Plugin::AMD::EncoderH264",
        AMF_H264_USAGE, AMF_H264_QUALITY_PRESET, AMF_H264_FRAME_SIZE, AMF_H264_ASPECT_RATIO,
        AMF_H264_FRAME_RATE, AMF_H264_PROFILE, AMF_H264_PROFILE_LEVEL, AMF_H264_CABAC_ENABLE,
        AMF_H264_MAX_REFERENCE_FRAMES, AMF_H264_MAX_LTR_FRAMES, AMF_H264_RATE_CONTROL_METHOD,
        AMF_H264_RATE_CONTROL_PREANALYSIS_ENABLE, AMF_H264_ENABLE_VBAQ,
        AMF_H264_RATE_CONTROL_SKIP_FRAME_ENABLE, AMF_H264_ENFORCE_HRD,
        AMF_H264_FILLER_DATA_ENABLE, AMF_H264_TARGET_BITRATE, AMF_H264_PEAK_BITRATE,
        AMF_H264_QP_I, AMF_H264_QP_P, AMF_H264_MAX_AU_SIZE, AMF_H264_VBV_BUFFER_SIZE,
        AMF_H264_INITIAL_VBV_BUFFER_FULLNESS, AMF_H264_IDR_PERIOD, AMF_H264_ENABLE_GOP_ALIGNMENT,
        AMF_H264_DEBLOCKING_FILTER, AMF_H264_MOTION_HALF_PIXEL, AMF_H264_MOTION_QUARTER_PIXEL,
        AMF_H264_HIGH_MOTION_QUALITY_BOOST_ENABLE, AMF_H264_FULL_RANGE_COLOR,
        AMF_H264_EXTRADATA, AMF_H264_OUTPUT_DATA_TYPE,
        {{int64_t(Usage::Transcoding), AMF_H264_USAGE_TRANSCODING},
         {int64_t(Usage::UltraLowLatency), AMF_H264_USAGE_ULTRA_LOW_LATENCY},
         {int64_t(Usage::LowLatency), AMF_H264_USAGE_LOW_LATENCY},
         {int64_t(Usage::Webcam), AMF_H264_USAGE_WEBCAM}},
        {{int64_t(QualityPreset::Speed), AMF_H264_QUALITY_PRESET_SPEED},
         {int64_t(QualityPreset::Balanced), AMF_H264_QUALITY_PRESET_BALANCED},
         {int64_t(QualityPreset::Quality), AMF_H264_QUALITY_PRESET_QUALITY}},
        {{int64_t(RateControlMethod::ConstantQP), AMF_H264_RATE_CONTROL_METHOD_CONSTANT_QP},
         {int64_t(RateControlMethod::LatencyConstrainedVariableBitrate),
          AMF_H264_RATE_CONTROL_METHOD_LATENCY_CONSTRAINED_VBR},
         {int64_t(RateControlMethod::PeakConstrainedVariableBitrate),
          AMF_H264_RATE_CONTROL_METHOD_PEAK_CONSTRAINED_VBR},
         {int64_t(RateControlMethod::ConstantBitrate), AMF_H264_RATE_CONTROL_METHOD_CBR}},
        {{int64_t(CodingType::Automatic), AMF_CODING_AUTOMATIC},
         {int64_t(CodingType::CALVC), AMF_CODING_CAVLC},
         {int64_t(CodingType::CABAC), AMF_CODING_CABAC}},
        {{int64_t(Profile::Baseline), AMF_H264_PROFILE_BASELINE},
         {int64_t(Profile::Main), AMF_H264_PROFILE_MAIN},
         {int64_t(Profile::High), AMF_H264_PROFILE_HIGH},
         {int64_t(Profile::ConstrainedBaseline), AMF_H264_PROFILE_CONSTRAINED_BASELINE},
         {int64_t(Profile::ConstrainedHigh), AMF_H264_PROFILE_CONSTRAINED_HIGH}},
        {{int64_t(PrePassMode::Disabled), AMF_H264_PREANALYSIS_DISABLED},
         {int64_t(PrePassMode::Enabled), AMF_H264_PREANALYSIS_ENABLED},
         {int64_t(PrePassMode::EnabledAtHalfScale), AMF_H264_PREANALYSIS_HALF_SCALE},
         {int64_t(PrePassMode::EnabledAtQuarterScale), AMF_H264_PREANALYSIS_QUARTER_SCALE}},
    };
    return properties;
}

} // namespace

EncoderH264::EncoderH264(std::shared_ptr<API::IAPI> videoAPI, const API::Adapter &videoAdapter,
                         bool useOpenCLSubmission, bool useOpenCLConversion,
                         ColorFormat colorFormat, ColorSpace colorSpace, bool fullRangeColor,
                         bool multiThreading, uint64_t queueSize)
    : Encoder(Codec::AVC, std::move(videoAPI), videoAdapter, useOpenCLSubmission,
              useOpenCLConversion, colorFormat, colorSpace, fullRangeColor, multiThreading,
              queueSize)
{
    properties = &H264Properties();
    SetUsage(Usage::Transcoding);
    const amf::AMF_RESULT res =
        encoder->SetProperty(AMF_H264_FULL_RANGE_COLOR, amf::AMFVariant(fullRangeColor));
    if (res != amf::AMF_OK)
        PLOG_WARNING("[H264]<Id: %llu> Failed to set encoder color range, error %s (code %d)",
                     static_cast<unsigned long long>(id), ResultText(res).c_str(), res);
}

EncoderH264::~EncoderH264() = default;

void EncoderH264::SetHighMotionQualityBoost(bool v)
{
    SetSwitch(AMF_H264_HIGH_MOTION_QUALITY_BOOST_ENABLE, v, __func__);
}

bool EncoderH264::GetHighMotionQualityBoost()
{
    return GetParameter(AMF_H264_HIGH_MOTION_QUALITY_BOOST_ENABLE, __func__).ToBool();
}

std::pair<uint8_t, uint8_t> EncoderH264::CapsQPMinimum()
{
    const auto range = PropertyRange(AMF_H264_MIN_QP, __func__);
    return {uint8_t(range.first.ToInt64()), uint8_t(range.second.ToInt64())};
}

std::pair<uint8_t, uint8_t> EncoderH264::CapsQPMaximum()
{
    const auto range = PropertyRange(AMF_H264_MAX_QP, __func__);
    return {uint8_t(range.first.ToInt64()), uint8_t(range.second.ToInt64())};
}

std::pair<uint8_t, uint8_t> EncoderH264::CapsBFrameQP()
{
    const auto range = PropertyRange(AMF_H264_QP_B, __func__);
    return {uint8_t(range.first.ToInt64()), uint8_t(range.second.ToInt64())};
}

void EncoderH264::SetBFrameQP(uint8_t v)
{
    SetParameter(AMF_H264_QP_B, int(v), __func__, Format("%d", int(v)));
}

uint8_t EncoderH264::GetBFrameQP()
{
    return uint8_t(GetParameter(AMF_H264_QP_B, __func__).ToInt64());
}

uint8_t EncoderH264::CapsBFramePattern()
{
    return uint8_t(PropertyRange(AMF_H264_B_PICTURES_PATTERN, __func__).second.ToInt64());
}

void EncoderH264::SetBFramePattern(uint8_t v)
{
    SetParameter(AMF_H264_B_PICTURES_PATTERN, int(v), __func__, Format("%d", int(v)));
    bframeDelay = v;
}

uint8_t EncoderH264::GetBFramePattern()
{
    return uint8_t(GetParameter(AMF_H264_B_PICTURES_PATTERN, __func__).ToInt64());
}

void EncoderH264::SetBFrameDeltaQP(int8_t v)
{
    SetParameter(AMF_H264_B_PICTURES_DELTA_QP, int(v), __func__, Format("%d", int(v)));
}

int8_t EncoderH264::GetBFrameDeltaQP()
{
    return int8_t(GetParameter(AMF_H264_B_PICTURES_DELTA_QP, __func__).ToInt64());
}

void EncoderH264::SetBFrameReferenceEnabled(bool v)
{
    SetSwitch(AMF_H264_B_REFERENCE_ENABLE, v, __func__);
}

bool EncoderH264::IsBFrameReferenceEnabled()
{
    return GetParameter(AMF_H264_B_REFERENCE_ENABLE, __func__).ToBool();
}

void EncoderH264::SetBFrameReferenceDeltaQP(int8_t v)
{
    SetParameter(AMF_H264_REFERENCE_B_DELTA_QP, int(v), __func__, Format("%d", int(v)));
}

int8_t EncoderH264::GetBFrameReferenceDeltaQP()
{
    return int8_t(GetParameter(AMF_H264_REFERENCE_B_DELTA_QP, __func__).ToInt64());
}

void EncoderH264::SetQPMinimum(uint8_t v)
{
    SetParameter(AMF_H264_MIN_QP, int(v), __func__, Format("%d", int(v)));
}

uint8_t EncoderH264::GetQPMinimum()
{
    return uint8_t(GetParameter(AMF_H264_MIN_QP, __func__).ToInt64());
}

void EncoderH264::SetQPMaximum(uint8_t v)
{
    SetParameter(AMF_H264_MAX_QP, int(v), __func__, Format("%d", int(v)));
}

uint8_t EncoderH264::GetQPMaximum()
{
    return uint8_t(GetParameter(AMF_H264_MAX_QP, __func__).ToInt64());
}

std::pair<uint32_t, uint32_t> EncoderH264::CapsIntraRefreshNumMBsPerSlot()
{
    const auto range = PropertyRange(AMF_H264_INTRA_REFRESH_NUM_MBS_PER_SLOT, __func__);
    return {uint32_t(range.first.ToInt64()), uint32_t(range.second.ToInt64())};
}

void EncoderH264::SetIntraRefreshNumMBsPerSlot(uint32_t v)
{
    SetParameter(AMF_H264_INTRA_REFRESH_NUM_MBS_PER_SLOT, v, __func__, Format("%ld", long(v)));
}

uint32_t EncoderH264::GetIntraRefreshNumMBsPerSlot()
{
    return uint32_t(GetParameter(AMF_H264_INTRA_REFRESH_NUM_MBS_PER_SLOT, __func__).ToInt64());
}

void EncoderH264::SetIntraRefreshNumOfStripes(uint32_t v)
{
    SetParameter(AMF_H264_INTRA_REFRESH_NUM_OF_STRIPES, v, __func__, Format("%ld", long(v)));
}

uint32_t EncoderH264::GetIntraRefreshNumOfStripes()
{
    return uint32_t(GetParameter(AMF_H264_INTRA_REFRESH_NUM_OF_STRIPES, __func__).ToInt64());
}

void EncoderH264::SetHeaderInsertionSpacing(uint32_t v)
{
    SetParameter(AMF_H264_HEADER_INSERTION_SPACING, v, __func__, Format("%ld", long(v)));
}

uint32_t EncoderH264::GetHeaderInsertionSpacing()
{
    return uint32_t(GetParameter(AMF_H264_HEADER_INSERTION_SPACING, __func__).ToInt64());
}

const char *EncoderH264::ApplyPictureType(amf::AMFSurface *surface, int64_t frameIndex)
{
    PictureTypePeriods periods;
    periods.idr = idrPeriod;
    periods.i = iPeriod;
    periods.p = pPeriod;
    periods.b = bPeriod;
    periods.skip = skipPeriod;
    periods.skipKeepsNth = skipKeepsNth;
    const PictureType type = pictureTypes.Decide(uint64_t(std::max<int64_t>(frameIndex, 0)), periods);
    if (type != PictureType::Automatic)
        surface->SetProperty(AMF_FORCE_PICTURE_TYPE, amf::AMFVariant(int(type)));
    return PictureTypeToString(type);
}

void EncoderH264::ClassifyPacket(amf::AMFData *packet, encoder_packet *obsPacket)
{
    int64_t type = -1;
    if (packet->GetProperty(AMF_H264_OUTPUT_DATA_TYPE, &type) != amf::AMF_OK)
        return;
    switch (type) {
    case AMF_H264_OUTPUT_DATA_TYPE_IDR:
        obsPacket->keyframe = true;
        obsPacket->priority = OBS_NAL_PRIORITY_HIGHEST;
        break;
    case AMF_H264_OUTPUT_DATA_TYPE_I:
        obsPacket->priority = OBS_NAL_PRIORITY_HIGHEST;
        break;
    case AMF_H264_OUTPUT_DATA_TYPE_P:
        obsPacket->priority = OBS_NAL_PRIORITY_HIGH;
        break;
    case AMF_H264_OUTPUT_DATA_TYPE_B:
        obsPacket->priority = OBS_NAL_PRIORITY_DISPOSABLE;
        break;
    default:
        break;
    }
}

void EncoderH264::LogParameters()
{
    // The B-picture values are read only where the hardware has them.
    const auto optional = [](auto read, const char *format) -> std::string {
        try {
            return Format(format, read());
        } catch (const std::exception &) {
            return "N/A";
        }
    };

    LogParametersUpToProfile();
    LogParametersUpToQP();
    LogParameter("      Range: %hhu - %hhu", GetQPMinimum(), GetQPMaximum());
    LogParameter("      I-Frame: %hhu", GetIFrameQP());
    LogParameter("      P-Frame: %hhu", GetPFrameQP());
    LogParameter("      B-Frame: %s",
                 optional([this] { return unsigned(GetBFrameQP()); }, "%u").c_str());
    LogParametersUpToPeriods();
    LogParameter("      IDR: %u Frames", GetIDRPeriod());
    LogParametersPeriods();
    LogParameter("    Header Insertion Spacing: %u", GetHeaderInsertionSpacing());
    LogParameter("    GOP Alignment: %s", IsGOPAlignmentEnabled() ? "Enabled" : "Disabled");
    LogParametersFilters();
    LogParameter("    B-Frames:");
    LogParameter("      Pattern: %s",
                 optional([this] { return unsigned(GetBFramePattern()); }, "%u").c_str());
    LogParameter("      Delta QP: %s",
                 optional([this] { return int(GetBFrameDeltaQP()); }, "%d").c_str());
    LogParameter("      Reference: %s",
                 optional([this] { return IsBFrameReferenceEnabled() ? "Enabled" : "Disabled"; },
                          "%s")
                     .c_str());
    LogParameter("      Reference Delta QP: %s",
                 optional([this] { return int(GetBFrameReferenceDeltaQP()); }, "%d").c_str());
    LogParameter("  Intra-Refresh:");
    LogParameter("    Number of Macroblocks Per Slot: %u", GetIntraRefreshNumMBsPerSlot());
    LogParameter("    Number of Stripes: %u", GetIntraRefreshNumOfStripes());
}

} // namespace AMD
} // namespace Plugin
