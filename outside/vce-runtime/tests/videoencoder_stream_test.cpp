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

// One parameterised stream case: the properties set before Init, the picture types forced on
// single frames, and what ffprobe and the packets must then show.
struct StreamCase {
    const char *name;
    const wchar_t *componentId;
    std::vector<std::pair<const wchar_t *, AMFVariant>> properties;
    std::map<int, amf_int64> forced; // frame index -> ForcePictureType
    // Codec and profile are compared with ffprobe's names, such as "h264", "hevc", "High" or
    // "Main".
    std::string codec, profile;
    int level;                        // as ffprobe gives it
    bool fullRange;                   // signalled in the VUI
    std::string sampleAspect;
    std::set<int> idrFrames;          // expected keyframes (display order)
    std::set<int> intraFrames;        // expected non-IDR I-pictures
    int bFrames;                      // B-pictures expected in the stream (0: none)
    bool headersWithEveryIdr;         // else with the first packet only
};

const int Width = 320, Height = 192, Frames = 30;

// In the first case the IDR period is 10 and an IDR is forced at 14. The period counts again from
// the forced IDR, so keyframes fall at 0, 10, 14 and 24, not at 20. In the second case, period 0
// leaves only the first IDR and the forced one at 20. A header spacing of 30 puts parameter sets
// with each IDR, and ffprobe reports level 42 although no level is set.
std::vector<StreamCase> cases()
{
    return {
        {"h264_cbr_high_b2_period10_forced14",
         AMFVideoEncoderVCE_AVC,
         {{AMF_H264_RATE_CONTROL_METHOD, AMFVariant(AMF_H264_RATE_CONTROL_METHOD_CBR)},
          {AMF_H264_TARGET_BITRATE, AMFVariant(400000)},
          {AMF_H264_PROFILE, AMFVariant(AMF_H264_PROFILE_HIGH)},
          {AMF_H264_B_PICTURES_PATTERN, AMFVariant(2)},
          {AMF_H264_IDR_PERIOD, AMFVariant(10)},
          {AMF_H264_PROFILE_LEVEL, AMFVariant(31)},
          {AMF_H264_ASPECT_RATIO, AMFVariant(AMFConstructRatio(4, 3))}},
         {{14, AMF_PICTURE_TYPE_IDR}},
         "h264", "High", 31, false, "4:3", {0, 10, 14, 24}, {}, 2, false},
        {"h264_cqp_main_first_idr_only_forced20",
         AMFVideoEncoderVCE_AVC,
         {{AMF_H264_RATE_CONTROL_METHOD, AMFVariant(AMF_H264_RATE_CONTROL_METHOD_CONSTANT_QP)},
          {AMF_H264_QP_I, AMFVariant(20)},
          {AMF_H264_QP_P, AMFVariant(24)},
          {AMF_H264_PROFILE, AMFVariant(AMF_H264_PROFILE_MAIN)},
          {AMF_H264_IDR_PERIOD, AMFVariant(0)},
          {AMF_H264_HEADER_INSERTION_SPACING, AMFVariant(30)},
          {AMF_H264_FULL_RANGE_COLOR, AMFVariant(true)}},
         {{20, AMF_PICTURE_TYPE_IDR}},
         "h264", "Main", 42, true, "1:1", {0, 20}, {}, 0, true},
        {"h265_cbr_gop8_forced12",
         AMFVideoEncoderHW_HEVC,
         {{AMF_H265_RATE_CONTROL_METHOD, AMFVariant(AMF_H265_RATE_CONTROL_METHOD_CBR)},
          {AMF_H265_TARGET_BITRATE, AMFVariant(400000)},
          {AMF_H265_GOP_SIZE, AMFVariant(8)},
          {AMF_H265_NUM_GOPS_PER_IDR, AMFVariant(1)},
          {AMF_H265_PROFILE_LEVEL, AMFVariant(41)},
          {AMF_H265_NOMINAL_RANGE, AMFVariant(true)}},
         {{12, AMF_PICTURE_TYPE_IDR}},
         "hevc", "Main", 123, true, "1:1", {0, 8, 12, 20, 28}, {}, 0, false},
        {"h265_cqp_first_idr_only_forced_i10_idr20",
         AMFVideoEncoderHW_HEVC,
         {{AMF_H265_RATE_CONTROL_METHOD, AMFVariant(AMF_H265_RATE_CONTROL_METHOD_CONSTANT_QP)},
          {AMF_H265_QP_I, AMFVariant(24)},
          {AMF_H265_QP_P, AMFVariant(28)},
          {AMF_H265_NUM_GOPS_PER_IDR, AMFVariant(0)},
          {AMF_H265_HEADER_INSERTION_MODE, AMFVariant(AMF_H265_HEADER_INSERTION_MODE_IDR_ALIGNED)}},
         {{10, AMF_PICTURE_TYPE_I}, {20, AMF_PICTURE_TYPE_IDR}},
         "hevc", "Main", 0, false, "1:1", {0, 20}, {10}, 0, true},
    };
}

