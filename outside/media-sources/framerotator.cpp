/*
 * Turns software-decoded pictures by quarter turns into a frame the rotator owns and reuses.
 * clockwiseDegrees reduces a display matrix to 0, 90, 180 or 270, and canRotate rejects layouts
 * that cannot be turned sample by sample. rotate then copies each plane separately, moving whole
 * samples whose byte size comes from the pixel format descriptor. A returned picture is valid only
 * until the next rotate call.
 */
#include "framerotator.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

#include <cmath>
#include <cstring>

int FrameRotator::clockwiseDegrees(const int32_t matrix[9])
{
    // The matrix turns counter-clockwise; the picture is shown turned back.
    const double angle = -av_display_rotation_get(matrix);
    if (std::isnan(angle))
        return 0;
    // A matrix of 90 counter-clockwise gives angle -90, lround gives -1, and -1 % 4 is -1. Adding
    // 4 makes it 3, so the result is 270. An angle of 135 rounds to 2 quarters, giving 180.
    const int quarters = int(std::lround(angle / 90.0)) % 4;
    return ((quarters + 4) % 4) * 90;
}

bool FrameRotator::canRotate(AVPixelFormat format)
{
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(format);
    // A sideways turn swaps width and height. With unequal subsampling (4:2:2, both planar and
    // packed), the turned chroma would no longer fit the format, so only 4:2:0, 4:4:4 and the like
    // pass.
    if (!desc || desc->log2_chroma_w != desc->log2_chroma_h)
        return false;
    return !(desc->flags &
             (AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_PAL));
}

namespace {

// Copies one plane turned clockwise, Element bytes per sample (of all
// components the plane holds together). The size is fixed at compile time
// for the common sizes, so that the copy of one sample is a single move.
template <int Element>
void rotatePlane(const uint8_t *src, int srcPitch, int width, int height,
                 uint8_t *dst, int dstPitch, int degrees, int element = Element)
{
    // Element is 0 only for the runtime-sized instance, which then uses the element argument.
    const size_t bytes = Element > 0 ? size_t(Element) : size_t(element);
    for (int y = 0; y < height; ++y) {
        const uint8_t *row = src + ptrdiff_t(y) * srcPitch;
        for (int x = 0; x < width; ++x) {
            int dx = x, dy = y;
            if (degrees == 90) {
                // For a 4x2 source, pixel (0,0) lands at dx 1, dy 0: the top-left corner goes to
                // the top-right of the 2-wide result.
                dx = height - 1 - y;
                dy = x;
            } else if (degrees == 180) {
                dx = width - 1 - x;
                dy = height - 1 - y;
            } else {
                // Every value other than 90 or 180 takes this 270 mapping: (0,0) goes to the
                // bottom-left.
                dx = y;
                dy = width - 1 - x;
            }
            std::memcpy(dst + ptrdiff_t(dy) * dstPitch + ptrdiff_t(dx) * ptrdiff_t(bytes),
                        row + ptrdiff_t(x) * ptrdiff_t(bytes), bytes);
        }
    }
}

void rotatePlane(const uint8_t *src, int srcPitch, int width, int height,
                 uint8_t *dst, int dstPitch, int element, int degrees)
{
    // Sizes 1, 2 and 4 get fixed-size instances; any other step goes to the runtime-sized one.
    switch (element) {
    case 1:
        return rotatePlane<1>(src, srcPitch, width, height, dst, dstPitch, degrees);
    case 2:
        return rotatePlane<2>(src, srcPitch, width, height, dst, dstPitch, degrees);
    case 4:
        return rotatePlane<4>(src, srcPitch, width, height, dst, dstPitch, degrees);
    default:
        return rotatePlane<0>(src, srcPitch, width, height, dst, dstPitch, degrees,
                              element);
    }
}

} // namespace

const AVFrame *FrameRotator::rotate(const AVFrame *frame, int degrees)
{
    const auto format = static_cast<AVPixelFormat>(frame->format);
    // No turn hands back the input frame itself, without copying.
    if (degrees == 0)
        return frame;
    if (!canRotate(format))
        return nullptr;
    const bool sideways = degrees == 90 || degrees == 270;
    const int width = sideways ? frame->height : frame->width;
    const int height = sideways ? frame->width : frame->height;
    // The buffer is also replaced when av_frame_is_writable reports it shared with another
    // reference.
    if (!rotated || rotated->width != width || rotated->height != height ||
        rotated->format != frame->format || !av_frame_is_writable(rotated.get())) {
        rotated.reset(av_frame_alloc());
        rotated->width = width;
        rotated->height = height;
        rotated->format = frame->format;
        if (av_frame_get_buffer(rotated.get(), 0) < 0) {
            rotated.reset();
            return nullptr;
        }
    }
    // Carries metadata such as timestamps and colour tags over to the turned picture.
    av_frame_copy_props(rotated.get(), frame);

    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(format);
    const int planes = av_pix_fmt_count_planes(format);
    for (int p = 0; p < planes; ++p) {
        int element = 0;
        // The step of a component in plane p is the byte distance between its samples. Packed RGBA
        // gives 4, moving whole pixels, and NV12's plane 1 gives 2, moving U and V together.
        for (int c = 0; c < desc->nb_components; ++c) {
            if (desc->comp[c].plane == p)
                element = desc->comp[c].step;
        }
        // Only planes 1 and 2 are subsampled; luma and an alpha plane 3 keep full size.
        const bool chroma = p == 1 || p == 2;
        // Rounds up for odd sizes: a 1921-wide 4:2:0 picture has 961-wide chroma.
        const int w = chroma ? AV_CEIL_RSHIFT(frame->width, desc->log2_chroma_w)
                             : frame->width;
        const int h = chroma ? AV_CEIL_RSHIFT(frame->height, desc->log2_chroma_h)
                             : frame->height;
        rotatePlane(frame->data[p], frame->linesize[p], w, h, rotated->data[p],
                    rotated->linesize[p], element, degrees);
    }
    return rotated.get();
}
