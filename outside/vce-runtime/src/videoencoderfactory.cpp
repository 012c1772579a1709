/*
 * Chooses the codec description from the component id and checks that the context's device can
 * encode with it. It also checks that a libavcodec encoder exists for that device kind, and only
 * then creates the component.
 */
#include "videoencoderfactory.h"

#include "videoencoder.h"

#include <vceruntime/amfcomponents.h>

#include <cwchar>

namespace vcert {

amf::AMF_RESULT createVideoEncoder(RuntimeContext *context, const wchar_t *componentId,
                              amf::AMFComponent **out)
{
    // A null *out is refused here, and *out is written only on success.
    if (!context || !componentId || !out)
        return amf::AMF_INVALID_POINTER;
    const VideoEncoderCodec *codec = nullptr;
    if (std::wcscmp(componentId, AMFVideoEncoderVCE_AVC) == 0)
        codec = &h264Codec();
    else if (std::wcscmp(componentId, AMFVideoEncoderHW_HEVC) == 0)
        codec = &h265Codec();
    else
        return amf::AMF_NOT_SUPPORTED;
    // Ids are checked first, so an unknown id gives AMF_NOT_SUPPORTED even without a device.
    if (context->deviceKind() == DeviceKind::None)
        return amf::AMF_NOT_INITIALIZED;
    // For a device kind other than Real, the encoder check is made with real set to false.
    bool real = context->deviceKind() == DeviceKind::Real;
    if (!context->deviceCanEncode(codec->deviceCodec) ||
        !AvEncoderSession::encoderExists(codec->codec, real))
        return amf::AMF_NOT_SUPPORTED;
    // Cheap: the library is opened at Init.
    *out = new VideoEncoder(context, *codec);
    return amf::AMF_OK;
}

} // namespace vcert
