// Streams made by the encoder components, checked by FFmpeg: they decode
// cleanly, have the codec, profile, size and frame count asked for, IDRs at
// the IDR period and where a surface forced one; packets carry their
// surfaces' properties and say what they hold.
#include "videoencoder_support.h"

#include <vceruntime/amfcomponents.h>
#include <vceruntime/amfvideoencoder.h>

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace amf;

namespace {

struct StreamCase {
    const char *name;
    const wchar_t *componentId;
    std::vector<std::pair<const wchar_t *, AMFVariant>> properties;
    std::map<int, amf_int64> forced; // frame index -> ForcePictureType
    std::string codec, profile;
    std::set<int> idrFrames;          // expected keyframes (display order)
    std::set<int> intraFrames;        // expected non-IDR I-pictures
    int bFrames;                      // B-pictures expected in the stream (0: none)
};

const int Width = 320, Height = 192, Frames = 30;

std::vector<StreamCase> cases()
{
    return {
        {"h264_cbr_high_b2_period10_forced14",
         AMFVideoEncoderVCE_AVC,
         {{AMF_H264_RATE_CONTROL_METHOD, AMFVariant(AMF_H264_RATE_CONTROL_METHOD_CBR)},
          {AMF_H264_TARGET_BITRATE, AMFVariant(400000)},
          {AMF_H264_PROFILE, AMFVariant(AMF_H264_PROFILE_HIGH)},
          {AMF_H264_B_PICTURES_PATTERN, AMFVariant(2)},
          {AMF_H264_IDR_PERIOD, AMFVariant(10)}},
         {{14, AMF_PICTURE_TYPE_IDR}},
         "h264", "High", {0, 10, 14, 24}, {}, 2},
        {"h264_cqp_main_first_idr_only_forced20",
         AMFVideoEncoderVCE_AVC,
         {{AMF_H264_RATE_CONTROL_METHOD, AMFVariant(AMF_H264_RATE_CONTROL_METHOD_CONSTANT_QP)},
          {AMF_H264_QP_I, AMFVariant(20)},
          {AMF_H264_QP_P, AMFVariant(24)},
          {AMF_H264_PROFILE, AMFVariant(AMF_H264_PROFILE_MAIN)},
          {AMF_H264_IDR_PERIOD, AMFVariant(0)},
          {AMF_H264_HEADER_INSERTION_SPACING, AMFVariant(30)}},
         {{20, AMF_PICTURE_TYPE_IDR}},
         "h264", "Main", {0, 20}, {}, 0},
        {"h265_cbr_gop8_forced12",
         AMFVideoEncoderHW_HEVC,
         {{AMF_H265_RATE_CONTROL_METHOD, AMFVariant(AMF_H265_RATE_CONTROL_METHOD_CBR)},
          {AMF_H265_TARGET_BITRATE, AMFVariant(400000)},
          {AMF_H265_GOP_SIZE, AMFVariant(8)},
          {AMF_H265_NUM_GOPS_PER_IDR, AMFVariant(1)}},
         {{12, AMF_PICTURE_TYPE_IDR}},
         "hevc", "Main", {0, 8, 12, 20, 28}, {}, 0},
        {"h265_cqp_first_idr_only_forced_i10_idr20",
         AMFVideoEncoderHW_HEVC,
         {{AMF_H265_RATE_CONTROL_METHOD, AMFVariant(AMF_H265_RATE_CONTROL_METHOD_CONSTANT_QP)},
          {AMF_H265_QP_I, AMFVariant(24)},
          {AMF_H265_QP_P, AMFVariant(28)},
          {AMF_H265_NUM_GOPS_PER_IDR, AMFVariant(0)},
          {AMF_H265_HEADER_INSERTION_MODE, AMFVariant(AMF_H265_HEADER_INSERTION_MODE_IDR_ALIGNED)}},
         {{10, AMF_PICTURE_TYPE_I}, {20, AMF_PICTURE_TYPE_IDR}},
         "hevc", "Main", {0, 20}, {10}, 0},
    };
}

class VideoEncoderStreamTest : public ::testing::TestWithParam<StreamCase> {};

} // namespace

