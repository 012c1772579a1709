/*
 * Reads the encoder's picture size and libobs's video output parameters into OutputVideo, mapping
 * libobs formats and colour spaces onto the encoder's enumerations. Width and height come from the
 * encoder. Frame rate, format, colour space and range come from the output's info.
 */
#include "binding/outputvideo.h"

#include <stdexcept>

namespace Plugin {
namespace Interface {

OutputVideo ReadOutputVideo(obs_encoder_t *encoder)
{
    video_t *video = obs_encoder_video(encoder);
    const video_output_info *info = video ? video_output_get_info(video) : nullptr;
    // A missing video and missing info both raise, so every field below is read through a non-null
    // info.
    if (!info)
        throw std::runtime_error("The encoder has no video output.");

    OutputVideo result;
    result.width = obs_encoder_get_width(encoder);
    result.height = obs_encoder_get_height(encoder);
    result.fpsNumerator = info->fps_num;
    result.fpsDenominator = info->fps_den;
    result.colorFormat = ColorFormatFromOBS(info->format);
    result.colorSpace = ColorSpaceFromOBS(info->colorspace);
    // Only VIDEO_RANGE_FULL counts as full; every other range value gives limited range.
    result.fullRange = info->range == VIDEO_RANGE_FULL;
    return result;
}

AMD::ColorFormat ColorFormatFromOBS(video_format format)
{
    switch (format) {
    case VIDEO_FORMAT_I420:
        return AMD::ColorFormat::I420;
    case VIDEO_FORMAT_YUY2:
        return AMD::ColorFormat::YUY2;
    case VIDEO_FORMAT_RGBA:
        return AMD::ColorFormat::RGBA;
    case VIDEO_FORMAT_BGRA:
        return AMD::ColorFormat::BGRA;
    case VIDEO_FORMAT_Y800:
        return AMD::ColorFormat::GRAY;
    default:
        return AMD::ColorFormat::NV12;
    }
}

AMD::ColorSpace ColorSpaceFromOBS(video_colorspace space)
{
    switch (space) {
    case VIDEO_CS_601:
        return AMD::ColorSpace::BT601;
    case VIDEO_CS_SRGB:
        return AMD::ColorSpace::SRGB;
    default:
        return AMD::ColorSpace::BT709;
    }
}

} // namespace Interface
} // namespace Plugin
