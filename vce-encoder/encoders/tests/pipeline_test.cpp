// The encoder pipeline against the runtime stand-in on a simulated device:
// frames in, packets out, with and without the worker threads.

#include "devices/drm.h"
#include "encoders/encoderh264.h"
#include "encoders/encoderh265.h"
#include "encoders/frametiming.h"
#include "runtime/amf.h"

#include "testsupport/drmfixturetree.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>
#include <obs.h>
#include <vceruntime/amfvideoencoder.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace Plugin;
using namespace Plugin::AMD;

namespace {

const std::string runtimePath =
    std::string(CORVANE_RUN_DIR) + "/obs-plugins/64bit/vce-standin-runtime.so.1";

// NV12 frames of a moving gradient; each row padded to lineSize bytes
// with a value that must never reach the picture.
class FrameSource {
public:
    FrameSource(uint32_t width, uint32_t height, uint32_t lineSize = 0)
        : width(width), height(height), lineSize(lineSize ? lineSize : width),
          luma(size_t(this->lineSize) * height), chroma(size_t(this->lineSize) * height / 2)
    {
    }

    encoder_frame *frame(int64_t pts, int64_t number)
    {
        std::fill(luma.begin(), luma.end(), uint8_t(255));
        std::fill(chroma.begin(), chroma.end(), uint8_t(255));
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                luma[size_t(y) * lineSize + x] = uint8_t(16 + (x + y + number * 4) % 200);
        for (uint32_t y = 0; y < height / 2; ++y)
            for (uint32_t x = 0; x < width; ++x)
                chroma[size_t(y) * lineSize + x] = 128;
        current = {};
        current.data[0] = luma.data();
        current.data[1] = chroma.data();
        current.linesize[0] = current.linesize[1] = lineSize;
        current.pts = pts;
        return &current;
    }

    const uint32_t width, height, lineSize;

private:
    std::vector<uint8_t> luma, chroma;
    encoder_frame current{};
};

struct Packet {
    int64_t pts, dts;
    bool keyframe;
    std::vector<uint8_t> bytes;
};

// The cases below check which frame gives which packet: they let a frame
// wait for the runtime up to the pipeline's time limit, so that a busy
// machine (the runtime encodes on threads of its own) cannot decide. The
// real-time budget itself has a case of its own.
constexpr uint64_t UnhurriedPollAttempts = 100000;

struct PipelineOnFixtureDevice : ::testing::Test {
    PipelineOnFixtureDevice()
    {
        tree.addStandardCards();
        AMF::CreateInstance(runtimePath);
        api = std::make_shared<API::DRM>(tree.root());
    }
    ~PipelineOnFixtureDevice() override
    {
        codec.reset();
        api.reset();
        AMF::DestroyInstance();
        // The runtime's test hooks a case switched on must not reach the
        // next case when the cases run in one process.
        for (const char *hook : {"VCE_STANDIN_INPUT_QUEUE", "VCE_STANDIN_STALL_QUERY_AFTER",
                                 "VCE_STANDIN_FAIL_SUBMIT_AFTER", "VCE_STANDIN_FAIL_QUERY_AFTER"})
            unsetenv(hook);
    }

    // An H.264 encoder at constant QP.
    EncoderH264 &make(bool multiThreading, uint64_t queueSize, uint32_t numerator = 30,
                      uint32_t denominator = 1, uint8_t bframes = 0, uint32_t width = 320,
                      uint32_t height = 180)
    {
        codec.reset();
        codec = std::make_unique<EncoderH264>(api, adapter, false, false, ColorFormat::NV12,
                                              ColorSpace::BT709, false, multiThreading,
                                              queueSize);
        auto &avc = static_cast<EncoderH264 &>(*codec);
        avc.SetResolution({width, height});
        avc.SetFrameRate({numerator, denominator});
        avc.SetBFramePattern(bframes);
        avc.SetRateControlMethod(RateControlMethod::ConstantQP);
        avc.SetPollAttempts(UnhurriedPollAttempts);
        fpsDenominator = denominator;
        return static_cast<EncoderH264 &>(*codec);
    }