// Whether the packet holds a sequence parameter set (H.264) or a video
// parameter set (H.265).
bool hasParameterSets(const std::vector<uint8_t> &bytes, bool h264)
{
    // Finds three-byte start codes, which also match the tail of a four-byte code. The bound keeps
    // the header byte at i + 3 inside the packet.
    for (size_t i = 0; i + 3 < bytes.size(); ++i) {
        if (bytes[i] != 0 || bytes[i + 1] != 0 || bytes[i + 2] != 1)
            continue;
        int type = h264 ? (bytes[i + 3] & 0x1F) : ((bytes[i + 3] >> 1) & 0x3F);
        if (type == (h264 ? 7 : 32))
            return true;
    }
    return false;
}

// Lets gtest print a failing parameter by its case name instead of its bytes.
void PrintTo(const StreamCase &c, std::ostream *out)
{
    *out << c.name;
}

class VideoEncoderStreamTest : public ::testing::TestWithParam<StreamCase> {};

} // namespace

TEST_P(VideoEncoderStreamTest, PacketsMakeTheStreamAskedFor)
{
    const StreamCase &c = GetParam();
    EncoderRig rig(c.componentId);
    ASSERT_EQ(rig.created, AMF_OK);
    // A failing property name is printed by copying each wide character into a std::string.
    for (const auto &[name, value] : c.properties)
        ASSERT_EQ(rig.encoder->SetProperty(name, value), AMF_OK) << std::string(name, name + wcslen(name));
    ASSERT_EQ(rig.encoder->Init(AMF_SURFACE_NV12, Width, Height), AMF_OK);

    // Zero means no forced type; only the frames named in the case get a type.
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
        // Output pts run in packet order at one frame duration per packet.
        EXPECT_EQ(p.pts, amf_pts(n) * FrameDuration) << "packet " << n;
        EXPECT_EQ(p.duration, FrameDuration);
        amf_int64 type = intProperty(p.data, dataType);
        // A packet must be marked IDR exactly when its frame is one of the expected keyframes.
        EXPECT_EQ(type == AMF_H264_OUTPUT_DATA_TYPE_IDR, c.idrFrames.count(int(index)) == 1)
            << "frame " << index << " type " << type;
        if (c.intraFrames.count(int(index)))
            EXPECT_EQ(type, AMF_H265_OUTPUT_DATA_TYPE_I) << "frame " << index;
        // B-pictures are counted from the output data type for H.264 only.
        bPackets += h264 && type == AMF_H264_OUTPUT_DATA_TYPE_B;
        // Parameter sets are always expected in the first packet, and in each IDR packet when the
        // case inserts headers with every IDR. In the last case, these are the packets of frames 0
        // and 20.
        bool headersExpected = n == 0 || (c.headersWithEveryIdr && c.idrFrames.count(int(index)));
        EXPECT_EQ(hasParameterSets(p.bytes, h264), headersExpected) << "frame " << index;
    }
    // Thirty distinct indices show that every frame came out once, none missing and none twice.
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
    if (c.level) // 0: the library's choice (libx265 with constant QP)
        EXPECT_EQ(probed.level, c.level);
    // ffprobe reports full range as "pc".
    EXPECT_EQ(probed.colorRange == "pc", c.fullRange) << probed.colorRange;
    EXPECT_EQ(probed.sampleAspect, c.sampleAspect);
    ASSERT_EQ(probed.frames.size(), size_t(Frames));
    std::set<int> keys, intra;
    int bDecoded = 0;
    // Probed frames are in display order, so i is the frame index. A keyframe is counted only as a
    // keyframe, never also as an intra frame.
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

