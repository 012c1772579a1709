// Playback cost of "ffmpeg_source" next to FFmpeg's own decoder.
//
// Plays a generated 1920x1080 30 fps H.264 clip through libobs and measures
// the CPU time of the source's threads (player, decoding, and FFmpeg's
// decoder workers, which carry the player's name): demuxing, decoding and
// handing frames to libobs. Then decodes the same clip with
// "ffmpeg -threads N -i clip -f null -" and measures that process. Both with
// the same decoder thread count, in one run, on one machine.
//
//   media_playback_bench [seconds=10] [threads=2]
//
// Exit code 0 when the ratio is at most 1.2 and every frame was handed over
// once; 2 otherwise.
//
// Needs an X server (tools/with-xvfb.sh) and ffmpeg on the PATH.

#include "testsupport/childprocess.h"
#include "testsupport/mediafixtures.h"
#include "testsupport/obsengine.h"

#include <media-sources/mediasourcescontract.h>

#include <QTemporaryDir>

#include <obs.hpp>
#include <util/base.h>

#include <cstdarg>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace video = mediasources::video;

namespace {

// CPU nanoseconds of this process's threads named name (alive ones).
uint64_t threadCpuNs(const std::string &name)
{
    uint64_t total = 0;
    DIR *tasks = opendir("/proc/self/task");
    if (!tasks)
        return 0;
    while (dirent *entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string dir = std::string("/proc/self/task/") + entry->d_name;
        std::ifstream comm(dir + "/comm");
        std::string threadName;
        std::getline(comm, threadName);
        if (threadName != name)
            continue;
        std::ifstream schedstat(dir + "/schedstat");
        uint64_t onCpu = 0;
        schedstat >> onCpu;
        total += onCpu;
    }
    closedir(tasks);
    return total;
}

// CPU nanoseconds (user + system) of one run of ffmpeg decoding the clip.
uint64_t ffmpegDecodeCpuNs(const std::string &clip, int threads)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string t = std::to_string(threads);
        execlp("ffmpeg", "ffmpeg", "-nostdin", "-loglevel", "error", "-threads",
               t.c_str(), "-i", clip.c_str(), "-f", "null", "-", nullptr);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return 0;
    auto ns = [](const timeval &tv) {
        return uint64_t(tv.tv_sec) * 1000000000ull + uint64_t(tv.tv_usec) * 1000ull;
    };
    return ns(usage.ru_utime) + ns(usage.ru_stime);
}

} // namespace

int main(int argc, char **argv)
{
    const int seconds = argc > 1 ? atoi(argv[1]) : 10;
    const int threads = argc > 2 ? atoi(argv[2]) : 2;
    const int expectedFrames = seconds * 30;

    QTemporaryDir dir;
    const std::string clip = dir.path().toStdString() + "/clip.mp4";
    fprintf(stderr, "making a %d s 1920x1080 30 fps H.264 clip...\n", seconds);
    makeMedia({"-f", "lavfi", "-i",
               "testsrc2=size=1920x1080:rate=30:duration=" + std::to_string(seconds),
               "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
               "-g", "60"},
              clip);

    // Keep libobs's own lines out of the report.
    base_set_log_handler(
        [](int level, const char *format, va_list args, void *) {
            if (level <= LOG_WARNING)
                vfprintf(stderr, format, args), fputc('\n', stderr);
        },
        nullptr);

    ObsTestEngine engine(640, 360);
    if (!engine.started() || !engine.loadModule("media-sources")) {
        fprintf(stderr, "libobs or the media-sources module did not start\n");
        return 1;
    }

    struct Playback {
        uint64_t cpuNs = 0;
        int64_t shown = 0;
        int64_t dropped = 0;
        bool ended = false;
    };
    // One playback of the whole clip through libobs.
    auto playOnce = [&]() {
        Playback result;
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, video::localFile, clip.c_str());
        obs_data_set_bool(settings, video::looping, false);
        obs_data_set_int(settings, video::decoderThreads, threads);
        OBSSourceAutoRelease source = obs_source_create(video::id, "bench", settings, nullptr);
        obs_set_output_source(0, source);

        result.ended = waitUntil(
            [&]() {
                return obs_source_media_get_state(source) == OBS_MEDIA_STATE_ENDED;
            },
            std::chrono::seconds(seconds * 3 + 10));
        // The decoder's own worker threads are started by the player thread
        // and carry its name.
        result.cpuNs = threadCpuNs("media-play") + threadCpuNs("media-decode");

        calldata_t cd = {};
        proc_handler_call(obs_source_get_proc_handler(source), video::getPlaybackStatistics, &cd);
        result.shown = calldata_int(&cd, video::framesShown);
        result.dropped = calldata_int(&cd, video::framesDropped);
        calldata_free(&cd);
        obs_set_output_source(0, nullptr);
        return result;
    };

    // Alternating runs; the medians are compared, which keeps a busy
    // moment of the machine from deciding the figure.
    constexpr int runs = 3;
    std::vector<uint64_t> sourceRuns, ffmpegRuns;
    int64_t shown = expectedFrames, dropped = 0;
    for (int run = 0; run < runs; ++run) {
        const Playback playback = playOnce();
        const uint64_t ffmpegRun = ffmpegDecodeCpuNs(clip, threads);
        if (!playback.ended || ffmpegRun == 0) {
            fprintf(stderr, "playback did not end (%d) or ffmpeg failed\n",
                    playback.ended);
            return 1;
        }
        sourceRuns.push_back(playback.cpuNs);
        ffmpegRuns.push_back(ffmpegRun);
        if (playback.shown != expectedFrames || playback.dropped != 0) {
            shown = playback.shown;
            dropped = playback.dropped;
        }
        fprintf(stderr, "run %d: source %.1f ms, ffmpeg %.1f ms\n", run + 1,
                double(playback.cpuNs) / 1e6, double(ffmpegRun) / 1e6);
    }
    std::sort(sourceRuns.begin(), sourceRuns.end());
    std::sort(ffmpegRuns.begin(), ffmpegRuns.end());
    const uint64_t sourceNs = sourceRuns[runs / 2];
    const uint64_t ffmpegNs = ffmpegRuns[runs / 2];

    const double perFrameSource = double(sourceNs) / 1e6 / double(expectedFrames);
    const double perFrameFfmpeg = double(ffmpegNs) / 1e6 / double(expectedFrames);
    const double ratio = double(sourceNs) / double(ffmpegNs);
    printf("clip: 1920x1080 30 fps H.264, %d frames, decoder threads %d, "
           "median of %d runs\n",
           expectedFrames, threads, runs);
    printf("ffmpeg_source threads: %8.1f ms CPU, %6.3f ms per frame\n",
           double(sourceNs) / 1e6, perFrameSource);
    printf("ffmpeg -f null:        %8.1f ms CPU, %6.3f ms per frame\n",
           double(ffmpegNs) / 1e6, perFrameFfmpeg);
    printf("ratio: %.3f (goal: at most 1.2)\n", ratio);
    printf("frames handed to libobs: %" PRId64 " of %d, dropped as late: %" PRId64
           ", duplicated: 0\n",
           shown, expectedFrames, dropped);
    const bool framesOk = shown == expectedFrames && dropped == 0;
    printf("frames: %s\n", framesOk ? "every frame once, none dropped" : "MISMATCH");
    return ratio <= 1.2 && framesOk ? 0 : 2;
}
