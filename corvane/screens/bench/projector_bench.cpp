// What projector windows cost on a 1920x1080, 30 fps canvas.
//
// Rounds of a few seconds each, the kinds taking turns, each figure the
// median over the rounds of its kind:
// - libobs's read-back: the program output read back as BGRA by libobs
//   itself (a raw video callback attached; libobs stages, maps and copies
//   each frame); its cost per frame is the libobs profiler's time in
//   "stage_output_texture", "download_frame" and "output_video_data".
// - transparent capture at scale 1 and at scale 0.5: a capture object with
//   a receiver on the GUI thread that takes each picture; its cost per
//   picture is the profiler's time in "ScreenshotObj::capture" (render,
//   read-back and hand-off).
// - idle: libobs rendering the canvas with nothing else attached; and an
//   opaque projector window of the canvas size on top of that. CPU is the
//   process's CPU time (llvmpipe's threads included) per second of wall
//   time; the window's extra CPU is its round's less the idle round's.
//
// Goals: a capture costs at most 1.5 times libobs's read-back, a capture at
// scale 0.5 at most 0.4 of one at scale 1, and the opaque window adds at
// most as much CPU as libobs's rendering of the canvas costs.
//
//   projector_bench [rounds=5] [seconds-per-round=3]
//
// Needs an X server of at least 1920x1080 (tools/with-xvfb.sh). Exit code 0
// when every goal is met, 1 otherwise, 2 when libobs did not start.

#include "screens/hx2alphascreendialog.h"
#include "screens/screenshotobj.h"

#include "testsupport/obsengine.h"
#include "testsupport/qtwait.h"

#include <QApplication>

#include <obs.hpp>
#include <util/platform.h>
#include <util/profiler.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr uint32_t canvasWidth = 1920;
constexpr uint32_t canvasHeight = 1080;

// Time (µs) and calls of profiler entries by name, summed over the tree.
struct Totals {
    std::map<std::string, std::pair<uint64_t, uint64_t>> byName;

    double microseconds(const std::vector<std::string> &names) const
    {
        double sum = 0;
        for (const std::string &name : names) {
            auto found = byName.find(name);
            if (found != byName.end())
                sum += double(found->second.first);
        }
        return sum;
    }
    uint64_t calls(const std::string &name) const
    {
        auto found = byName.find(name);
        return found == byName.end() ? 0 : found->second.second;
    }
};

bool addEntry(void *context, profiler_snapshot_entry_t *entry)
{
    auto *totals = static_cast<Totals *>(context);
    auto &slot = totals->byName[profiler_snapshot_entry_name(entry)];
    const profiler_time_entries_t *times = profiler_snapshot_entry_times(entry);
    for (size_t i = 0; i < times->num; ++i) {
        slot.first += times->array[i].time_delta * times->array[i].count;
        slot.second += times->array[i].count;
    }
    profiler_snapshot_enumerate_children(entry, addEntry, context);
    return true;
}

Totals profilerTotals()
{
    Totals totals;
    profiler_snapshot_t *snapshot = profile_snapshot_create();
    profiler_snapshot_enumerate_roots(snapshot, addEntry, &totals);
    profile_snapshot_free(snapshot);
    return totals;
}

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// One round: set up, run for the round's time, measure, tear down.
struct Round {
    Totals before, after;
    double cpuSeconds = 0;
    double wallSeconds = 0;

    double perCall(const std::vector<std::string> &names, const std::string &counted) const
    {
        const uint64_t calls = after.calls(counted) - before.calls(counted);
        if (!calls)
            return 0;
        return (after.microseconds(names) - before.microseconds(names)) / double(calls) / 1000.0;
    }
    double cpuPerSecond() const { return wallSeconds > 0 ? cpuSeconds / wallSeconds : 0; }
};

Round runRound(std::chrono::milliseconds length)
{
    Round round;
    processFor(300ms); // let the set-up settle
    round.before = profilerTotals();
    const double cpu = processCpuSeconds();
    const uint64_t wallStart = os_gettime_ns();
    processFor(length);
    round.wallSeconds = double(os_gettime_ns() - wallStart) / 1e9;
    round.cpuSeconds = processCpuSeconds() - cpu;
    round.after = profilerTotals();
    return round;
}

void ignoreFrame(void *, video_data *) {}

// libobs's own read-back of the canvas as BGRA, ms per frame.
double libobsReadBack(std::chrono::milliseconds length)
{
    obs_add_raw_video_callback(nullptr, ignoreFrame, nullptr);
    const Round round = runRound(length);
    obs_remove_raw_video_callback(ignoreFrame, nullptr);
    return round.perCall({"stage_output_texture", "download_frame", "output_video_data"},
                         "download_frame");
}