// Each instantiated test is named after its case.
INSTANTIATE_TEST_SUITE_P(Codecs, VideoEncoderStreamTest, ::testing::ValuesIn(cases()),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {

// Sums the packet sizes of the frames first to last inclusive, matched by FrameIndex, so the order
// of the packets does not matter.
size_t bytesOfFrames(const std::vector<Packet> &packets, int first, int last)
{
    size_t total = 0;
    for (const Packet &p : packets) {
        amf_int64 index = intProperty(p.data, L"FrameIndex");
        if (index >= first && index <= last)
            total += p.bytes.size();
    }
    return total;
}

} // namespace

TEST(VideoEncoderRateTest, TargetBitrateShapesTheStreamAlsoWhenChangedWhileEncoding)
{
    // Constant bitrate with a buffer of one second: 1 Mbit/s for the first
    // second, then 100 kbit/s set while the encoder runs.
    EncoderRig rig(AMFVideoEncoderVCE_AVC);
    for (const auto &[name, value] :
         {std::pair{AMF_H264_RATE_CONTROL_METHOD, AMFVariant(AMF_H264_RATE_CONTROL_METHOD_CBR)},
          std::pair{AMF_H264_TARGET_BITRATE, AMFVariant(1000000)},
          std::pair{AMF_H264_VBV_BUFFER_SIZE, AMFVariant(1000000)}})
        ASSERT_EQ(rig.encoder->SetProperty(name, value), AMF_OK);
    ASSERT_EQ(rig.encoder->Init(AMF_SURFACE_NV12, Width, Height), AMF_OK);
    std::vector<Packet> packets;
    Packet packet;
    AMF_RESULT answer = AMF_OK;
    for (int i = 0; i < 90; ++i) {
        // Frame 30 starts the second second at 30 frames per second.
        if (i == 30) {
            ASSERT_EQ(rig.encoder->SetProperty(AMF_H264_TARGET_BITRATE, AMFVariant(100000)), AMF_OK);
            ASSERT_EQ(rig.encoder->SetProperty(AMF_H264_VBV_BUFFER_SIZE, AMFVariant(100000)), AMF_OK);
        }
        AMFSurfacePtr surface = movingPicture(rig.context, Width, Height, i);
        surface->SetProperty(L"FrameIndex", AMFVariant(i));
        ASSERT_EQ(rig.encoder->SubmitInput(surface), AMF_OK);
        // Collect what the encoder can give before the next picture.
        while (queryPacket(rig.encoder, &packet, &answer))
            packets.push_back(packet);
        // queryPacket polls past repeat, so after each picture the encoder must end up holding no
        // finished output.
        ASSERT_EQ(answer, AMF_NEED_MORE_INPUT);
    }
    ASSERT_EQ(rig.encoder->Drain(), AMF_OK);
    while (queryPacket(rig.encoder, &packet, &answer))
        packets.push_back(packet);
    ASSERT_EQ(packets.size(), 90u);

    // Frames 30 to 59 are left out while the rate moves to its new target.
    const size_t fast = bytesOfFrames(packets, 0, 29), slow = bytesOfFrames(packets, 60, 89);
    // A second's bitrate plus the buffer, with room for the library.
    EXPECT_LE(fast, size_t(1.5 * (1000000 + 1000000) / 8));
    EXPECT_LE(slow, size_t(1.5 * (100000 + 100000) / 8));
    // The slow second must use less than a third of the fast second.
    EXPECT_LT(slow * 3, fast);
    const std::string path = rig.dir.filePath("rate.h264").toStdString();
    writeStream(path, packets);
    EXPECT_EQ(decodeErrors(path), "");
}

// Packets that hold a NAL unit of the type (Annex B; H.265 types when hevc).
size_t packetsWithNalType(const std::vector<Packet> &packets, int type, bool hevc)
{
    size_t count = 0;
    for (const Packet &packet : packets) {
        const std::vector<uint8_t> &b = packet.bytes;
        // Each packet is counted once, however many matching NAL units it holds.
        for (size_t i = 0; i + 3 < b.size(); ++i) {
            if (b[i] != 0 || b[i + 1] != 0 || b[i + 2] != 1)
                continue;
            if ((hevc ? (b[i + 3] >> 1) & 0x3f : b[i + 3] & 0x1f) == type) {
                ++count;
                break;
            }
        }
    }
    return count;
}

// Where the library cannot change its rate while running (libx265; libx264
// signalling HRD, as filler data does), a new constant bitrate starts with
// the next GOP: 300 kbit/s up to the IDR picture of frame 30, 3000 kbit/s
// from there (filler data holds a constant bitrate even where the pictures
// need less), keyframes where the interval puts them, and a stream that
// decodes cleanly. The new stream's parameter sets lead its IDR picture;
// the bitrate set again to the same value at frame 40 starts nothing new.
TEST(VideoEncoderRateTest, NewBitrateStartsWithTheNextGOPWhereTheLibraryCannotChangeIt)
{
    struct Case {
        const wchar_t *componentId;
        const char *file;
        std::vector<std::pair<const wchar_t *, AMFVariant>> settings;
        const wchar_t *targetBitrate, *vbvSize;
        int parameterSetType; // SPS, VPS
    };
    // Both cases put an IDR every 30 frames: H.264 through its IDR period, and H.265 through a GOP
    // of 30 with one GOP per IDR.
    const Case cases[] = {
        {AMFVideoEncoderVCE_AVC,
         "rate-hrd.h264",
         {{AMF_H264_RATE_CONTROL_METHOD, AMFVariant(AMF_H264_RATE_CONTROL_METHOD_CBR)},
          {AMF_H264_FILLER_DATA_ENABLE, AMFVariant(true)},
          {AMF_H264_ENFORCE_HRD, AMFVariant(true)},
          {AMF_H264_IDR_PERIOD, AMFVariant(30)}},
         AMF_H264_TARGET_BITRATE,
         AMF_H264_VBV_BUFFER_SIZE,
         7},
        {AMFVideoEncoderHW_HEVC,
         "rate.hevc",
         {{AMF_H265_RATE_CONTROL_METHOD, AMFVariant(AMF_H265_RATE_CONTROL_METHOD_CBR)},
          {AMF_H265_FILLER_DATA_ENABLE, AMFVariant(true)},
          {AMF_H265_GOP_SIZE, AMFVariant(30)},
          {AMF_H265_NUM_GOPS_PER_IDR, AMFVariant(1)}},
         AMF_H265_TARGET_BITRATE,
         AMF_H265_VBV_BUFFER_SIZE,
         32},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        EncoderRig rig(c.componentId);
        for (const auto &[name, value] : c.settings)
            ASSERT_EQ(rig.encoder->SetProperty(name, value), AMF_OK);
        ASSERT_EQ(rig.encoder->SetProperty(c.targetBitrate, AMFVariant(300000)), AMF_OK);
        ASSERT_EQ(rig.encoder->SetProperty(c.vbvSize, AMFVariant(300000)), AMF_OK);
        ASSERT_EQ(rig.encoder->Init(AMF_SURFACE_NV12, Width, Height), AMF_OK);
        std::vector<Packet> packets;
        Packet packet;
        AMF_RESULT answer = AMF_OK;
        // The encoder's worker takes a change with the next picture it
        // starts: the changes wait until it is surely past the GOP start
        // before them (15: well into the first GOP, 35: into the new one).
        const auto collectUntil = [&](size_t count) {
            while (packets.size() < count && queryPacket(rig.encoder, &packet, &answer))
                packets.push_back(packet);
            return packets.size() >= count;
        };
        for (int i = 0; i < 90; ++i) {
            if (i == 20) {
                ASSERT_TRUE(collectUntil(15)) << answer;
                ASSERT_EQ(rig.encoder->SetProperty(c.targetBitrate, AMFVariant(3000000)), AMF_OK);
                ASSERT_EQ(rig.encoder->SetProperty(c.vbvSize, AMFVariant(3000000)), AMF_OK);
            }
            // The bitrate is set again to the same 3000 kbit/s; the count of parameter sets below
            // shows that this starts no new GOP.
            if (i == 40) {
                ASSERT_TRUE(collectUntil(35)) << answer;
                ASSERT_EQ(rig.encoder->SetProperty(c.targetBitrate, AMFVariant(3000000)), AMF_OK);
            }
            AMFSurfacePtr surface = movingPicture(rig.context, Width, Height, i);
            surface->SetProperty(L"FrameIndex", AMFVariant(i));
            // When the queue is full, one packet is collected and the same surface is offered
            // again.
            while (rig.encoder->SubmitInput(surface) == AMF_INPUT_FULL) {
                ASSERT_TRUE(queryPacket(rig.encoder, &packet, &answer)) << answer;
                packets.push_back(packet);
            }
        }
        ASSERT_EQ(rig.encoder->Drain(), AMF_OK);
        while (queryPacket(rig.encoder, &packet, &answer))
            packets.push_back(packet);
        ASSERT_EQ(packets.size(), 90u);

        // Per second (30 frames), in kbit/s.
        const double before = bytesOfFrames(packets, 0, 29) * 8 / 1000.0;
        const double after = bytesOfFrames(packets, 30, 89) * 8 / 2000.0;
        EXPECT_GT(before, 300 * 0.7);
        EXPECT_LT(before, 300 * 1.3);
        EXPECT_GT(after, 3000 * 0.8);
        EXPECT_LT(after, 3000 * 1.2);
        const bool hevc = c.parameterSetType == 32;
        // Parameter sets come only at frame 0 and at the new stream's IDR at frame 30.
        EXPECT_EQ(packetsWithNalType(packets, c.parameterSetType, hevc), 2u);
        const std::string path = rig.dir.filePath(c.file).toStdString();
        writeStream(path, packets);
        const ProbedStream probed = probeStream(path);
        ASSERT_EQ(probed.frames.size(), 90u);
        for (size_t i = 0; i < probed.frames.size(); ++i)
            EXPECT_EQ(probed.frames[i].key, i % 30 == 0) << "frame " << i;
        EXPECT_EQ(decodeErrors(path), "");
    }
}

TEST(VideoEncoderRateTest, SkippedPictureRepeatsThePreviousOneInAFewBytes)
{
    struct Case {
        const wchar_t *componentId;
        const char *file;
    };
    for (const Case &c : {Case{AMFVideoEncoderVCE_AVC, "skip.h264"},
                          Case{AMFVideoEncoderHW_HEVC, "skip.hevc"}}) {
        EncoderRig rig(c.componentId);
        ASSERT_EQ(rig.encoder->Init(AMF_SURFACE_NV12, Width, Height), AMF_OK);
        std::vector<amf_int64> forced(10, 0);
        // Frame 5 is forced to a skipped picture.
        forced[5] = AMF_PICTURE_TYPE_SKIP;
        std::vector<Packet> packets = encodeFrames(rig, Width, Height, 10, forced);
        ASSERT_EQ(packets.size(), 10u);
        size_t skipped = bytesOfFrames(packets, 5, 5);
        // Frame 0, the IDR, and frame 5 itself are left out. Every other frame must be over four
        // times the size of the skipped one.
        for (int i = 1; i < 10; ++i)
            if (i != 5)
                EXPECT_LT(skipped * 4, bytesOfFrames(packets, i, i)) << "frame " << i;
        const std::string path = rig.dir.filePath(c.file).toStdString();
        writeStream(path, packets);
        EXPECT_EQ(decodeErrors(path), "");
        EXPECT_EQ(probeStream(path).frames.size(), 10u);
    }
}

TEST(VideoEncoderRateTest, FillerDataMakesConstantBitrateExact)
{
    struct Case {
        const wchar_t *componentId;
        const wchar_t *method, *target, *buffer, *filler;
        amf_int64 cbr;
        bool fillerOn;
    };
    const Case cases[] = {
        {AMFVideoEncoderVCE_AVC, AMF_H264_RATE_CONTROL_METHOD, AMF_H264_TARGET_BITRATE,
         AMF_H264_VBV_BUFFER_SIZE, AMF_H264_FILLER_DATA_ENABLE, AMF_H264_RATE_CONTROL_METHOD_CBR, true},
        {AMFVideoEncoderVCE_AVC, AMF_H264_RATE_CONTROL_METHOD, AMF_H264_TARGET_BITRATE,
         AMF_H264_VBV_BUFFER_SIZE, AMF_H264_FILLER_DATA_ENABLE, AMF_H264_RATE_CONTROL_METHOD_CBR, false},
        {AMFVideoEncoderHW_HEVC, AMF_H265_RATE_CONTROL_METHOD, AMF_H265_TARGET_BITRATE,
         AMF_H265_VBV_BUFFER_SIZE, AMF_H265_FILLER_DATA_ENABLE, AMF_H265_RATE_CONTROL_METHOD_CBR, true},
    };
    const int target = 2000000; // far above what the picture needs
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fillerOn);
        EncoderRig rig(c.componentId);
        ASSERT_EQ(rig.encoder->SetProperty(c.method, AMFVariant(c.cbr)), AMF_OK);
        ASSERT_EQ(rig.encoder->SetProperty(c.target, AMFVariant(target)), AMF_OK);
        // The buffer is half the target, 1,000,000 bits.
        ASSERT_EQ(rig.encoder->SetProperty(c.buffer, AMFVariant(target / 2)), AMF_OK);
        ASSERT_EQ(rig.encoder->SetProperty(c.filler, AMFVariant(c.fillerOn)), AMF_OK);
        ASSERT_EQ(rig.encoder->Init(AMF_SURFACE_NV12, Width, Height), AMF_OK);
        std::vector<Packet> packets = encodeFrames(rig, Width, Height, Frames);
        const size_t second = bytesOfFrames(packets, 0, Frames - 1);
        // Thirty frames make one second, so the threshold is 0.8 × 2,000,000 / 8 = 200,000 bytes.
        // Only filler data pushes the stream above it, since the pictures need far less.
        EXPECT_EQ(second > size_t(0.8 * target / 8), c.fillerOn) << second;
        const std::string path = rig.dir.filePath("filler.bin").toStdString();
        writeStream(path, packets);
        // Only the frame count is probed; the filler cases are not checked for decode errors.
        EXPECT_EQ(probeStream(path).frames.size(), size_t(Frames));
    }
}
