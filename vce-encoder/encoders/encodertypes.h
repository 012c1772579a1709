#pragma once

// The codecs, input colour formats and colour spaces of an encoder, with
// their display names and their values in the runtime and in libobs.
// Converting a value outside the enumeration raises std::runtime_error
// "Invalid Parameter".

#include <media-io/video-io.h>
#include <vceruntime/amfcomponents.h>

#include <cstdint>

namespace Plugin {
namespace AMD {

enum class Codec : uint8_t {
    AVC = 0,
    SVC = 1,
    HEVC = 2,
};

enum class ColorFormat : uint8_t {
    I420 = 0,
    NV12 = 1,
    YUY2 = 2,
    BGRA = 3,
    RGBA = 4,
    GRAY = 5,
};

enum class ColorSpace : uint8_t {
    BT601 = 0,
    BT709 = 1,
    BT2020 = 2,
    SRGB = 3,
};

const char *CodecToString(Codec codec);          // "H264/AVC", "H264/SVC", "H265/HEVC"
const wchar_t *CodecToAMF(Codec codec);          // the encoder component's id

const char *ColorFormatToString(ColorFormat format);
amf::AMF_SURFACE_FORMAT ColorFormatToAMF(ColorFormat format);
video_format ColorFormatToOBS(ColorFormat format);

const char *ColorSpaceToString(ColorSpace space);
// The converter's "ColorProfile" and "ColorTransferChar".
AMF_VIDEO_CONVERTER_COLOR_PROFILE_ENUM ColorSpaceToAMFConverter(ColorSpace space);
AMF_COLOR_TRANSFER_CHARACTERISTIC_ENUM ColorSpaceToTransferCharacteristic(ColorSpace space);

} // namespace AMD
} // namespace Plugin
