/*
 * Builds the H.265 encoder on Encoder. On this component pre-pass is a plain switch, so the caps,
 * set and get calls translate between that switch and PrePassMode. On each frame, ApplyPictureType
 * reads the GOP size from the component to turn the IDR period into a frame count before the
 * shared picture-type decision. ClassifyPacket maps the reported picture type to the packet's
 * keyframe flag and priority.
 */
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

const CodecProperties H265Properties{"", "[H265]", "Plugin::AMD::EncoderH265"};

} // namespace

EncoderH265::EncoderH265(std::shared_ptr<API::IAPI> videoAPI, const API::Adapter &videoAdapter,
                         bool useOpenCLSubmission, bool useOpenCLConversion,
                         ColorFormat colorFormat, ColorSpace colorSpace, bool fullRangeColor,
                         bool multiThreading, uint64_t queueSize)
    : Encoder(Codec::HEVC, std::move(videoAPI), videoAdapter, useOpenCLSubmission,
              useOpenCLConversion, colorFormat, colorSpace, fullRangeColor, multiThreading,
              queueSize)
{
    InitializeCodec(H265Properties, fullRangeColor);
}

EncoderH265::~EncoderH265() = default;

std::vector<PrePassMode> EncoderH265::CapsPrePassMode()
{
    const amf::AMFPropertyInfo &info =
        PropertyInfo(PropertyName(Parameter::PrePassMode, __func__), __func__);
    // A boolean property offers exactly the two modes; for any other type, each enum entry is
    // logged and an empty list is returned.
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
    // The mode's name, not the boolean, goes into the failure message.
    SetParameter(PropertyName(Parameter::PrePassMode, __func__), v != PrePassMode::Disabled,
                 __func__, PrePassModeToString(v));
}

PrePassMode EncoderH265::GetPrePassMode()
{
    // Passing no member name selects GetParameter's shorter error text.
    return GetParameter(PropertyName(Parameter::PrePassMode, __func__), nullptr).ToBool()
               ? PrePassMode::Enabled
               : PrePassMode::Disabled;
}

const char *EncoderH265::ApplyPictureType(amf::AMFSurface *surface, int64_t frameIndex)
{
    // The IDR interval counts GOPs. Read without raising: this runs on
    // libobs's encoding thread, and an unreadable GOP size forces no IDR.
    int64_t gopSize = 0;
    if (encoder->GetProperty(AMF_H265_GOP_SIZE, &gopSize) != amf::AMF_OK || gopSize < 0)
        gopSize = 0;
    PictureTypePeriods periods;
    // Both values are widened to 64 bits before multiplying; for example, an idrPeriod of 2 and a
    // GOP size of 30 give an IDR every 60 frames.
    periods.idr = uint64_t(idrPeriod) * uint64_t(gopSize);
    periods.i = iPeriod;
    periods.p = pPeriod;
    periods.skip = skipPeriod;
    periods.skipKeepsNth = skipKeepsNth;
    // A negative index counts as frame 0.
    const PictureType type = pictureTypes.Decide(uint64_t(std::max<int64_t>(frameIndex, 0)), periods);
    if (type != PictureType::Automatic)
        surface->SetProperty(AMF_H265_FORCE_PICTURE_TYPE, amf::AMFVariant(int(type)));
    return PictureTypeToString(type);
}

void EncoderH265::ClassifyPacket(amf::AMFData *packet, encoder_packet *obsPacket)
{
    // A decoder can start at an IDR picture: it is the keyframe.
    int64_t type = -1;
    // An unreadable type leaves the packet unchanged, and so does any type not listed below.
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

} // namespace AMD
} // namespace Plugin
