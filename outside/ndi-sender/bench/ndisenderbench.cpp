// The network sender at a 1280x720, 30 fps canvas with a receiver reading.
//
// libobs shows a detailed test picture, moved a little every frame, in a scene that
// carries "ndi_filter"; FFmpeg receives the SRT stream on 127.0.0.1 and
// decodes it into small raw pictures that this program reads.
//   1. rendering: the share of frames libobs rendered in time (goal: at
//      least 0.97), and pictures the encoder thread dropped;
//   2. cost: CPU time per picture of the sender: its encoder threads (the
//      encoding thread and the encoder's own workers) and its capture and
//      publishing on libobs's graphics thread, against the FFmpeg
//      command line encoding the same pictures (read from this machine's
//      local sender) at the same settings, paced at 30 fps (goal: at most
//      1.2 times);
//   3. latency: a full-picture colour change in the scene to the first
//      decoded picture of that colour at the receiver (goal: every change
//      under 300 ms).
//
//   ndi_sender_bench [seconds of rendering=10] [colour changes=10]
//
// Exit code 0 when every goal is met, 2 otherwise. Needs an X server
// (tools/with-xvfb.sh).

#include "testsupport/childprocess.h"
#include "testsupport/freeport.h"
#include "testsupport/mediafixtures.h"
#include "testsupport/obsengine.h"
#include "testsupport/processtree.h"

#include <media-sources/mediasourcescontract.h>
#include <ndi-sender/ndisendercontract.h>

#include <spoutlibrary.h>

#include <QTemporaryDir>

#include <obs.hpp>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The current environment, handed to the spawned FFmpeg.
extern char **environ;

namespace {

constexpr uint32_t kWidth = 1280, kHeight = 720;
// The receiver scales each picture down to 64 by 36, so one rgb24 picture over the pipe is 6912
// bytes, of which only the centre pixel is used.
constexpr int kSmallWidth = 64, kSmallHeight = 36;
constexpr const char *kFfmpeg = "/usr/bin/ffmpeg";
constexpr const char *kName = "Bench";

// Only terminated children that have been waited for are counted, so reading this before and after
// a child ends gives that child's CPU time; the receiving FFmpeg is reaped only when the receiver
// is destroyed, after that measurement.
uint64_t childrenCpuNs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto ns = [](const timeval &t) {
        return uint64_t(t.tv_sec) * 1000000000 + uint64_t(t.tv_usec) * 1000;
    };
    return ns(usage.ru_utime) + ns(usage.ru_stime);
}

struct Stats {
    long long sent = 0, dropped = 0;
    bool receiver = false;
    long long captureCpuNs = 0;
};

// Calls the filter's stats procedure and copies its counters out before freeing the call data;
// they are running totals, compared below as differences.
Stats stats(obs_source_t *filter)
{
    calldata_t cd = {};
    proc_handler_call(obs_source_get_proc_handler(filter), ndisender::getStats, &cd);
    Stats s{calldata_int(&cd, ndisender::picturesSent),
            calldata_int(&cd, ndisender::picturesDropped), calldata_bool(&cd, ndisender::receiver),
            calldata_int(&cd, ndisender::captureCpuNs)};
    calldata_free(&cd);
    return s;
}

