/*
 * Builds the H.264 encoder on the shared Encoder base. The constructor binds the codec's tags and
 * sets usage and colour range. ApplyPictureType forces a picture type on each input surface, based
 * on the cached periods. ClassifyPacket sets each output packet's keyframe flag and priority from
 * the picture type the component reports. SetBFramePattern keeps the pipeline's B-picture delay in
 * step with the pattern the component accepted.
 */
#include "encoders/encoderh264.h"

#include "encoders/codecproperties.h"

#include <obs-avc.h>
#include <obs.h>
#include <vceruntime/amfvideoencoder.h>

#include <algorithm>

namespace Plugin {
namespace AMD {

namespace {

const CodecProperties H264Properties{"[H264]", "[H264]", "Plugin::AMD::EncoderH264"};

} // namespace

EncoderH264::EncoderH264(std::shared_ptr<API::IAPI> videoAPI, const API::Adapter &videoAdapter,
                         bool useOpenCLSubmission, bool useOpenCLConversion,
                         ColorFormat colorFormat, ColorSpace colorSpace, bool fullRangeColor,
                         bool multiThreading, uint64_t queueSize)
    : Encoder(Codec::AVC, std::move(videoAPI), videoAdapter, useOpenCLSubmission,
              useOpenCLConversion, colorFormat, colorSpace, fullRangeColor, multiThreading,
              queueSize)
{
    InitializeCodec(H264Properties, fullRangeColor);
}

EncoderH264::~EncoderH264() = default;

void EncoderH264::SetBFramePattern(uint8_t v)
{
    SetNumber(Parameter::BFramePattern, v, __func__);
    // This is stored only after SetNumber returns, and SetNumber raises when the component refuses
    // the value, so the delay never differs from an accepted pattern.
    bframeDelay = v;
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
    // A negative index counts as frame 0, so -3 is decided as frame 0.
    const PictureType type = pictureTypes.Decide(uint64_t(std::max<int64_t>(frameIndex, 0)), periods);
    if (type != PictureType::Automatic)
        surface->SetProperty(AMF_FORCE_PICTURE_TYPE, amf::AMFVariant(int(type)));
    return PictureTypeToString(type);
}

void EncoderH264::ClassifyPacket(amf::AMFData *packet, encoder_packet *obsPacket)
{
    int64_t type = -1;
    // A packet whose type cannot be read is left unchanged.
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

} // namespace AMD
} // namespace Plugin