    std::string id() const { return "[AMF] <Id: " + std::to_string(codec->GetUniqueId()) + "> "; }

    // Encodes frames [first, first + count) at libobs's pts steps; every
    // frame must succeed. received[i] tells whether frame i gave a packet.
    std::vector<Packet> encode(FrameSource &source, int64_t first, int64_t count,
                               std::vector<bool> *received = nullptr)
    {
        std::vector<Packet> packets;
        for (int64_t n = first; n < first + count; ++n) {
            encoder_packet packet{};
            bool got = false;
            EXPECT_TRUE(codec->Encode(source.frame(n * fpsDenominator, n), &packet, &got))
                << "frame " << n;
            if (received)
                received->push_back(got);
            if (got)
                packets.push_back({packet.pts, packet.dts, packet.keyframe,
                                   std::vector<uint8_t>(packet.data, packet.data + packet.size)});
        }
        return packets;
    }

    DrmFixtureTree tree;
    std::shared_ptr<API::DRM> api;
    const API::Adapter adapter{DrmFixtureTree::StandardFirstId, 0,
                               DrmFixtureTree::StandardFirstName};
    // An H.265 encoder at constant QP.
    EncoderH265 &makeH265(bool multiThreading, uint64_t queueSize, uint32_t width,
                          uint32_t height)
    {
        codec.reset();
        auto hevc = std::make_unique<EncoderH265>(api, adapter, false, false, ColorFormat::NV12,
                                                  ColorSpace::BT709, false, multiThreading,
                                                  queueSize);
        hevc->SetResolution({width, height});
        hevc->SetFrameRate({30, 1});
        hevc->SetRateControlMethod(RateControlMethod::ConstantQP);
        hevc->SetPollAttempts(UnhurriedPollAttempts);
        fpsDenominator = 1;
        codec = std::move(hevc);
        return static_cast<EncoderH265 &>(*codec);
    }

    std::unique_ptr<Encoder> codec;
    int64_t fpsDenominator = 1;
};

// Runs a shell command; its standard output and error.
std::string run(const std::string &command)
{
    std::string output;
    FILE *pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return "popen failed";
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.append(buffer.data(), n);
    pclose(pipe);
    return output;
}

size_t countLines(const LogCapture &log, int level, const std::string &text)
{
    size_t count = 0;
    for (const auto &line : log.lines())
        count += line.level == level && line.text == text;
    return count;
}

} // namespace


// The encoder is filled with queue size + B-frame delay frames before it is
// asked for anything; from then on each frame gives one packet, the first
// a keyframe whose dts is behind its pts by the B-frame delay.
TEST_F(PipelineOnFixtureDevice, FillsTheQueueThenGivesOnePacketPerFrame)
{
    const struct {
        uint64_t queueSize;
        uint8_t bframes;
    } cases[] = {{5, 0}, {4, 2}};
    for (const bool multiThreading : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(::testing::Message() << "workers " << multiThreading << " queue "
                                              << c.queueSize << " B " << c.bframes);
            LogCapture log;
            make(multiThreading, c.queueSize, 30, 1, c.bframes);
            codec->Start();
            FrameSource source(320, 180);
            std::vector<bool> received;
            const auto packets = encode(source, 0, 30, &received);
            const size_t fill = size_t(c.queueSize + c.bframes);
            std::vector<bool> expected(30, true);
            std::fill(expected.begin(), expected.begin() + long(fill), false);
            EXPECT_EQ(received, expected);
            EXPECT_EQ(countLines(log, LOG_DEBUG, id() + "Waiting for initial frame..."), fill);
            ASSERT_FALSE(packets.empty());
            EXPECT_TRUE(packets[0].keyframe);
            EXPECT_EQ(packets[0].pts, 0);
            EXPECT_EQ(packets[0].dts, -int64_t(c.bframes));
            EXPECT_FALSE(log.contains(LOG_WARNING, "overloaded"));
            codec->Stop();
        }
    }
}

