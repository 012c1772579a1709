/*
 * Fills a ViewCapabilities by constructing a throwaway encoder of the codec on the named API and
 * adapter, then copying its Caps answers into the int64 values the settings store. ReadCommon
 * copies what both codecs share. The codec branch then adds the tiers for HEVC or the B-frame
 * maximum otherwise. The encoder is destroyed when its branch ends.
 */
#include "binding/viewcapabilities.h"

#include "devices/api.h"

#include "encoders/encoderh264.h"
#include "encoders/encoderh265.h"

#include <memory>
#include <stdexcept>

namespace Plugin {
namespace Interface {

namespace {

// Casts each enum or number to int64_t, keeping order and duplicates.
template<typename Value>
std::vector<int64_t> AsSettingValues(const std::vector<Value> &values)
{
    std::vector<int64_t> converted;
    for (Value value : values)
        converted.push_back(static_cast<int64_t>(value));
    return converted;
}

template<typename Number>
std::pair<int64_t, int64_t> AsRange(const std::pair<Number, Number> &range)
{
    return {static_cast<int64_t>(range.first), static_cast<int64_t>(range.second)};
}

void ReadCommon(AMD::Encoder &encoder, ViewCapabilities &caps)
{
    caps.qualityPresets = AsSettingValues(encoder.CapsQualityPreset());
    caps.profiles = AsSettingValues(encoder.CapsProfile());
    caps.profileLevels = AsSettingValues(encoder.CapsProfileLevel());
    caps.codingTypes = AsSettingValues(encoder.CapsCodingType());
    caps.rateControlMethods = AsSettingValues(encoder.CapsRateControlMethod());
    caps.prePassModes = AsSettingValues(encoder.CapsPrePassMode());
    caps.referenceFrames = AsRange(encoder.CapsMaximumReferenceFrames());
    caps.targetBitrate = AsRange(encoder.CapsTargetBitrate());
    caps.peakBitrate = AsRange(encoder.CapsPeakBitrate());
    caps.vbvBufferSize = AsRange(encoder.CapsVBVBufferSize());
}

} // namespace

ViewCapabilities ReadViewCapabilities(AMD::Codec codec, const std::string &apiName,
                                      uint64_t adapterId)
{
    std::shared_ptr<API::IAPI> api = API::GetAPI(apiName);
    // Thrown as a std::exception, so UpdateDeviceAndCapabilities logs it and leaves the view's
    // limits as they were.
    if (!api)
        throw std::runtime_error("No graphics API is available.");
    // Splits the packed setting id: the lower 32 bits are the low id and the upper 32 are the high
    // id. For example, 0x0000000500000002 gives low 2 and high 5.
    const API::Adapter adapter =
        api->GetAdapterById(static_cast<int32_t>(adapterId & 0xFFFFFFFFu),
                            static_cast<int32_t>(adapterId >> 32));
    ViewCapabilities caps;
    // Any codec other than HEVC takes the H.264 branch. Fields a branch does not read keep their
    // defaults: no tiers for H.264 and a B-frame maximum of 0 for H.265.
    if (codec == AMD::Codec::HEVC) {
        AMD::EncoderH265 encoder(api, adapter, false, false, AMD::ColorFormat::NV12,
                                 AMD::ColorSpace::BT709, false, false, 0);
        ReadCommon(encoder, caps);
        caps.tiers = AsSettingValues(encoder.CapsTier());
    } else {
        AMD::EncoderH264 encoder(api, adapter, false, false, AMD::ColorFormat::NV12,
                                 AMD::ColorSpace::BT709, false, false, 0);
        ReadCommon(encoder, caps);
        caps.bframePatternMaximum = static_cast<int64_t>(encoder.CapsBFramePattern());
    }
    return caps;
}

} // namespace Interface
} // namespace Plugin
