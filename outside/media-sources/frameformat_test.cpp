/*
 * Checks the frameformat mappings with tables of cases. It covers formats passed through or
 * rejected, the conversion target of rejected formats, and colour space and range choices.
 */
#include "frameformat.h"

#include <gtest/gtest.h>

using namespace frameformat;

TEST(FrameFormat, DecoderLayoutsLibobsDrawsPassStraightThrough)
{
    // Entries mapped to VIDEO_FORMAT_NONE check that layouts fromPixelFormat omits are rejected
    // rather than misread.
    struct Case {
        AVPixelFormat pixel;
        video_format obs;
    } cases[] = {
        {AV_PIX_FMT_YUV420P, VIDEO_FORMAT_I420},  {AV_PIX_FMT_YUVJ420P, VIDEO_FORMAT_I420},
        {AV_PIX_FMT_NV12, VIDEO_FORMAT_NV12},     {AV_PIX_FMT_YUYV422, VIDEO_FORMAT_YUY2},
        {AV_PIX_FMT_UYVY422, VIDEO_FORMAT_UYVY},  {AV_PIX_FMT_YUV422P, VIDEO_FORMAT_I422},
        {AV_PIX_FMT_YUV444P, VIDEO_FORMAT_I444},  {AV_PIX_FMT_YUVA420P, VIDEO_FORMAT_I40A},
        {AV_PIX_FMT_YUV420P10LE, VIDEO_FORMAT_I010}, {AV_PIX_FMT_P010LE, VIDEO_FORMAT_P010},
        {AV_PIX_FMT_BGRA, VIDEO_FORMAT_BGRA},     {AV_PIX_FMT_RGBA, VIDEO_FORMAT_RGBA},
        {AV_PIX_FMT_GRAY8, VIDEO_FORMAT_Y800},    {AV_PIX_FMT_BGR24, VIDEO_FORMAT_BGR3},
        {AV_PIX_FMT_RGB24, VIDEO_FORMAT_NONE},    {AV_PIX_FMT_YUV410P, VIDEO_FORMAT_NONE},
        {AV_PIX_FMT_YUV420P12LE, VIDEO_FORMAT_NONE},
    };
    // The format name printed with a failure shows which case broke.
    for (const Case &c : cases)
        EXPECT_EQ(fromPixelFormat(c.pixel), c.obs) << av_get_pix_fmt_name(c.pixel);
}

TEST(FrameFormat, UnsupportedLayoutsConvertToTheNearestSupportedOne)
{
    struct Case {
        AVPixelFormat from, to;
    } cases[] = {
        {AV_PIX_FMT_RGB24, AV_PIX_FMT_BGRA},      {AV_PIX_FMT_ARGB, AV_PIX_FMT_BGRA},
        {AV_PIX_FMT_YUV410P, AV_PIX_FMT_YUV420P}, {AV_PIX_FMT_YUV440P, AV_PIX_FMT_YUV420P},
        {AV_PIX_FMT_YUV420P12LE, AV_PIX_FMT_P010LE},
        {AV_PIX_FMT_GRAY16LE, AV_PIX_FMT_GRAY8},  {AV_PIX_FMT_PAL8, AV_PIX_FMT_BGRA},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(conversionTarget(c.from), c.to) << av_get_pix_fmt_name(c.from);
        // Guards the rule VideoConverter relies on: a converted picture never ends up as
        // VIDEO_FORMAT_NONE.
        EXPECT_NE(fromPixelFormat(conversionTarget(c.from)), VIDEO_FORMAT_NONE);
    }
}

TEST(FrameFormat, ColourSpaceAndRange)
{
    // A stated space wins over size: BT709 at 480 lines stays 709.
    EXPECT_EQ(colorSpace(AVCOL_SPC_BT709, AVCOL_TRC_BT709, 480), VIDEO_CS_709);
    // Likewise, SMPTE170M at 1080 lines stays 601.
    EXPECT_EQ(colorSpace(AVCOL_SPC_SMPTE170M, AVCOL_TRC_BT709, 1080), VIDEO_CS_601);
    EXPECT_EQ(colorSpace(AVCOL_SPC_BT2020_NCL, AVCOL_TRC_SMPTE2084, 2160), VIDEO_CS_2100_PQ);
    EXPECT_EQ(colorSpace(AVCOL_SPC_BT2020_NCL, AVCOL_TRC_ARIB_STD_B67, 2160), VIDEO_CS_2100_HLG);
    // unspecified: by size
    EXPECT_EQ(colorSpace(AVCOL_SPC_UNSPECIFIED, AVCOL_TRC_UNSPECIFIED, 576), VIDEO_CS_601);
    // The boundary is inclusive: 720 lines already counts as HD.
    EXPECT_EQ(colorSpace(AVCOL_SPC_UNSPECIFIED, AVCOL_TRC_UNSPECIFIED, 720), VIDEO_CS_709);

    EXPECT_EQ(colorRange(AVCOL_RANGE_UNSPECIFIED, AV_PIX_FMT_YUV420P), VIDEO_RANGE_PARTIAL);
    EXPECT_EQ(colorRange(AVCOL_RANGE_JPEG, AV_PIX_FMT_YUV420P), VIDEO_RANGE_FULL);
    // The YUVJ format forces full range even without a tag.
    EXPECT_EQ(colorRange(AVCOL_RANGE_UNSPECIFIED, AV_PIX_FMT_YUVJ420P), VIDEO_RANGE_FULL);
    // RGB ignores the MPEG tag.
    EXPECT_EQ(colorRange(AVCOL_RANGE_MPEG, AV_PIX_FMT_BGRA), VIDEO_RANGE_FULL);
}