// Without a queue the encoder is asked right after the B-frame delay,
// while it still holds pictures it cannot finish: those frames end without
// a packet (no waiting), with or without workers, and nothing is lost.
TEST_F(PipelineOnFixtureDevice, FramesTheEncoderCannotFinishYetEndWithoutWaiting)
{
    for (const bool multiThreading : {false, true}) {
        SCOPED_TRACE(multiThreading ? "with workers" : "without workers");
        LogCapture log;
        make(multiThreading, 0, 30, 1, 2);
        codec->Start();
        FrameSource source(320, 180);
        std::vector<bool> received;
        const auto packets = encode(source, 0, 20, &received);
        const auto firstPacket = std::find(received.begin(), received.end(), true);
        EXPECT_GT(firstPacket - received.begin(), 2) << "the encoder needed no more input";
        EXPECT_TRUE(std::all_of(firstPacket, received.end(), [](bool got) { return got; }));
        for (size_t i = 0; i < packets.size(); ++i)
            EXPECT_EQ(packets[i].dts, int64_t(i) - 2);
        for (const auto &line : log.lines())
            EXPECT_GT(line.level, LOG_ERROR) << line.text;
        codec->Stop();
    }
}

// A runtime whose input queue is smaller than the queue size refuses input
// early: the pipeline starts querying at once, says so once, loses nothing.
TEST_F(PipelineOnFixtureDevice, InputFullBeforeTheQueueIsFullStartsQuerying)
{
    setenv("VCE_STANDIN_INPUT_QUEUE", "2", 1);
    for (const bool multiThreading : {false, true}) {
        SCOPED_TRACE(multiThreading ? "with workers" : "without workers");
        LogCapture log;
        // The runtime holds at most 16 finished packets and 2 waiting
        // surfaces: it is full long before 30 frames.
        make(multiThreading, 30);
        codec->Start();
        FrameSource source(320, 180);
        std::vector<bool> received;
        const auto packets = encode(source, 0, 40, &received);
        EXPECT_EQ(countLines(log, LOG_ERROR,
                             id() + "Queue Size is too large, starting to query for packets..."),
                  1u);
        const auto firstPacket = std::find(received.begin(), received.end(), true);
        EXPECT_LT(firstPacket - received.begin(), 25);
        EXPECT_TRUE(std::all_of(firstPacket, received.end(), [](bool got) { return got; }));
        EXPECT_FALSE(log.contains(LOG_WARNING, "Input Queue is full"));
        // Nothing lost: the packets are the frames in order.
        for (size_t i = 0; i < packets.size(); ++i)
            EXPECT_EQ(packets[i].dts, int64_t(i));
        codec->Stop();
    }
}

// At 29.97 fps libobs steps pts by 1001: packets carry their frame's pts,
// dts runs strictly upwards, never above pts, in the same units, and a
// forced I-picture every 14 frames comes every 14 frames (counted from pts
// itself, every second frame would be one).
TEST_F(PipelineOnFixtureDevice, FractionalFrameRateWithBFramesKeepsDtsBehindPts)
{
    for (const bool multiThreading : {false, true}) {
        SCOPED_TRACE(multiThreading ? "with workers" : "without workers");
        make(multiThreading, 2, 30000, 1001, 2);
        codec->SetIFramePeriod(14);
        codec->Start();
        FrameSource source(320, 180);
        const auto packets = encode(source, 0, 45);
        ASSERT_GE(packets.size(), 35u);
        std::set<int64_t> ptsSeen;
        for (size_t i = 0; i < packets.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(packets[i].pts % 1001, 0);
            EXPECT_LE(packets[i].dts, packets[i].pts);
            if (i > 0)
                EXPECT_GT(packets[i].dts, packets[i - 1].dts);
            ptsSeen.insert(packets[i].pts);
            EXPECT_EQ(packets[i].keyframe, packets[i].pts % (14 * 1001) == 0);
        }
        EXPECT_EQ(packets.front().dts, -2 * 1001);
        EXPECT_EQ(ptsSeen.size(), packets.size());
        for (int64_t n = 0; n < 30; ++n)
            EXPECT_EQ(ptsSeen.count(n * 1001), 1u) << "frame " << n;
        codec->Stop();
    }
}

