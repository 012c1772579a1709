/*
 * Maps FFmpeg pixel formats and colour tags onto libobs's video enums. fromPixelFormat names the
 * formats handed over unchanged. conversionTarget picks a replacement for the rest, and each value
 * it returns is one that fromPixelFormat accepts. colorSpace and colorRange decide the space and
 * range from which the conversion matrix is computed.
 */
#include "frameformat.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace frameformat {

video_format fromPixelFormat(AVPixelFormat format)
{
    switch (format) {
    case AV_PIX_FMT_YUV420P:
    // The YUVJ variants share their plane layout with plain YUV; their full range is applied in
    // colorRange.
    case AV_PIX_FMT_YUVJ420P:
        return VIDEO_FORMAT_I420;
    case AV_PIX_FMT_NV12:
        return VIDEO_FORMAT_NV12;
    case AV_PIX_FMT_YUYV422:
        return VIDEO_FORMAT_YUY2;
    case AV_PIX_FMT_YVYU422:
        return VIDEO_FORMAT_YVYU;
    case AV_PIX_FMT_UYVY422:
        return VIDEO_FORMAT_UYVY;
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P:
        return VIDEO_FORMAT_I422;
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_YUVJ444P:
        return VIDEO_FORMAT_I444;
    case AV_PIX_FMT_YUVA420P:
        return VIDEO_FORMAT_I40A;
    case AV_PIX_FMT_YUVA422P:
        return VIDEO_FORMAT_I42A;
    case AV_PIX_FMT_YUVA444P:
        return VIDEO_FORMAT_YUVA;
    // Only little-endian deep formats are listed; big-endian ones and other depths fall through to
    // VIDEO_FORMAT_NONE.
    case AV_PIX_FMT_YUV420P10LE:
        return VIDEO_FORMAT_I010;
    case AV_PIX_FMT_P010LE:
        return VIDEO_FORMAT_P010;
    case AV_PIX_FMT_YUV422P10LE:
        return VIDEO_FORMAT_I210;
    case AV_PIX_FMT_YUV444P12LE:
        return VIDEO_FORMAT_I412;
    case AV_PIX_FMT_YUVA444P12LE:
        return VIDEO_FORMAT_YA2L;
    case AV_PIX_FMT_RGBA:
        return VIDEO_FORMAT_RGBA;
    case AV_PIX_FMT_BGRA:
        return VIDEO_FORMAT_BGRA;
    case AV_PIX_FMT_BGR0:
        return VIDEO_FORMAT_BGRX;
    case AV_PIX_FMT_GRAY8:
        return VIDEO_FORMAT_Y800;
    case AV_PIX_FMT_BGR24:
        return VIDEO_FORMAT_BGR3;
    default:
        return VIDEO_FORMAT_NONE;
    }
}

AVPixelFormat conversionTarget(AVPixelFormat format)
{
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(format);
    // A null descriptor (an invalid format) falls back to BGRA.
    if (!desc)
        return AV_PIX_FMT_BGRA;
    const bool rgb = desc->flags & AV_PIX_FMT_FLAG_RGB;
    const bool alpha = desc->flags & AV_PIX_FMT_FLAG_ALPHA;
    // Tested before the component count because a palette format has a single component. Without
    // this check, PAL8 would be turned into GRAY8 instead of coloured BGRA.
    if (desc->flags & AV_PIX_FMT_FLAG_PAL)
        return AV_PIX_FMT_BGRA;
    // For example, GRAY16LE (one component) gives GRAY8, while ARGB (RGB) and any YUV with alpha
    // give BGRA.
    if (rgb || alpha || desc->nb_components < 3)
        return desc->nb_components == 1 ? AV_PIX_FMT_GRAY8 : AV_PIX_FMT_BGRA;
    // Only luma depth decides here, not subsampling. YUV420P12LE (depth 12) goes to P010LE and
    // YUV410P (depth 8) goes to YUV420P.
    return desc->comp[0].depth > 8 ? AV_PIX_FMT_P010LE : AV_PIX_FMT_YUV420P;
}

video_colorspace colorSpace(AVColorSpace space, AVColorTransferCharacteristic trc,
                            int height)
{
    switch (space) {
    case AVCOL_SPC_BT709:
        return VIDEO_CS_709;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_SMPTE240M:
    case AVCOL_SPC_FCC:
        return VIDEO_CS_601;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        // PQ and HLG are recognised only with BT.2020 matrices; BT.2020 with any other transfer is
        // treated as 709.
        if (trc == AVCOL_TRC_ARIB_STD_B67)
            return VIDEO_CS_2100_HLG;
        if (trc == AVCOL_TRC_SMPTE2084)
            return VIDEO_CS_2100_PQ;
        return VIDEO_CS_709;
    default:
        // Any space not listed, unspecified included, is chosen by height. For example, 576 lines
        // gives 601 and exactly 720 gives 709.
        return height >= 720 ? VIDEO_CS_709 : VIDEO_CS_601;
    }
}

video_range_type colorRange(AVColorRange range, AVPixelFormat format)
{
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(format);
    // RGB descriptors are full range whatever the stream's tag says.
    if (desc && (desc->flags & AV_PIX_FMT_FLAG_RGB))
        return VIDEO_RANGE_FULL;
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
        return VIDEO_RANGE_FULL;
    default:
        break;
    }
    // Only the JPEG tag means full; MPEG and unspecified both give partial.
    return range == AVCOL_RANGE_JPEG ? VIDEO_RANGE_FULL : VIDEO_RANGE_PARTIAL;
}

} // namespace frameformat
