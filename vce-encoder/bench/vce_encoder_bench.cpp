// What the module's H.264 encoder costs on top of the encoding library:
// 300 pre-made NV12 frames at 640x360 go through the module's EncoderH264
// (configured like the libobs binding's defaults, constant bitrate) on the
// runtime stand-in, once without and once with the worker threads, and
// through libx264 driven directly by libavcodec with the options the
// stand-in derives from the same encoder properties. Rounds alternate the
// order; the medians of the process CPU time per frame are compared with
// the goal (at most 1.10 times the direct run), together with the packet
// count (the same) and the output size (within 3 %).
//
// Headless: a fixture device tree stands in for the graphics card. The
// module holds a few frames back (its queue), so it is fed until it has
// given as many packets as the direct run; its CPU time counts per frame
// fed, which includes the frames still queued at Stop.
//
//   vce_encoder_bench [rounds]      (default 5)

#include "devices/drm.h"
#include "encoders/encoderh264.h"
#include "runtime/amf.h"

#include "testsupport/drmfixturetree.h"
#include "testsupport/mediafixtures.h"
#include "testsupport/obsengine.h"

#include "avencoderoptions.h"
#include "h264properties.h"
#include "videoencodercodec.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Plugin;
using namespace Plugin::AMD;

namespace {

constexpr uint32_t Width = 640, Height = 360;
constexpr uint32_t Fps = 30;
constexpr int FrameCount = 300;
constexpr size_t FrameBytes = size_t(Width) * Height * 3 / 2;

const std::string RuntimePath =
    std::string(CORVANE_RUN_DIR) + "/obs-plugins/64bit/vce-standin-runtime.so.1";

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + now.tv_nsec / 1e9;
}

// The frames, made once by ffmpeg (moving test pictures) and held in memory.
std::vector<std::vector<uint8_t>> makeFrames(const QTemporaryDir &dir)
{
    const std::string path = dir.filePath("frames.nv12").toStdString();
    makeMedia({"-f", "lavfi", "-i",
               "testsrc2=size=" + std::to_string(Width) + "x" + std::to_string(Height) +
                   ":rate=" + std::to_string(Fps),
               "-frames:v", std::to_string(FrameCount), "-pix_fmt", "nv12", "-f", "rawvideo"},
              path);
    std::ifstream in(path, std::ios::binary);
    std::vector<std::vector<uint8_t>> frames(FrameCount, std::vector<uint8_t>(FrameBytes));
    for (auto &frame : frames)
        if (!in.read(reinterpret_cast<char *>(frame.data()), std::streamsize(FrameBytes)))
            throw std::runtime_error("ffmpeg made fewer frames than asked for");
    return frames;
}

struct RunResult {
    double cpuPerFrame = 0; // seconds of process CPU per frame fed in
    int framesIn = 0;       // frames fed to the encoder
    int packets = 0;        // packets of the first FrameCount frames
    size_t bytes = 0;       // their size
};

// The encoder with its component at hand, to read back what was configured.
class BenchEncoder : public EncoderH264 {
public:
    using EncoderH264::EncoderH264;
    amf::AMFComponent *Component() const { return encoder; }
};

// The binding's defaults for a new H.264 encoder with constant bitrate.
void configureLikeTheBinding(BenchEncoder &e)
{
    e.SetUsage(Usage::Transcoding);
    e.SetQualityPreset(QualityPreset::Balanced);
    e.SetResolution(Size(Width, Height));
    e.SetFrameRate(Rate(Fps, 1));
    e.SetProfile(Profile::High);
    e.SetProfileLevel(ProfileLevel::Automatic, Size(Width, Height), Rate(Fps, 1));
    try {
        e.SetCodingType(CodingType::Automatic);
        e.SetMaximumReferenceFrames(4);
    } catch (const std::exception &) {
    }
    e.SetRateControlMethod(RateControlMethod::ConstantBitrate);
    e.SetQPMinimum(18);
    e.SetQPMaximum(51);
    e.SetTargetBitrate(3500 * 1000);
    e.SetPeakBitrate(9000 * 1000);
    try {
        e.SetPrePassMode(PrePassMode::Disabled);
        e.SetVarianceBasedAdaptiveQuantizationEnabled(false);
    } catch (const std::exception &) {
    }
    e.SetPeakBitrate(3500 * 1000);
    e.SetFillerDataEnabled(true);
    e.SetFrameSkippingEnabled(false);
    e.SetEnforceHRDEnabled(true);
    e.SetVBVBufferInitialFullness(1.0);
    e.SetVBVBufferStrictness(0.5);
    e.SetIDRPeriod(2 * Fps);
    e.SetIFramePeriod(0);
    e.SetPFramePeriod(0);
    e.SetBFramePeriod(0);
    e.SetFrameSkippingPeriod(0);
    e.SetFrameSkippingBehaviour(false);
    e.SetDeblockingFilterEnabled(true);
    e.SetBFramePattern(0);
    e.SetMotionEstimationHalfPixelEnabled(true);
    e.SetMotionEstimationQuarterPixelEnabled(true);
}

