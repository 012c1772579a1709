#include "encoders/encoderh265.h"

#include "base/pluginlog.h"
#include "base/widetext.h"
#include "encoders/codecproperties.h"

#include <obs-avc.h>
#include <obs.h>
#include <vceruntime/amfvideoencoder.h>

#include <algorithm>

namespace Plugin {
namespace AMD {

namespace {

const CodecProperties &H265Properties()
{
    static const CodecProperties properties{
        "", "[H265]", "Plugin::AMD::EncoderH265",
        AMF_H265_USAGE, AMF_H265_QUALITY_PRESET, AMF_H265_FRAME_SIZE, AMF_H265_ASPECT_RATIO,
        AMF_H265_FRAME_RATE, AMF_H265_PROFILE, AMF_H265_PROFILE_LEVEL, AMF_H265_CABAC_ENABLE,
        AMF_H265_MAX_REFERENCE_FRAMES, AMF_H265_MAX_LTR_FRAMES, AMF_H265_RATE_CONTROL_METHOD,
        AMF_H265_RATE_CONTROL_PREANALYSIS_ENABLE, AMF_H265_ENABLE_VBAQ,
        AMF_H265_RATE_CONTROL_SKIP_FRAME_ENABLE, AMF_H265_ENFORCE_HRD,
        AMF_H265_FILLER_DATA_ENABLE, AMF_H265_TARGET_BITRATE, AMF_H265_PEAK_BITRATE,
        AMF_H265_QP_I, AMF_H265_QP_P, AMF_H265_MAX_AU_SIZE, AMF_H265_VBV_BUFFER_SIZE,
        AMF_H265_INITIAL_VBV_BUFFER_FULLNESS, AMF_H265_NUM_GOPS_PER_IDR,
        AMF_H265_ENABLE_GOP_ALIGNMENT, AMF_H265_DEBLOCKING_FILTER, AMF_H265_MOTION_HALF_PIXEL,
        AMF_H265_MOTION_QUARTER_PIXEL, AMF_H265_HIGH_MOTION_QUALITY_BOOST_ENABLE,
        AMF_H265_NOMINAL_RANGE, AMF_H265_EXTRADATA, AMF_H265_OUTPUT_DATA_TYPE,
        {{int64_t(Usage::Transcoding), AMF_H265_USAGE_TRANSCODING},
         {int64_t(Usage::UltraLowLatency), AMF_H265_USAGE_ULTRA_LOW_LATENCY},
         {int64_t(Usage::LowLatency), AMF_H265_USAGE_LOW_LATENCY},
         {int64_t(Usage::Webcam), AMF_H265_USAGE_WEBCAM}},
        {{int64_t(QualityPreset::Speed), AMF_H265_QUALITY_PRESET_SPEED},
         {int64_t(QualityPreset::Balanced), AMF_H265_QUALITY_PRESET_BALANCED},
         {int64_t(QualityPreset::Quality), AMF_H265_QUALITY_PRESET_QUALITY}},
        {{int64_t(RateControlMethod::ConstantQP), AMF_H265_RATE_CONTROL_METHOD_CONSTANT_QP},
         {int64_t(RateControlMethod::LatencyConstrainedVariableBitrate),
          AMF_H265_RATE_CONTROL_METHOD_LATENCY_CONSTRAINED_VBR},
         {int64_t(RateControlMethod::PeakConstrainedVariableBitrate),
          AMF_H265_RATE_CONTROL_METHOD_PEAK_CONSTRAINED_VBR},
         {int64_t(RateControlMethod::ConstantBitrate), AMF_H265_RATE_CONTROL_METHOD_CBR}},
        {{int64_t(CodingType::Automatic), AMF_CODING_AUTOMATIC},
         {int64_t(CodingType::CABAC), AMF_CODING_CABAC}},
        {{int64_t(Profile::Main), AMF_H265_PROFILE_MAIN}},
        {},
    };
    return properties;
}

const EnumMapping &Tiers()
{
    static const EnumMapping tiers{{int64_t(H265Tier::Main), AMF_H265_TIER_MAIN},
                                   {int64_t(H265Tier::High), AMF_H265_TIER_HIGH}};
    return tiers;
}

const EnumMapping &GOPTypes()
{
    static const EnumMapping types{{int64_t(H265GOPType::Fixed), AMF_H265_GOP_TYPE_FIXED},
                                   {int64_t(H265GOPType::Variable), AMF_H265_GOP_TYPE_VARIABLE}};
    return types;
}

template <class T> std::vector<T> Named(const std::vector<int64_t> &values, const EnumMapping &map)
{
    std::vector<T> list;
    for (int64_t value : values)
        if (const std::optional<int64_t> ours = map.TryFromComponent(value))
            list.push_back(T(*ours));
    return list;
}

std::pair<uint8_t, uint8_t> QPRange(const std::pair<amf::AMFVariant, amf::AMFVariant> &range)
{
    return {uint8_t(range.first.ToInt64()), uint8_t(range.second.ToInt64())};
}

} // namespace

EncoderH265::EncoderH265(std::shared_ptr<API::IAPI> videoAPI, const API::Adapter &videoAdapter,
                         bool useOpenCLSubmission, bool useOpenCLConversion,
                         ColorFormat colorFormat, ColorSpace colorSpace, bool fullRangeColor,
                         bool multiThreading, uint64_t queueSize)
    : Encoder(Codec::HEVC, std::move(videoAPI), videoAdapter, useOpenCLSubmission,
              useOpenCLConversion, colorFormat, colorSpace, fullRangeColor, multiThreading,
              queueSize)
{
    properties = &H265Properties();
    SetUsage(Usage::Transcoding);
    const amf::AMF_RESULT res =
        encoder->SetProperty(AMF_H265_NOMINAL_RANGE, amf::AMFVariant(fullRangeColor));
    if (res != amf::AMF_OK)
        PLOG_WARNING("[H265]<Id: %llu> Failed to set encoder color range, error %s (code %d)",
                     static_cast<unsigned long long>(id), ResultText(res).c_str(), res);
}

EncoderH265::~EncoderH265() = default;

std::vector<PrePassMode> EncoderH265::CapsPrePassMode()
{
    const amf::AMFPropertyInfo &info =
        PropertyInfo(AMF_H265_RATE_CONTROL_PREANALYSIS_ENABLE, __func__);
    if (info.type == amf::AMF_VARIANT_BOOL)
        return {PrePassMode::Disabled, PrePassMode::Enabled};
    for (const amf::AMFEnumDescriptionEntry *entry = info.enumDescription; entry && entry->name;
         ++entry)
        PLOG_ERROR("Unknown Pre-Pass Mode: %s %lld", ToUtf8(entry->name).c_str(),
                   static_cast<long long>(entry->value));
    return {};
}

void EncoderH265::SetPrePassMode(PrePassMode v)
{
    SetParameter(AMF_H265_RATE_CONTROL_PREANALYSIS_ENABLE, v != PrePassMode::Disabled, __func__,
                 PrePassModeToString(v));
}

PrePassMode EncoderH265::GetPrePassMode()
{
    return GetParameter(AMF_H265_RATE_CONTROL_PREANALYSIS_ENABLE, nullptr).ToBool()
               ? PrePassMode::Enabled
               : PrePassMode::Disabled;
}

void EncoderH265::SetHighMotionQualityBoost(bool v)
{
    SetSwitch(AMF_H265_HIGH_MOTION_QUALITY_BOOST_ENABLE, v, __func__);
}

bool EncoderH265::GetHighMotionQualityBoost()
{
    return GetParameter(AMF_H265_HIGH_MOTION_QUALITY_BOOST_ENABLE, __func__).ToBool();
}

std::pair<uint8_t, uint8_t> EncoderH265::CapsIFrameQPMinimum()
{
    return QPRange(PropertyRange(AMF_H265_MIN_QP_I, __func__));
}

std::pair<uint8_t, uint8_t> EncoderH265::CapsIFrameQPMaximum()
{
    return QPRange(PropertyRange(AMF_H265_MAX_QP_I, __func__));
}

std::pair<uint8_t, uint8_t> EncoderH265::CapsPFrameQPMinimum()
{
    return QPRange(PropertyRange(AMF_H265_MIN_QP_P, __func__));
}

std::pair<uint8_t, uint8_t> EncoderH265::CapsPFrameQPMaximum()
{
    return QPRange(PropertyRange(AMF_H265_MAX_QP_P, __func__));
}

std::vector<H265Tier> EncoderH265::CapsTier()
{
    return Named<H265Tier>(EnumerationValues(AMF_H265_TIER, __func__), Tiers());
}

void EncoderH265::SetTier(H265Tier v)
{
    SetParameter(AMF_H265_TIER, Tiers().ToComponent(int64_t(v)), __func__, TierToString(v));
}

H265Tier EncoderH265::GetTier()
{
    return H265Tier(Tiers().FromComponent(GetParameter(AMF_H265_TIER, __func__).ToInt64()));
}

std::vector<H265GOPType> EncoderH265::CapsGOPType()
{
    return Named<H265GOPType>(EnumerationValues(AMF_H265_GOP_TYPE, __func__), GOPTypes());
}

void EncoderH265::SetGOPType(H265GOPType v)
{
    SetParameter(AMF_H265_GOP_TYPE, GOPTypes().ToComponent(int64_t(v)), __func__,
                 GOPTypeToString(v), true);
}

H265GOPType EncoderH265::GetGOPType()
{
    return H265GOPType(GOPTypes().FromComponent(GetParameter(AMF_H265_GOP_TYPE, __func__).ToInt64()));
}

void EncoderH265::SetGOPSize(uint32_t v)
{
    SetParameter(AMF_H265_GOP_SIZE, v, __func__, Format("%ld", long(v)));
}

uint32_t EncoderH265::GetGOPSize()
{
    return uint32_t(GetParameter(AMF_H265_GOP_SIZE, __func__).ToInt64());
}

void EncoderH265::SetGOPSizeMin(uint32_t v)
{
    SetParameter(AMF_H265_GOP_SIZE_MIN, v, __func__, Format("%ld", long(v)));
}

uint32_t EncoderH265::GetGOPSizeMin()
{
    return uint32_t(GetParameter(AMF_H265_GOP_SIZE_MIN, __func__).ToInt64());
}

void EncoderH265::SetGOPSizeMax(uint32_t v)
{
    SetParameter(AMF_H265_GOP_SIZE_MAX, v, __func__, Format("%ld", long(v)));
}

uint32_t EncoderH265::GetGOPSizeMax()
{
    return uint32_t(GetParameter(AMF_H265_GOP_SIZE_MAX, __func__).ToInt64());
}

void EncoderH265::SetIFrameQPMinimum(uint8_t v)
{
    SetParameter(AMF_H265_MIN_QP_I, int(v), __func__, Format("%d", int(v)));
}

uint8_t EncoderH265::GetIFrameQPMinimum()
{
    return uint8_t(GetParameter(AMF_H265_MIN_QP_I, __func__).ToInt64());
}

void EncoderH265::SetIFrameQPMaximum(uint8_t v)
{
    SetParameter(AMF_H265_MAX_QP_I, int(v), __func__, Format("%d", int(v)));
}

uint8_t EncoderH265::GetIFrameQPMaximum()
{
    return uint8_t(GetParameter(AMF_H265_MAX_QP_I, __func__).ToInt64());
}

void EncoderH265::SetPFrameQPMinimum(uint8_t v)
{
    SetParameter(AMF_H265_MIN_QP_P, int(v), __func__, Format("%d", int(v)));
}

uint8_t EncoderH265::GetPFrameQPMinimum()
{
    return uint8_t(GetParameter(AMF_H265_MIN_QP_P, __func__).ToInt64());
}

void EncoderH265::SetPFrameQPMaximum(uint8_t v)
{
    SetParameter(AMF_H265_MAX_QP_P, int(v), __func__, Format("%d", int(v)));
}

uint8_t EncoderH265::GetPFrameQPMaximum()
{
    return uint8_t(GetParameter(AMF_H265_MAX_QP_P, __func__).ToInt64());
}

void EncoderH265::SetHeaderInsertionMode(uint32_t v)
{
    SetParameter(AMF_H265_HEADER_INSERTION_MODE, v, __func__, Format("%ld", long(v)));
}

uint32_t EncoderH265::GetHeaderInsertionMode()
{
    return uint32_t(GetParameter(AMF_H265_HEADER_INSERTION_MODE, __func__).ToInt64());
}

std::pair<uint32_t, uint32_t> EncoderH265::CapsInputQueueSize()
{
    const auto range = PropertyRange(AMF_H265_INPUT_QUEUE_SIZE, __func__);
    return {uint32_t(range.first.ToInt64()), uint32_t(range.second.ToInt64())};
}

void EncoderH265::SetInputQueueSize(uint32_t v)
{
    SetParameter(AMF_H265_INPUT_QUEUE_SIZE, v, __func__, Format("%ld", long(v)), true);
}

uint32_t EncoderH265::GetInputQueueSize()
{
    return uint32_t(GetParameter(AMF_H265_INPUT_QUEUE_SIZE, __func__).ToInt64());
}

const char *EncoderH265::ApplyPictureType(amf::AMFSurface *surface, int64_t frameIndex)
{
    // The IDR interval counts GOPs. Read without raising: this runs on
    // libobs's encoding thread, and an unreadable GOP size forces no IDR.
    int64_t gopSize = 0;
    if (encoder->GetProperty(AMF_H265_GOP_SIZE, &gopSize) != amf::AMF_OK || gopSize < 0)
        gopSize = 0;
    PictureTypePeriods periods;
    periods.idr = uint64_t(idrPeriod) * uint64_t(gopSize);
    periods.i = iPeriod;
    periods.p = pPeriod;
    periods.skip = skipPeriod;
    periods.skipKeepsNth = skipKeepsNth;
    const PictureType type = pictureTypes.Decide(uint64_t(std::max<int64_t>(frameIndex, 0)), periods);
    if (type != PictureType::Automatic)
        surface->SetProperty(AMF_H265_FORCE_PICTURE_TYPE, amf::AMFVariant(int(type)));
    return PictureTypeToString(type);
}

void EncoderH265::ClassifyPacket(amf::AMFData *packet, encoder_packet *obsPacket)
{
    // A decoder can start at an IDR picture: it is the keyframe.
    int64_t type = -1;
    if (packet->GetProperty(AMF_H265_OUTPUT_DATA_TYPE, &type) != amf::AMF_OK)
        return;
    switch (type) {
    case AMF_H265_OUTPUT_DATA_TYPE_IDR:
        obsPacket->keyframe = true;
        obsPacket->priority = OBS_NAL_PRIORITY_HIGHEST;
        break;
    case AMF_H265_OUTPUT_DATA_TYPE_I:
        obsPacket->priority = OBS_NAL_PRIORITY_HIGHEST;
        break;
    case AMF_H265_OUTPUT_DATA_TYPE_P:
        obsPacket->priority = OBS_NAL_PRIORITY_HIGH;
        break;
    default:
        break;
    }
}

void EncoderH265::LogParameters()
{
    LogParametersUpToProfile();
    LogParameter("    Tier: %s", TierToString(GetTier()));
    LogParametersUpToQP();
    LogParameter("      Ranges:");
    LogParameter("        I-Frame: %hhu - %hhu", GetIFrameQPMinimum(), GetIFrameQPMaximum());
    LogParameter("        P-Frame: %hhu - %hhu", GetPFrameQPMinimum(), GetPFrameQPMaximum());
    LogParameter("      Fixed:");
    LogParameter("        I-Frame: %hhu", GetIFrameQP());
    LogParameter("        P-Frame: %hhu", GetPFrameQP());
    LogParametersUpToPeriods();
    LogParameter("      IDR: %u GOPs", GetIDRPeriod());
    LogParametersPeriods();
    LogParameter("    GOP:");
    LogParameter("      Type: %s", GOPTypeToString(GetGOPType()));
    LogParameter("      Size: %u", GetGOPSize());
    LogParameter("      Size Range: %u - %u", GetGOPSizeMin(), GetGOPSizeMax());
    LogParameter("      Alignment: %s", IsGOPAlignmentEnabled() ? "Enabled" : "Disabled");
    LogParametersFilters();
    LogParameter("  Experimental:");
    LogParameter("    Input Queue: %u", GetInputQueueSize());
}

} // namespace AMD
} // namespace Plugin