// Centre pixels of pictures as they came, and when.
class PictureLog {
public:
    void record(const uint8_t rgb[3])
    {
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back({Clock::now(), {rgb[0], rgb[1], rgb[2]}});
        // Keeps the log bounded: at 601 entries the oldest 300 go, leaving 301.
        if (seen.size() > 600)
            seen.erase(seen.begin(), seen.begin() + 300);
        // count is atomic, so frames() reads it without taking the mutex.
        count++;
    }
    int frames() const { return count; }
    // Waits for a picture whose centre is near rgb that came after since.
    bool waitFor(const uint8_t rgb[3], Clock::time_point since, Clock::time_point *when,
                 std::chrono::milliseconds timeout)
    {
        const auto deadline = Clock::now() + timeout;
        // Polls every 1 ms until the timeout; a picture matches when every channel is within 49 of
        // rgb, so (3, 10, 240) matches blue (0, 0, 255).
        while (Clock::now() < deadline) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                for (const auto &[time, pixel] : seen) {
                    if (time < since)
                        continue;
                    bool near = true;
                    for (int i = 0; i < 3; ++i)
                        near = near && std::abs(int(pixel[i]) - int(rgb[i])) < 50;
                    if (near) {
                        *when = time;
                        return true;
                    }
                }
            }
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

private:
    std::atomic<int> count{0};
    std::mutex mutex;
    std::vector<std::pair<Clock::time_point, std::array<uint8_t, 3>>> seen;
};

// The local sender's frames, read as they come.
class LocalWatcher : public PictureLog {
public:
    LocalWatcher()
    {
        // The thread polls for the named sender's frame, skips frame numbers already logged, and
        // records the centre pixel, stored BGRA and so swapped to RGB.
        reader = std::thread([this]() {
            SpoutLibrary *library = GetSpout(ndisender::localNamespace);
            std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
            uint64_t last = 0;
            while (!stopping) {
                uint64_t number = 0;
                if (library->ReceiveImage(kName, pixels.data(), kWidth, kHeight, 0, &number) &&
                    number != last) {
                    last = number;
                    // Pixel (640, 360), at 4 bytes a pixel.
                    const uint8_t *c =
                        pixels.data() + (size_t(kHeight / 2) * kWidth + kWidth / 2) * 4;
                    const uint8_t rgb[3] = {c[2], c[1], c[0]};
                    record(rgb);
                } else {
                    std::this_thread::sleep_for(1ms);
                }
            }
            library->Release();
        });
    }
    ~LocalWatcher()
    {
        // stopping ends the thread's loop and join waits for it, so the library is released on
        // that thread before the object goes.
        stopping = true;
        reader.join();
    }

private:
    std::atomic<bool> stopping{false};
    std::thread reader;
};

