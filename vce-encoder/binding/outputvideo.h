#pragma once

// What an encoder of libobs gets to see: its picture size and the frame
// rate, format, colour space and range of libobs's video output, in the
// encoder's own terms.

#include "encoders/encodertypes.h"

#include <obs.h>

#include <cstdint>

namespace Plugin {
namespace Interface {

struct OutputVideo {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t fpsNumerator = 0;
    uint32_t fpsDenominator = 1;
    AMD::ColorFormat colorFormat = AMD::ColorFormat::NV12;
    AMD::ColorSpace colorSpace = AMD::ColorSpace::BT709;
    bool fullRange = false;

    double FramesPerSecond() const
    {
        return fpsDenominator ? double(fpsNumerator) / double(fpsDenominator) : 0.0;
    }
};

// Raises std::runtime_error when the encoder has no video output.
OutputVideo ReadOutputVideo(obs_encoder_t *encoder);

// I420, YUY2, RGBA, BGRA and Y800 keep their format; everything else is
// converted to NV12.
AMD::ColorFormat ColorFormatFromOBS(video_format format);
// Default and 709 are BT.709, 601 is BT.601, sRGB is sRGB.
AMD::ColorSpace ColorSpaceFromOBS(video_colorspace space);

} // namespace Interface
} // namespace Plugin
