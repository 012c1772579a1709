/*
 * Maps each codec, colour format and colour space to its display name and its runtime and libobs
 * values, using three constant tables indexed by the enumeration's numeric value. Every public
 * function goes through entryOf, which checks the index against the table's length before reading
 * a row. The rows therefore have to stay in the order of the enumerators' values: AVC 0, SVC 1,
 * HEVC 2, and likewise for the other two enumerations.
 */
#include "encoders/encodertypes.h"

#include <stdexcept>

namespace Plugin {
namespace AMD {

namespace {

struct CodecEntry {
    const char *name;
    const wchar_t *component;
};
// Row i answers for Codec value i. CodecToAMF returns the second column, the runtime component's
// id.
const CodecEntry codecs[] = {
    {"H264/AVC", AMFVideoEncoderVCE_AVC},
    {"H264/SVC", AMFVideoEncoderVCE_SVC},
    {"H265/HEVC", AMFVideoEncoderHW_HEVC},
};

struct ColorFormatEntry {
    const char *name;
    amf::AMF_SURFACE_FORMAT surface;
    video_format obs;
};
// The rows follow ColorFormat's values from I420 at 0 to GRAY at 5. Each row pairs the runtime's
// surface format with the libobs video format for the same layout.
const ColorFormatEntry colorFormats[] = {
    {"YUV 4:2:0", amf::AMF_SURFACE_YUV420P, VIDEO_FORMAT_I420},
    {"NV12", amf::AMF_SURFACE_NV12, VIDEO_FORMAT_NV12},
    {"YUY2", amf::AMF_SURFACE_YUY2, VIDEO_FORMAT_YUY2},
    {"BGRA", amf::AMF_SURFACE_BGRA, VIDEO_FORMAT_BGRA},
    {"RGBA", amf::AMF_SURFACE_RGBA, VIDEO_FORMAT_RGBA},
    {"GRAY", amf::AMF_SURFACE_GRAY8, VIDEO_FORMAT_Y800},
};

struct ColorSpaceEntry {
    const char *name;
    AMF_VIDEO_CONVERTER_COLOR_PROFILE_ENUM profile;
    AMF_COLOR_TRANSFER_CHARACTERISTIC_ENUM transfer;
};
// sRGB reuses the 709 converter profile. It differs from the "709" row only in its transfer
// characteristic.
const ColorSpaceEntry colorSpaces[] = {
    {"601", AMF_VIDEO_CONVERTER_COLOR_PROFILE_601, AMF_COLOR_TRANSFER_CHARACTERISTIC_SMPTE170M},
    {"709", AMF_VIDEO_CONVERTER_COLOR_PROFILE_709, AMF_COLOR_TRANSFER_CHARACTERISTIC_BT709},
    {"2020", AMF_VIDEO_CONVERTER_COLOR_PROFILE_2020, AMF_COLOR_TRANSFER_CHARACTERISTIC_BT2020_10},
    {"sRGB", AMF_VIDEO_CONVERTER_COLOR_PROFILE_709, AMF_COLOR_TRANSFER_CHARACTERISTIC_IEC61966_2_1},
};

// The table's entry for an enumeration value; values from stored settings
// or casts can be anything.
template <class Entry, size_t Count, class Enum>
const Entry &entryOf(const Entry (&table)[Count], Enum value)
{
    // The enumerator's value becomes the index directly. ColorSpace(4) gives index 4, which is not
    // below the table's 4 rows, so it throws. Codec(2) reads the H265/HEVC row.
    const size_t index = size_t(value);
    if (index >= Count)
        throw std::runtime_error("Invalid Parameter");
    return table[index];
}

} // namespace

const char *CodecToString(Codec codec)
{
    return entryOf(codecs, codec).name;
}

const wchar_t *CodecToAMF(Codec codec)
{
    return entryOf(codecs, codec).component;
}

const char *ColorFormatToString(ColorFormat format)
{
    return entryOf(colorFormats, format).name;
}

amf::AMF_SURFACE_FORMAT ColorFormatToAMF(ColorFormat format)
{
    return entryOf(colorFormats, format).surface;
}

video_format ColorFormatToOBS(ColorFormat format)
{
    return entryOf(colorFormats, format).obs;
}

const char *ColorSpaceToString(ColorSpace space)
{
    return entryOf(colorSpaces, space).name;
}

AMF_VIDEO_CONVERTER_COLOR_PROFILE_ENUM ColorSpaceToAMFConverter(ColorSpace space)
{
    return entryOf(colorSpaces, space).profile;
}

AMF_COLOR_TRANSFER_CHARACTERISTIC_ENUM ColorSpaceToTransferCharacteristic(ColorSpace space)
{
    return entryOf(colorSpaces, space).transfer;
}

} // namespace AMD
} // namespace Plugin