// Settings updates reach a running encoder: a new B-picture pattern is the
// runtime's only from its next start, so the stream's dts keep the delay it
// started with.
TEST_F(PipelineOnFixtureDevice, PatternChangedWhileEncodingKeepsTheStreamsTimestamps)
{
    make(false, 2, 30, 1, 2);
    codec->Start();
    FrameSource source(320, 180);
    auto packets = encode(source, 0, 20);
    static_cast<EncoderH264 &>(*codec).SetBFramePattern(0);
    const auto later = encode(source, 20, 20);
    packets.insert(packets.end(), later.begin(), later.end());
    ASSERT_GE(packets.size(), 30u);
    for (size_t i = 0; i < packets.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(packets[i].dts, packets[i].pts);
        if (i > 0)
            EXPECT_EQ(packets[i].dts, packets[i - 1].dts + 1);
    }
    codec->Stop();
}

// Frames libobs dropped under load leave gaps in pts: keyframes still come
// on the frame numbers of the IDR period (30 frames), or the first frame
// after one that is missing, never 30 frames that arrived after the last.
TEST_F(PipelineOnFixtureDevice, KeyframesFollowTheTimestampsAcrossDroppedFrames)
{
    // Runs of frame numbers that arrive; 28...33 and 76...84 are dropped.
    const std::vector<std::pair<int64_t, int64_t>> runs = {{0, 28}, {34, 42}, {85, 31}};
    const std::vector<int64_t> keyframes = {0, 34, 60, 90, 120};
    for (const Codec kind : {Codec::AVC, Codec::HEVC}) {
        SCOPED_TRACE(CodecToString(kind));
        if (kind == Codec::AVC) {
            make(false, 2).SetIDRPeriod(30);
        } else {
            EncoderH265 &hevc = makeH265(false, 2, 320, 180);
            hevc.SetGOPSize(10);
            hevc.SetIDRPeriod(3);
        }
        codec->Start();
        FrameSource source(320, 180);
        std::vector<int64_t> seen;
        for (const auto &[first, count] : runs)
            for (const Packet &packet : encode(source, first, count))
                if (packet.keyframe)
                    seen.push_back(packet.pts);
        codec->Stop();
        // The last frames' packets stay in the queue.
        EXPECT_EQ(seen, std::vector<int64_t>(keyframes.begin(), keyframes.end() - 1));
    }
}

TEST_F(PipelineOnFixtureDevice, EncodeBeforeStartFailsQuietlyAndStopTwiceRaises)
{
    make(false, 2);
    FrameSource source(320, 180);
    encoder_packet packet{};
    bool received = true;
    {
        LogCapture log;
        EXPECT_FALSE(codec->Encode(source.frame(0, 0), &packet, &received));
        EXPECT_TRUE(log.lines().empty());
    }
    codec->Start();
    EXPECT_TRUE(codec->IsStarted());
    codec->Stop();
    EXPECT_FALSE(codec->IsStarted());
    try {
        codec->Stop();
        FAIL() << "stopped twice";
    } catch (const std::logic_error &error) {
        EXPECT_STREQ(error.what(), "Can't stop an encoder that isn't running!");
    }
    EXPECT_FALSE(codec->Encode(source.frame(0, 0), &packet, &received));
}

// An encoder that never delivers its first packet fails the frame after
// the time limit instead of holding libobs's video thread forever.
TEST_F(PipelineOnFixtureDevice, StalledEncoderFailsTheFrameAfterTheTimeLimit)
{
    setenv("VCE_STANDIN_STALL_QUERY_AFTER", "0", 1);
    for (const bool multiThreading : {false, true}) {
        SCOPED_TRACE(multiThreading ? "with workers" : "without workers");
        LogCapture log;
        make(multiThreading, 2);
        codec->Start();
        FrameSource source(320, 180);
        encode(source, 0, 2);
        encoder_packet packet{};
        bool received = true;
        EXPECT_FALSE(codec->Encode(source.frame(2, 2), &packet, &received));
        EXPECT_FALSE(received);
        EXPECT_TRUE(log.contains(LOG_ERROR, id() + "[Main] The encoder gave no packet within "
                                                   "2000 ms, the frame is dropped."));
        codec->Stop();
    }
}

