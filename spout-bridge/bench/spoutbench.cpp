// Cost of sending the program picture with "win_spout_filter", next to
// libobs handing the same picture to a raw BGRA video callback.
//
// libobs runs a 1920x1080 canvas at 30 fps showing a scene of three colour
// sources. Rounds alternate between
//   filter: the filter on the scene publishes every frame (read back and
//           copied into the shared frame file);
//   raw:    a raw video callback asks libobs for BGRA frames at 1920x1080
//           and copies each one into a buffer of its own;
// and measure the CPU time of the whole process per rendered frame (frames
// libobs skipped while lagging are not counted). The medians of the two are
// compared.
//
//   spout_bench [seconds per round=3] [rounds per kind=5]
//
// Exit code 0 when the filter costs at most 1.5 times the raw callback and
// it published in every round; 2 otherwise.
//
// Needs an X server (tools/with-xvfb.sh).

#include "testsupport/obsengine.h"

#include <publishing/publishingfilter.h>
#include <spout-bridge/spoutbridgecontract.h>

#include <obs.hpp>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kWidth = 1920;
constexpr uint32_t kHeight = 1080;

uint64_t processCpuNs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ns = [](const timeval &t) { return uint64_t(t.tv_sec) * 1000000000 + uint64_t(t.tv_usec) * 1000; };
    return ns(usage.ru_utime) + ns(usage.ru_stime);
}

struct Round {
    double cpuMsPerFrame = 0;
    uint32_t frames = 0;
    uint32_t lagged = 0;
    bool delivered = false;
};

// CPU time per rendered frame while body's set-up is in place.
Round measure(double seconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(700)); // settle
    const uint32_t frames0 = obs_get_total_frames();
    const uint32_t lagged0 = obs_get_lagged_frames();
    const uint64_t cpu0 = processCpuNs();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    Round round;
    round.frames = obs_get_total_frames() - frames0;
    round.lagged = obs_get_lagged_frames() - lagged0;
    // A lagging libobs counts a frame it did not render as lagged.
    const uint32_t rendered = round.frames - std::min(round.lagged, round.frames);
    round.cpuMsPerFrame = rendered ? (processCpuNs() - cpu0) / 1e6 / rendered : 0;
    return round;
}

bool filterIsSending(obs_source_t *filter)
{
    calldata_t cd = {};
    proc_handler_call(obs_source_get_proc_handler(filter), publishing::isSending, &cd);
    const bool sending = calldata_bool(&cd, publishing::sending);
    calldata_free(&cd);
    return sending;
}

Round filterRound(obs_source_t *scene, double seconds)
{
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_string(settings, spoutbridge::filter::senderName, "Bench");
    OBSSourceAutoRelease filter =
        obs_source_create(spoutbridge::filter::id, "bench", settings, nullptr);
    obs_source_filter_add(scene, filter);
    Round round = measure(seconds);
    round.delivered = filterIsSending(filter);
    obs_source_filter_remove(scene, filter);
    return round;
}

struct RawCopy {
    std::vector<uint8_t> pixels;
    std::atomic<int> frames{0};

    static void receive(void *param, video_data *frame)
    {
        auto *self = static_cast<RawCopy *>(param);
        for (uint32_t y = 0; y < kHeight; ++y)
            memcpy(self->pixels.data() + size_t(y) * kWidth * 4,
                   frame->data[0] + size_t(y) * frame->linesize[0], kWidth * 4);
        self->frames++;
    }
};

Round rawRound(double seconds)
{
    RawCopy copy;
    copy.pixels.resize(size_t(kWidth) * kHeight * 4);
    video_scale_info bgra{};
    bgra.format = VIDEO_FORMAT_BGRA;
    bgra.width = kWidth;
    bgra.height = kHeight;
    bgra.range = VIDEO_RANGE_FULL;
    bgra.colorspace = VIDEO_CS_SRGB;
    obs_add_raw_video_callback(&bgra, RawCopy::receive, &copy);
    Round round = measure(seconds);
    obs_remove_raw_video_callback(RawCopy::receive, &copy);
    round.delivered = copy.frames > 0;
    return round;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;

    char folder[] = "/dev/shm/spout-bench.XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    setenv("FRAMESHARE_DIR", folder, 1);
    logObsWarningsOnly();

    int status = 2;
    {
        ObsTestEngine engine(kWidth, kHeight);
        if (!engine.started() || !engine.loadModule("spout-bridge")) {
            std::fprintf(stderr, "libobs or the module did not start\n");
            rmdir(folder);
            return 1;
        }
        registerColourSource();
        OBSSceneAutoRelease scene = obs_scene_create("bench");
        OBSSourceAutoRelease back = createColourSource(0xFF2040A0, kWidth, kHeight);
        OBSSourceAutoRelease box = createColourSource(0xFFE03020, 960, 540);
        OBSSourceAutoRelease tile = createColourSource(0xC020C040, 400, 400);
        obs_scene_add(scene, back);
        vec2 boxPos{480.0f, 270.0f}, tilePos{100.0f, 100.0f};
        obs_sceneitem_set_pos(obs_scene_add(scene, box), &boxPos);
        obs_sceneitem_set_pos(obs_scene_add(scene, tile), &tilePos);
        obs_source_t *sceneSource = obs_scene_get_source(scene);
        obs_set_output_source(0, sceneSource);

        std::vector<double> filterMs, rawMs;
        bool delivered = true;
        std::printf("round  kind    cpu ms/frame  frames  lagged\n");
        for (int i = 0; i < rounds; ++i) {
            // Alternate which kind goes first, so drift hits both alike.
            for (int k = 0; k < 2; ++k) {
                const bool filter = (k == 0) == (i % 2 == 0);
                const Round r = filter ? filterRound(sceneSource, seconds) : rawRound(seconds);
                (filter ? filterMs : rawMs).push_back(r.cpuMsPerFrame);
                delivered = delivered && r.delivered;
                std::printf("%5d  %-6s  %12.2f  %6u  %6u%s\n", i + 1, filter ? "filter" : "raw",
                            r.cpuMsPerFrame, r.frames, r.lagged,
                            r.delivered ? "" : "  (nothing delivered)");
            }
        }
        const double f = median(filterMs), r = median(rawMs);
        const double ratio = r > 0 ? f / r : 0;
        std::printf("median cpu ms/frame: filter %.2f, raw callback %.2f; ratio %.2f (goal <= 1.5)\n",
                    f, r, ratio);
        status = ratio > 0 && ratio <= 1.5 && delivered ? 0 : 2;
        obs_set_output_source(0, nullptr);
    }
    rmdir(folder);
    return status;
}