TEST_P(VideoEncoderStreamTest, PacketsMakeTheStreamAskedFor)
{
    const StreamCase &c = GetParam();
    EncoderRig rig(c.componentId);
    ASSERT_EQ(rig.created, AMF_OK);
    for (const auto &[name, value] : c.properties)
        ASSERT_EQ(rig.encoder->SetProperty(name, value), AMF_OK) << std::string(name, name + wcslen(name));
    ASSERT_EQ(rig.encoder->Init(AMF_SURFACE_NV12, Width, Height), AMF_OK);

    std::vector<amf_int64> forced(Frames, 0);
    for (const auto &[index, type] : c.forced)
        forced[size_t(index)] = type;
    std::vector<Packet> packets = encodeFrames(rig, Width, Height, Frames, forced);
    ASSERT_EQ(packets.size(), size_t(Frames));

    // Each packet carries its own surface's properties; pts are the
    // submitted ones in order; the data type names IDRs (and B-pictures).
    const bool h264 = c.codec == "h264";
    const wchar_t *dataType = h264 ? AMF_H264_OUTPUT_DATA_TYPE : AMF_H265_OUTPUT_DATA_TYPE;
    std::set<amf_int64> indices;
    int bPackets = 0;
    for (size_t n = 0; n < packets.size(); ++n) {
        const Packet &p = packets[n];
        amf_int64 index = intProperty(p.data, L"FrameIndex");
        indices.insert(index);
        EXPECT_EQ(intProperty(p.data, L"PTS"), index);
        EXPECT_EQ(p.pts, amf_pts(n) * FrameDuration) << "packet " << n;
        EXPECT_EQ(p.duration, FrameDuration);
        amf_int64 type = intProperty(p.data, dataType);
        EXPECT_EQ(type == AMF_H264_OUTPUT_DATA_TYPE_IDR, c.idrFrames.count(int(index)) == 1)
            << "frame " << index << " type " << type;
        if (c.intraFrames.count(int(index)))
            EXPECT_EQ(type, AMF_H265_OUTPUT_DATA_TYPE_I) << "frame " << index;
        bPackets += h264 && type == AMF_H264_OUTPUT_DATA_TYPE_B;
    }
    EXPECT_EQ(indices.size(), size_t(Frames));
    EXPECT_EQ(bPackets > 0, c.bFrames > 0);

    const std::string path = rig.dir.filePath(h264 ? "stream.h264" : "stream.hevc").toStdString();
    writeStream(path, packets);
    EXPECT_EQ(decodeErrors(path), "");
    ProbedStream probed = probeStream(path);
    EXPECT_EQ(probed.codec, c.codec);
    EXPECT_EQ(probed.profile, c.profile);
    EXPECT_EQ(probed.width, Width);
    EXPECT_EQ(probed.height, Height);
    ASSERT_EQ(probed.frames.size(), size_t(Frames));
    std::set<int> keys, intra;
    int bDecoded = 0;
    for (int i = 0; i < Frames; ++i) {
        if (probed.frames[size_t(i)].key)
            keys.insert(i);
        else if (probed.frames[size_t(i)].pictType == "I")
            intra.insert(i);
        bDecoded += probed.frames[size_t(i)].pictType == "B";
    }
    EXPECT_EQ(keys, c.idrFrames);
    EXPECT_EQ(intra, c.intraFrames);
    EXPECT_EQ(bDecoded > 0, c.bFrames > 0);
}

INSTANTIATE_TEST_SUITE_P(Codecs, VideoEncoderStreamTest, ::testing::ValuesIn(cases()),
                         [](const auto &info) { return std::string(info.param.name); });