// The settings the stand-in derives from the component's properties.
EncoderSettings settingsOf(amf::AMFComponent *component)
{
    const vcert::VideoEncoderCodec &codec = vcert::h264Codec();
    vcert::DescribedProperties properties;
    codec.declare(properties);
    for (amf::amf_uint32 i = 0; i < component->GetPropertyCount(); ++i) {
        std::wstring name;
        amf::AMFVariant value;
        if (component->GetPropertyAt(i, &name, &value) == amf::AMF_OK)
            properties.setInternal(name.c_str(), value);
    }
    EncoderSettings settings = codec.settings(properties);
    settings.width = int(Width);
    settings.height = int(Height);
    return settings;
}

class ModuleRun {
public:
    ModuleRun(std::shared_ptr<API::IAPI> api, const API::Adapter &adapter, bool workers)
        : encoder(api, adapter, false, false, ColorFormat::NV12, ColorSpace::BT709, false,
                  workers, 8)
    {
        configureLikeTheBinding(encoder);
    }

    EncoderSettings settings() const { return settingsOf(encoder.Component()); }

    // Frames in until FrameCount packets came out (the pipeline holds a few
    // frames back), then Stop; every frame fed in counts for the CPU time.
    RunResult run(const std::vector<std::vector<uint8_t>> &frames)
    {
        RunResult result;
        const double start = processCpuSeconds();
        encoder.Start();
        int fed = 0;
        for (; result.packets < FrameCount && fed < FrameCount * 2; ++fed) {
            const std::vector<uint8_t> &picture = frames[size_t(fed) % frames.size()];
            encoder_frame frame{};
            frame.data[0] = const_cast<uint8_t *>(picture.data());
            frame.data[1] = frame.data[0] + size_t(Width) * Height;
            frame.linesize[0] = Width;
            frame.linesize[1] = Width;
            frame.frames = 1;
            frame.pts = fed;
            encoder_packet packet{};
            bool received = false;
            if (!encoder.Encode(&frame, &packet, &received))
                throw std::runtime_error("the module's encoder failed a frame");
            if (received) {
                ++result.packets;
                result.bytes += packet.size;
            }
        }
        encoder.Stop();
        result.framesIn = fed;
        result.cpuPerFrame = (processCpuSeconds() - start) / fed;
        return result;
    }

private:
    BenchEncoder encoder;
};

// libx264 through libavcodec, set up as the stand-in sets up its session.
RunResult directRun(const EncoderSettings &s, const std::vector<std::vector<uint8_t>> &frames)
{
    RunResult result;
    const double start = processCpuSeconds();
    const AVCodec *x264 = avcodec_find_encoder_by_name("libx264");
    if (!x264)
        throw std::runtime_error("libavcodec has no libx264");
    AVCodecContext *c = newEncoderContext(x264, s, AV_PIX_FMT_NV12);
    if (!c)
        throw std::runtime_error("no codec context for libx264");
    AVDictionary *options = nullptr;
    for (const auto &[key, value] : softwareEncoderOptions(s))
        av_dict_set(&options, key.c_str(), value.c_str(), 0);
    const int opened = avcodec_open2(c, x264, &options);
    av_dict_free(&options);
    if (opened < 0) {
        avcodec_free_context(&c);
        throw std::runtime_error("libx264 refused the settings");
    }
    AVFrame *frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_NV12;
    frame->width = s.width;
    frame->height = s.height;
    av_frame_get_buffer(frame, 0);
    AVPacket *packet = av_packet_alloc();
    auto collect = [&] {
        while (avcodec_receive_packet(c, packet) == 0) {
            ++result.packets;
            result.bytes += size_t(packet->size);
            av_packet_unref(packet);
        }
    };
    for (int i = 0; i < FrameCount; ++i) {
        // The stand-in copies each picture into the encoder's frame too.
        av_frame_make_writable(frame);
        const uint8_t *picture = frames[size_t(i)].data();
        for (uint32_t row = 0; row < Height; ++row)
            std::memcpy(frame->data[0] + size_t(row) * frame->linesize[0],
                        picture + size_t(row) * Width, Width);
        for (uint32_t row = 0; row < Height / 2; ++row)
            std::memcpy(frame->data[1] + size_t(row) * frame->linesize[1],
                        picture + size_t(Width) * Height + size_t(row) * Width, Width);
        frame->pts = i;
        avcodec_send_frame(c, frame);
        collect();
    }
    avcodec_send_frame(c, nullptr);
    collect();
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&c);
    result.framesIn = FrameCount;
    result.cpuPerFrame = (processCpuSeconds() - start) / FrameCount;
    return result;
}

