#pragma once

// How decoded FFmpeg pictures map onto libobs's asynchronous frame formats.
// Pictures in a layout libobs draws itself are handed over as they are;
// everything else is converted once to the nearest one it does draw.

extern "C" {
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
}

#include <media-io/video-io.h>

namespace frameformat {

// The libobs format of an FFmpeg pixel format, or VIDEO_FORMAT_NONE when
// libobs cannot take it as it is.
video_format fromPixelFormat(AVPixelFormat format);

// The pixel format to convert an unsupported one to: 8-bit 4:2:0 for
// ordinary YUV, 10-bit for deeper YUV, BGRA for RGB and anything with alpha.
AVPixelFormat conversionTarget(AVPixelFormat format);

// Colour space for the matrix: from the stream when it says, otherwise
// by size (SD 601, HD 709).
video_colorspace colorSpace(AVColorSpace space, AVColorTransferCharacteristic trc,
                            int height);

// Full range for JPEG-range YUV and for every RGB format.
video_range_type colorRange(AVColorRange range, AVPixelFormat format);

} // namespace frameformat