// Once packets flow, a frame waits for its packet only a few polls: a
// runtime that falls behind costs packets later, not libobs's pace.
TEST_F(PipelineOnFixtureDevice, LateRuntimeLetsTheFrameGoOnWithoutItsPacket)
{
    setenv("VCE_STANDIN_STALL_QUERY_AFTER", "3", 1);
    for (const bool multiThreading : {false, true}) {
        SCOPED_TRACE(multiThreading ? "with workers" : "without workers");
        LogCapture log;
        make(multiThreading, 2);
        codec->SetPollAttempts(16);
        codec->Start();
        FrameSource source(320, 180);
        std::vector<bool> received;
        const auto before = std::chrono::steady_clock::now();
        const auto packets = encode(source, 0, 12, &received);
        EXPECT_LT(std::chrono::steady_clock::now() - before, Encoder::PollTimeLimit)
            << "a frame waited for the time limit";
        EXPECT_EQ(packets.size(), 3u);
        // Every frame after the first packet that went on without its own
        // said so: no packet yet, or no room left for the frame.
        const auto firstPacket = std::find(received.begin(), received.end(), true);
        const size_t warned =
            countLines(log, LOG_WARNING, id() + "No output Packet, encoder is overloaded!") +
            countLines(log, LOG_WARNING, id() + "Input Queue is full, encoder is overloaded!");
        EXPECT_EQ(warned, size_t(std::count(firstPacket, received.end(), false)));
        // How many depends on when the worker hands over the first packet.
        EXPECT_GT(warned, 0u);
        codec->Stop();
    }
}