template <typename T>
T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Series {
    const char *name;
    std::vector<double> cpu;
    std::vector<int> packets;
    std::vector<size_t> bytes;
    std::vector<int> framesIn;

    void add(const RunResult &r)
    {
        framesIn.push_back(r.framesIn);
        cpu.push_back(r.cpuPerFrame);
        packets.push_back(r.packets);
        bytes.push_back(r.bytes);
    }
};

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    logObsWarningsOnly();
    av_log_set_level(AV_LOG_ERROR);
    try {
        QTemporaryDir dir;
        const auto frames = makeFrames(dir);
        DrmFixtureTree machine;
        machine.addStandardCards();
        AMF::CreateInstance(RuntimePath);
        auto api = std::make_shared<API::DRM>(machine.root());
        const API::Adapter adapter{DrmFixtureTree::StandardFirstId, 0,
                                   DrmFixtureTree::StandardFirstName};

        EncoderSettings settings = ModuleRun(api, adapter, false).settings();
        Series direct{"libx264 directly"}, plain{"module"}, workers{"module, worker threads"};
        for (int round = 0; round < rounds; ++round) {
            // Each round in another order, so that warming up and the
            // machine's other work fall on every side alike.
            std::vector<std::function<void()>> steps = {
                [&] { direct.add(directRun(settings, frames)); },
                [&] { plain.add(ModuleRun(api, adapter, false).run(frames)); },
                [&] { workers.add(ModuleRun(api, adapter, true).run(frames)); },
            };
            std::rotate(steps.begin(), steps.begin() + round % 3, steps.end());
            for (auto &step : steps)
                step();
            std::fprintf(stderr, "round %d of %d done\n", round + 1, rounds);
        }
        api.reset();
        AMF::DestroyInstance();

        const double base = median(direct.cpu);
        const size_t baseBytes = median(direct.bytes);
        const int basePackets = median(direct.packets);
        std::printf("%d frames %ux%u NV12 at %u fps, constant bitrate 3500 kbit/s, %d rounds "
                    "(medians)\n",
                    FrameCount, Width, Height, Fps, rounds);
        std::printf("libx264 options (from the module's encoder properties):");
        for (const auto &[key, value] : softwareEncoderOptions(settings))
            std::printf(" %s=%s", key.c_str(), value.c_str());
        std::printf("\n");
        bool met = true;
        for (const Series *s : {&direct, &plain, &workers}) {
            const double cpu = median(s->cpu);
            const size_t bytes = median(s->bytes);
            const int packets = median(s->packets);
            const double ratio = cpu / base;
            const double sizeDiff = (double(bytes) - double(baseBytes)) / double(baseBytes);
            std::printf("  %-24s CPU %7.3f ms/frame  x%.3f  frames in %d  packets %d  bytes %zu "
                        "(%+.2f %%)\n",
                        s->name, cpu * 1000, ratio, median(s->framesIn), packets, bytes,
                        sizeDiff * 100);
            if (s != &direct)
                met = met && ratio <= 1.10 && packets == basePackets &&
                      std::abs(sizeDiff) <= 0.03;
        }
        std::printf("goal (CPU at most x1.10, same packet count, size within 3 %%): %s\n",
                    met ? "met" : "NOT met");
        return met ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "vce_encoder_bench: %s\n", e.what());
        return 2;
    }
}