// FFmpeg receiving the stream, its decoded pictures read on a thread: the
// centre pixel of each and when it came.
class Receiver : public PictureLog {
public:
    explicit Receiver(int port)
    {
        const std::string url = "srt://127.0.0.1:" + std::to_string(port) + "?mode=caller";
        const std::string scale =
            "scale=" + std::to_string(kSmallWidth) + ":" + std::to_string(kSmallHeight);
        // FFmpeg calls the sender's SRT port, drops audio, scales down, passes every decoded
        // picture through without duplicating or dropping any, and writes raw rgb24 to stdout,
        // flushed per packet to keep latency low.
        std::vector<std::string> arguments{
            kFfmpeg, "-nostdin", "-loglevel", "error", "-fflags", "nobuffer", "-flags",
            "low_delay", "-i", url, "-an", "-vf", scale, "-fps_mode", "passthrough", "-pix_fmt", "rgb24", "-f",
            "rawvideo", "-flush_packets", "1", "pipe:1"};
        std::vector<char *> argv;
        for (std::string &argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        int ends[2];
        if (::pipe(ends) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // In the child, stdout becomes the write end and the read end is closed; the parent closes
        // its write end, so the pipe reaches end of file once FFmpeg exits or when the spawn
        // failed.
        posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
        posix_spawn_file_actions_addclose(&actions, ends[0]);
        if (posix_spawn(&child, kFfmpeg, &actions, nullptr, argv.data(), environ) != 0)
            child = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        pipe = fdopen(ends[0], "r");
        reader = std::thread([this]() { read(); });
    }
    ~Receiver()
    {
        // SIGINT stops FFmpeg and waitpid reaps it; the reader's fread then sees the end of the
        // pipe, so the join below returns.
        if (child > 0) {
            ::kill(child, SIGINT); // the reader then sees the end of the pipe
            int status = 0;
            waitpid(child, &status, 0);
        }
        if (reader.joinable())
            reader.join();
        if (pipe)
            fclose(pipe);
    }

private:
    void read()
    {
        std::vector<uint8_t> frame(size_t(kSmallWidth) * kSmallHeight * 3);
        // Only whole pictures are logged; a short read or end of file ends the thread. The centre
        // is pixel (32, 18), at 3 bytes a pixel.
        while (pipe && fread(frame.data(), 1, frame.size(), pipe) == frame.size()) {
            const uint8_t *c =
                frame.data() + (size_t(kSmallHeight / 2) * kSmallWidth + kSmallWidth / 2) * 3;
            record(c);
        }
    }

    FILE *pipe = nullptr;
    pid_t child = -1;
    std::thread reader;
};

// Records frames of the local sender into file, BGRA one after another.
int recordLocalFrames(const std::string &file, int frames)
{
    SpoutLibrary *library = GetSpout(ndisender::localNamespace);
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    std::ofstream out(file, std::ios::binary);
    int written = 0;
    uint64_t last = 0;
    // Gives up after frames/10 + 10 seconds, 25 s for 150 frames, and returns how many frames were
    // written, which may be fewer than asked.
    const auto deadline = Clock::now() + std::chrono::seconds(frames / 10 + 10);
    while (written < frames && Clock::now() < deadline) {
        uint64_t number = 0;
        if (library->ReceiveImage(kName, pixels.data(), kWidth, kHeight, 0, &number) &&
            number != last) {
            last = number;
            out.write(reinterpret_cast<const char *>(pixels.data()),
                      std::streamsize(pixels.size()));
            written++;
        } else {
            std::this_thread::sleep_for(2ms);
        }
    }
    library->Release();
    return written;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // For an even count this takes the upper middle value: {1, 2, 3, 4} gives 3; an empty list
    // gives 0.
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // Arguments that are not numbers read as 0 and are raised to the minimums of 2 seconds and 1
    // change.
    const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 10;
    const int changes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;

    QTemporaryDir dir;
    // Set before the engine and modules start, and pointed at a folder that is removed when dir
    // goes.
    setenv("FRAMESHARE_DIR", dir.path().toUtf8().constData(), 1);
    logObsWarningsOnly();
    ObsTestEngine engine(kWidth, kHeight);
    if (!engine.started() || !engine.loadModule("ndi-sender") ||
        !engine.loadModule("media-sources")) {
        std::fprintf(stderr, "libobs or the modules did not start\n");
        return 1;
    }
    registerColourSource();

    // A detailed picture that moves a little every frame, so that every
    // picture differs (cheap to draw, unlike a played video).
    const std::string picture = dir.path().toStdString() + "/pattern.png";
    makeMedia({"-f", "lavfi", "-i", "testsrc2=s=1280x720", "-frames:v", "1"}, picture);
    OBSSceneAutoRelease scene = obs_scene_create("bench");
    OBSDataAutoRelease slideSettings = obs_data_create();
    OBSDataArrayAutoRelease files = obs_data_array_create();
    OBSDataAutoRelease file = obs_data_create();
    obs_data_set_string(file, mediasources::slideshow::fileValue, picture.c_str());
    obs_data_array_push_back(files, file);
    obs_data_set_array(slideSettings, mediasources::slideshow::files, files);
    OBSSourceAutoRelease pattern =
        obs_source_create(mediasources::slideshow::id, "pattern", slideSettings, nullptr);
    obs_sceneitem_t *patternItem = obs_scene_add(scene, pattern);
    std::atomic<bool> moving{true};
    // Moves the pattern every 33 ms, x over -20 to 19 and y over -15 to 14, so that consecutive
    // pictures differ.
    std::thread mover([&]() {
        for (int step = 0; moving; ++step) {
            vec2 position{float(step % 40) - 20.0f, float((step / 3) % 30) - 15.0f};
            obs_sceneitem_set_pos(patternItem, &position);
            std::this_thread::sleep_for(33ms);
        }
    });
    OBSSourceAutoRelease red = createColourSource(0xFFFF0000, kWidth, kHeight);
    OBSSourceAutoRelease blue = createColourSource(0xFF0000FF, kWidth, kHeight);
    // blue is added after red and so lies above it: showing blue covers red, and hiding it leaves
    // red. Both start hidden, so the moving pattern is what gets rendered and sent during the
    // first measurements.
    obs_sceneitem_t *redItem = obs_scene_add(scene, red);
    obs_sceneitem_t *blueItem = obs_scene_add(scene, blue);
    obs_sceneitem_set_visible(redItem, false);
    obs_sceneitem_set_visible(blueItem, false);
    obs_set_output_source(0, obs_scene_get_source(scene));

    const int port = freeUdpPort();
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_string(settings, ndisender::senderName, kName);
    obs_data_set_int(settings, ndisender::port, port);
    obs_data_set_string(settings, ndisender::address, "127.0.0.1");
    OBSSourceAutoRelease filter = obs_source_create(ndisender::filterId, kName, settings, nullptr);
    obs_source_filter_add(obs_scene_get_source(scene), filter);

    auto receiver = std::make_unique<Receiver>(port);
    // More than 30 decoded pictures show that the stream flows end to end before anything is
    // measured; otherwise the program exits with 1.
    if (!waitUntil([&]() { return receiver->frames() > 30; }, 30s)) {
        std::fprintf(stderr, "the receiver got no pictures\n");
        return 1;
    }

    // 1 and 2: rendering and the encoder threads' cost.
    const uint32_t total0 = obs_get_total_frames(), lagged0 = obs_get_lagged_frames();
    const Stats stats0 = stats(filter);
    const uint64_t cpu0 = processtree::threadCpuNs(getpid(), {"ndi-encoder"});
    const int received0 = receiver->frames();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const uint64_t senderCpu = processtree::threadCpuNs(getpid(), {"ndi-encoder"}) - cpu0;
    const Stats stats1 = stats(filter);
    const uint32_t total = obs_get_total_frames() - total0;
    const uint32_t lagged = obs_get_lagged_frames() - lagged0;
    const int received = receiver->frames() - received0;
    const long long sent = stats1.sent - stats0.sent;
    const long long dropped = stats1.dropped - stats0.dropped;
    // For example 300 frames with 6 lagged gives 0.98.
    const double renderedShare = total ? double(total - lagged) / total : 0;
    const uint32_t captured = total - lagged;
    // Capture CPU is spread over the frames rendered in time and encoder CPU over the pictures
    // sent; the two add up to the sender's cost per picture.
    const double captureMs =
        captured ? double(stats1.captureCpuNs - stats0.captureCpuNs) / 1e6 / captured : 0;
    const double encoderMs = sent ? senderCpu / 1e6 / double(sent) : 0;
    const double senderMs = encoderMs + captureMs;

    const std::string frames = dir.path().toStdString() + "/frames.bgra";
    // Records 150 of the local sender's frames and replays them through the FFmpeg command line
    // with the same encoder settings. -re paces the input at 30 fps, and the output is thrown
    // away.
    const int recorded = recordLocalFrames(frames, 150);
    const uint64_t children0 = childrenCpuNs();
    ChildProcess cli(kFfmpeg,
                     {"-nostdin", "-loglevel", "error", "-re", "-f", "rawvideo", "-pix_fmt",
                      "bgra", "-s", "1280x720", "-r", "30", "-i", frames, "-c:v", "libx264",
                      "-preset", "superfast", "-tune", "zerolatency", "-g", "30", "-bf", "0",
                      "-b:v", "6000k", "-maxrate", "6000k", "-bufsize", "6000k", "-pix_fmt",
                      "yuv420p", "-f", "mpegts", "-y", "/dev/null"},
                     {});
    const bool cliDone = cli.waitForExit(120s) == 0;
    // For example a sender cost of 4 ms against 5 ms for the command line gives 0.8, within the
    // 1.2 goal; a zero command-line cost leaves the ratio at 0, which fails.
    const double cliMs = recorded ? (childrenCpuNs() - children0) / 1e6 / recorded : 0;
    const double cpuRatio = cliMs > 0 ? senderMs / cliMs : 0;

    // 3: latency of colour changes.
    std::vector<double> latencies, localLatencies;
    int missed = 0;
    // Started after the cost measurements, it logs the local sender's frames for the local latency
    // figures.
    LocalWatcher local;
    for (int i = 0; i < changes; ++i) {
        const bool toBlue = i % 2 == 0;
        static const uint8_t redRgb[3] = {255, 0, 0}, blueRgb[3] = {0, 0, 255};
        // Red is shown 300 ms before each change, so every change is a full picture from one
        // colour to the other: even i shows blue over red, and odd i hides blue back to red.
        obs_sceneitem_set_visible(redItem, true);
        std::this_thread::sleep_for(300ms);
        const auto changed = Clock::now();
        obs_sceneitem_set_visible(blueItem, toBlue);
        Clock::time_point seen, seenLocally;
        // A miss at the local sender only leaves that change out of localLatencies; a miss at the
        // receiver counts against the goal.
        if (local.waitFor(toBlue ? blueRgb : redRgb, changed, &seenLocally, 3s))
            localLatencies.push_back(
                std::chrono::duration<double, std::milli>(seenLocally - changed).count());
        if (receiver->waitFor(toBlue ? blueRgb : redRgb, changed, &seen, 3s)) {
            latencies.push_back(std::chrono::duration<double, std::milli>(seen - changed).count());
        } else {
            missed++;
        }
        std::this_thread::sleep_for(400ms);
    }
    moving = false;
    mover.join();
    const double worst =
        latencies.empty() ? 0 : *std::max_element(latencies.begin(), latencies.end());
    // Stops and reaps the receiving FFmpeg before the results are printed.
    receiver.reset();

    // All three goals must hold for exit code 0; a missed change, or no change seen at all, fails
    // latency.
    const bool renderOk = renderedShare >= 0.97 && dropped == 0;
    const bool cpuOk = cliDone && recorded > 0 && cpuRatio > 0 && cpuRatio <= 1.2;
    const bool latencyOk = missed == 0 && !latencies.empty() && worst < 300;
    std::printf("ndi_sender_bench: %ux%u at 30 fps, %d s of rendering\n", kWidth, kHeight,
                seconds);
    std::printf("rendered in time      %u of %u frames (%.3f; goal >= 0.97), "
                "%lld pictures sent, %lld dropped, %d decoded by the receiver  %s\n",
                total - lagged, total, renderedShare, sent, dropped, received,
                renderOk ? "ok" : "FAILED");
    std::printf("CPU a picture: sender %.2f ms (encoder threads %.2f, capture and "
                "publishing on the graphics thread %.2f), ffmpeg CLI %.2f ms over %d "
                "pictures; ratio %.2f (goal <= 1.2)  %s\n",
                senderMs, encoderMs, captureMs, cliMs, recorded, cpuRatio,
                cpuOk ? "ok" : "FAILED");
    std::printf("colour change latency median %.0f ms, worst %.0f ms over %zu changes, "
                "%d missed (goal < 300 ms)  %s\n",
                median(latencies), worst, latencies.size(), missed,
                latencyOk ? "ok" : "FAILED");
    std::printf("  of which to the local receiver: median %.0f ms over %zu changes\n",
                median(localLatencies), localLatencies.size());
    // The filter comes off the scene while the scene and the engine still exist, since they are
    // released only as main returns.
    obs_source_filter_remove(obs_scene_get_source(scene), filter);
    return renderOk && cpuOk && latencyOk ? 0 : 2;
}