// A runtime call that fails hard: without workers the frame fails; a
// worker keeps its error and every later frame fails, naming it.
TEST_F(PipelineOnFixtureDevice, RuntimeFailuresFailTheFrames)
{
    const struct {
        const char *variable;
        bool multiThreading;
        std::string failure;
        std::string stopped;
    } cases[] = {
        {"VCE_STANDIN_FAIL_SUBMIT_AFTER", false, "[Main] Submitting Surface failed", ""},
        {"VCE_STANDIN_FAIL_QUERY_AFTER", false, "[Main] Retrieving Packet failed", ""},
        {"VCE_STANDIN_FAIL_SUBMIT_AFTER", true, "Submitting Surface failed",
         "The submit worker has stopped (Submitting Surface failed"},
        {"VCE_STANDIN_FAIL_QUERY_AFTER", true, "Retrieving Packet failed",
         "The query worker has stopped (Retrieving Packet failed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.variable << " workers " << c.multiThreading);
        setenv(c.variable, "3", 1);
        LogCapture log;
        make(c.multiThreading, 2);
        codec->Start();
        FrameSource source(320, 180);
        int64_t n = 0;
        encoder_packet packet{};
        bool received = false;
        while (n < 20 && codec->Encode(source.frame(n, n), &packet, &received))
            ++n;
        EXPECT_LT(n, 20) << "no frame failed";
        EXPECT_TRUE(log.contains(LOG_ERROR, id() + c.failure + ", error "));
        if (!c.stopped.empty()) {
            EXPECT_FALSE(codec->Encode(source.frame(n + 1, n + 1), &packet, &received));
            EXPECT_TRUE(log.contains(LOG_ERROR, id() + c.stopped));
        }
        codec->Stop();
        unsetenv(c.variable);
    }
}

// What a player sees: the packets with the extra data in front make an
// H.264 or H.265 stream that FFmpeg decodes without a complaint, with every frame,
// and the first picture is the frame that went in, even when libobs's rows
// are wider than the surface's.
TEST_F(PipelineOnFixtureDevice, PacketsMakeAStreamThatFFmpegDecodes)
{
    const std::filesystem::path folder = std::filesystem::path(tree.root()).parent_path();
    const struct {
        Codec codec;
        bool multiThreading;
        const char *format;
    } cases[] = {
        {Codec::AVC, false, "h264"},
        {Codec::AVC, true, "h264"},
        {Codec::HEVC, true, "hevc"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.format << (c.multiThreading ? " with" : " without")
                                          << " workers");
        if (c.codec == Codec::AVC)
            make(c.multiThreading, 3, 30, 1, 1, 200, 120);
        else
            makeH265(c.multiThreading, 3, 200, 120);
        codec->Start();
        uint8_t *header = nullptr;
        size_t headerSize = 0;
        ASSERT_TRUE(codec->GetExtraData(&header, &headerSize));
        ASSERT_GT(headerSize, 4u);
        const std::vector<uint8_t> extraData(header, header + headerSize);

        FrameSource source(200, 120, 512);
        const auto packets = encode(source, 0, 40);
        codec->Stop();

        const std::string stream =
            (folder / (std::string(c.format) + (c.multiThreading ? "-workers" : "-direct")))
                .string();
        {
            std::ofstream file(stream, std::ios::binary);
            file.write(reinterpret_cast<const char *>(extraData.data()), long(extraData.size()));
            for (const auto &packet : packets)
                file.write(reinterpret_cast<const char *>(packet.bytes.data()),
                           long(packet.bytes.size()));
        }
        const std::string input = std::string(" -f ") + c.format + " -i " + stream;
        EXPECT_EQ(run("ffmpeg -v error" + input + " -f null -"), "");
        EXPECT_EQ(run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                      "stream=nb_read_frames,width,height -of csv=p=0" + input),
                  "200,120," + std::to_string(packets.size()) + "\n");

        // The decoded luma plane, as it is (no range conversion).
        const std::string picture = stream + ".yuv";
        EXPECT_EQ(run("ffmpeg -v error -y" + input + " -frames:v 1 -f rawvideo -pix_fmt yuv420p " +
                      picture),
                  "");
        std::ifstream file(picture, std::ios::binary);
        const std::vector<uint8_t> decoded((std::istreambuf_iterator<char>(file)), {});
        ASSERT_EQ(decoded.size(), 200u * 120u * 3 / 2);
        const encoder_frame *first = source.frame(0, 0);
        double difference = 0;
        for (size_t y = 0; y < 120; ++y)
            for (size_t x = 0; x < 200; ++x)
                difference += std::abs(int(decoded[y * 200 + x]) - int(first->data[0][y * 512 + x]));
        EXPECT_LT(difference / (200 * 120), 4.0);
    }
}