// A transparent projector's capture at scale, ms per picture.
double capture(obs_source_t *scene, float scale, std::chrono::milliseconds length)
{
    ScreenshotObj screenshot(scene, int(canvasWidth), int(canvasHeight));
    screenshot.setScale(scale);
    QObject receiver;
    QObject::connect(&screenshot, &ScreenshotObj::paintAction, &receiver,
                     [&](const QImage &) { screenshot.framePainted(); }, Qt::QueuedConnection);
    const Round round = runRound(length);
    return round.perCall({"ScreenshotObj::capture"}, "ScreenshotObj::capture");
}

// Process CPU seconds per second, with or without an opaque projector.
double cpuLoad(obs_source_t *scene, bool withProjector, std::chrono::milliseconds length)
{
    Hx2AlphaScreenDialog *window = nullptr;
    if (withProjector) {
        ScreenRecord record;
        record.name = QStringLiteral("屏1");
        record.width = int(canvasWidth);
        record.height = int(canvasHeight);
        window = new Hx2AlphaScreenDialog(record, false, scene);
        window->setGeometry(0, 0, int(canvasWidth), int(canvasHeight));
        window->show();
        processFor(500ms);
    }
    const Round round = runRound(length);
    delete window;
    return round.cpuPerSecond();
}

bool bgraCanvas()
{
    obs_video_info ovi{};
    obs_get_video_info(&ovi);
    ovi.output_format = VIDEO_FORMAT_BGRA;
    ovi.gpu_conversion = false;
    ovi.colorspace = VIDEO_CS_SRGB;
    ovi.range = VIDEO_RANGE_FULL;
    return obs_reset_video(&ovi) == OBS_VIDEO_SUCCESS;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const auto length = std::chrono::milliseconds(
        argc > 2 ? std::max(1, atoi(argv[2])) * 1000 : 3000);

    int status = 2;
    profiler_start();
    {
        logObsWarningsOnly();
        ObsTestEngine engine(canvasWidth, canvasHeight);
        if (!engine.started() || !bgraCanvas()) {
            fprintf(stderr, "libobs did not start\n");
        } else {
            // The program scene: an opaque half over a transparent canvas
            // with a half-transparent band.
            registerColourSource();
            OBSSceneAutoRelease scene = obs_scene_create("HX-SENCE");
            OBSSourceAutoRelease opaque = createColourSource(0xffff0000, canvasWidth, canvasHeight / 2);
            OBSSourceAutoRelease band = createColourSource(0x800000ff, canvasWidth, canvasHeight / 4);
            obs_scene_add(scene, opaque);
            vec2 pos;
            vec2_set(&pos, 0.0f, float(canvasHeight) * 0.6f);
            obs_sceneitem_set_pos(obs_scene_add(scene, band), &pos);
            obs_source_t *source = obs_scene_get_source(scene);
            obs_set_output_source(0, source);

            std::vector<double> readBack, full, half, idle, projector;
            for (int i = 0; i < rounds; ++i) {
                readBack.push_back(libobsReadBack(length));
                full.push_back(capture(source, 1.0f, length));
                half.push_back(capture(source, 0.5f, length));
                idle.push_back(cpuLoad(source, false, length));
                projector.push_back(cpuLoad(source, true, length));
                fprintf(stderr,
                        "round %d: read-back %.2f ms, capture %.2f ms, at 0.5 %.2f ms, "
                        "idle CPU %.2f, with opaque projector %.2f\n",
                        i + 1, readBack.back(), full.back(), half.back(), idle.back(),
                        projector.back());
            }
            obs_set_output_source(0, nullptr);

            const double readBackMs = median(readBack), fullMs = median(full),
                         halfMs = median(half), idleCpu = median(idle),
                         projectorCpu = median(projector);
            const double captureRatio = readBackMs > 0 ? fullMs / readBackMs : 0;
            const double scaleRatio = fullMs > 0 ? halfMs / fullMs : 0;
            const double extraRatio = idleCpu > 0 ? (projectorCpu - idleCpu) / idleCpu : 0;
            printf("canvas %ux%u, %d rounds of %lld ms, medians:\n", canvasWidth, canvasHeight,
                   rounds, static_cast<long long>(length.count()));
            printf("  libobs BGRA read-back       %7.2f ms a frame\n", readBackMs);
            printf("  transparent capture, 1.0    %7.2f ms a picture  (%.2fx read-back, goal <= 1.5)\n",
                   fullMs, captureRatio);
            printf("  transparent capture, 0.5    %7.2f ms a picture  (%.2f of 1.0, goal <= 0.4)\n",
                   halfMs, scaleRatio);
            printf("  libobs rendering (idle)     %7.2f CPU seconds a second\n", idleCpu);
            printf("  with an opaque projector    %7.2f CPU seconds a second  (extra %.2fx "
                   "libobs's, goal <= 1)\n",
                   projectorCpu, extraRatio);
            const bool met = fullMs > 0 && readBackMs > 0 && captureRatio <= 1.5 &&
                             scaleRatio <= 0.4 && extraRatio <= 1.0;
            printf("%s\n", met ? "all goals met" : "a goal was missed");
            status = met ? 0 : 1;
        }
    }
    profiler_stop();
    profiler_free();
    return status;
}