// With debug on each frame and packet is logged with its timestamps: the
// first frame has runtime timestamp 0 and one frame's duration, and every
// stage's time reaches the packet.
TEST_F(PipelineOnFixtureDevice, DebugLinesShowTimestampsTypesAndTimings)
{
    LogCapture log;
    make(false, 1);
    codec->SetDebug(true);
    codec->Start();
    FrameSource source(320, 180);
    const auto packets = encode(source, 0, 8);
    codec->Stop();
    ASSERT_GE(packets.size(), 3u);

    const char *const stored[] = {
        "EncodeStore: PTS(       0) DTS(       0) TS(               0) "
        "Duration(          333333) Type(Automatic)",
        "EncodeStore: PTS(       2) DTS(       2) TS(          666667) "
        "Duration(          333334) Type(Automatic)",
    };
    for (const char *line : stored)
        EXPECT_TRUE(log.contains(LOG_DEBUG, id() + line)) << line;

    std::vector<std::string> loads, timings;
    for (const auto &line : log.lines()) {
        if (line.text.rfind(id() + "EncodeLoad: ", 0) == 0)
            loads.push_back(line.text);
        if (line.text.rfind(id() + "   Timings: ", 0) == 0)
            timings.push_back(line.text);
    }
    ASSERT_EQ(loads.size(), packets.size());
    ASSERT_EQ(timings.size(), packets.size());
    EXPECT_EQ(loads[0].find(id() + "EncodeLoad: PTS(       0) DTS(       0) TS(               0) "
                                   "Duration(          333333) Size("),
              0u)
        << loads[0];
    EXPECT_NE(loads[0].find(std::to_string(packets[0].bytes.size()) + ") Type(IDR)"),
              std::string::npos)
        << loads[0];
    EXPECT_NE(loads[1].find(") Type(P)"), std::string::npos) << loads[1];
    unsigned long long allocate, store, convert, main, load;
    ASSERT_EQ(std::sscanf(timings[0].c_str() + id().size(),
                          "   Timings: Allocate(%llu ns) Store(%llu ns) Convert(%llu ns) "
                          "Main(%llu ns) Load(%llu ns)",
                          &allocate, &store, &convert, &main, &load),
              5)
        << timings[0];
    EXPECT_GT(allocate * store * convert * main * load, 0u) << timings[0];

    EXPECT_TRUE(log.contains(LOG_WARNING, id() + "[Main/Submit] SubmitInput returned "));
    EXPECT_TRUE(log.contains(LOG_WARNING, id() + "[Main/Query] QueryOutput returned "));
    size_t latencyLines = 0;
    for (const auto &line : log.lines())
        latencyLines += line.level == LOG_INFO &&
                        line.text.rfind(id() + "Initial Frame Latency is ", 0) == 0;
    EXPECT_EQ(latencyLines, 1u);
}

// The arithmetic behind the pipeline's timestamps and copies.
TEST(FrameTiming, TimestampsComeFromTheFrameNumber)
{
    const double ntsc = 1001.0 / 30000.0 * 10000000.0; // 333666.67 in 100 ns
    const struct {
        int64_t pts;
        uint32_t denominator;
        int64_t index, timestamp, duration;
    } frames[] = {
        {0, 1001, 0, 0, 333667},
        {1001, 1001, 1, 333667, 333667},
        {2002, 1001, 2, 667333, 333666},
        {30030, 1001, 30, 10010000, 333667},
        {7, 0, 7, 2335667, 333667}, // no frame rate yet: pts is the number
    };
    for (const auto &f : frames) {
        SCOPED_TRACE(f.pts);
        const int64_t index = FrameTiming::FrameIndex(f.pts, f.denominator);
        EXPECT_EQ(index, f.index);
        EXPECT_EQ(FrameTiming::RuntimeTimestamp(index, ntsc), f.timestamp);
        EXPECT_EQ(FrameTiming::RuntimeDuration(index, ntsc), f.duration);
    }
    // The packet of the third frame in decoding order, two B-frames late.
    EXPECT_EQ(FrameTiming::DecodeTimestamp(667333, ntsc, 2, 1001), 0);
    EXPECT_EQ(FrameTiming::DecodeTimestamp(0, ntsc, 2, 1001), -2002);
    EXPECT_EQ(FrameTiming::DecodeTimestamp(10010000, ntsc, 0, 1001), 30030);
}

TEST(FrameTiming, BuffersGrowInPowersOfTwoAndRowsNeverOverrun)
{
    EXPECT_EQ(FrameTiming::GrownBufferSize(0, 1000), 1024u);
    EXPECT_EQ(FrameTiming::GrownBufferSize(1024, 1024), 1024u);
    EXPECT_EQ(FrameTiming::GrownBufferSize(1024, 1025), 2048u);
    EXPECT_EQ(FrameTiming::GrownBufferSize(4096, 10), 4096u) << "never shrinks";

    // frame line size, plane pitch, plane row bytes
    EXPECT_EQ(FrameTiming::RowCopyBytes(512, 256, 200), 200u);
    EXPECT_EQ(FrameTiming::RowCopyBytes(512, 256, 300), 256u);
    EXPECT_EQ(FrameTiming::RowCopyBytes(160, 256, 200), 160u);
}
