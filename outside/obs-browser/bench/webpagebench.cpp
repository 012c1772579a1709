// Cost of web pages rendered into libobs, next to libobs without a page.
//
// A 1920x1080, 30 fps canvas shows either no page but a still 1920x1080
// frame handed to libobs the way a page hands over its pictures (the
// baseline: libobs draws exactly as much as for a page), a static page, or an
// animating page (its colour changes every animation frame). The cost of a
// static page is small next to what libobs itself spends drawing the canvas
// in software, and that drifts over a run; so baseline and static page take
// turns in rounds (a fresh page each round), and their difference is
// averaged.
//
// For each phase: frames the page delivered to libobs per second, CPU of the
// whole process tree (page renderer processes included) in percent of one
// core, split into libobs's drawing (its graphics thread and the software
// rasteriser's threads) and the rest, and memory (PSS of the tree). For the
// static page also the time from a change in the page until the page handed
// the new picture to libobs, and until it was read back from the program
// output (which adds libobs's own render and read-back pipeline of a few
// frames).
//
//   web_page_bench [seconds=30]
//
// seconds is the measured time of each phase (rounds of about 5 s for the
// baseline and the static page). Needs an X server (tools/with-xvfb.sh).
// Exit code 0 when the goals hold: animating >= 29 frames/s and at most 80 %
// of a core over the baseline; static < 2 % over the baseline and every
// change handed to libobs within 100 ms.

#include "testsupport/obsengine.h"
#include "testsupport/processtree.h"
#include "testsupport/qtwait.h"
#include "testsupport/testhttpserver.h"

#include <QApplication>

#include <obs-browser/obsbrowsercontract.h>

#include <obs.hpp>
#include <util/platform.h>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

const char *staticPage =
    "<!doctype html><html><head><style>html,body{margin:0;height:100%}"
    "body{background:#ff0000;font:96px sans-serif;color:#fff}</style></head>"
    "<body>Welcome to the hall<script>"
    "addEventListener('hashchange',()=>{document.body.style.background='#0000ff'})"
    "</script></body></html>";

const char *animatedPage =
    "<!doctype html><html><head><style>html,body{margin:0;height:100%}</style>"
    "</head><body><script>"
    "let n=0;function f(){n=(n+7)%360;"
    "document.body.style.background='hsl('+n+',80%,50%)';requestAnimationFrame(f)}"
    "requestAnimationFrame(f)</script></body></html>";

struct Measure {
    double seconds = 0;
    double cpuPercent = 0;
    double drawCpuPercent = 0; // libobs drawing the canvas
    double selfCpuPercent = 0; // this process only
    double frames = 0;
    double pssMiB = 0;

    double framesPerSecond() const { return seconds > 0 ? frames / seconds : 0; }
    double restCpuPercent() const { return cpuPercent - drawCpuPercent; }

    // Time-weighted sum of two measures.
    Measure &operator+=(const Measure &other)
    {
        const double total = seconds + other.seconds;
        auto mix = [&](double a, double b) { return (a * seconds + b * other.seconds) / total; };
        cpuPercent = mix(cpuPercent, other.cpuPercent);
        drawCpuPercent = mix(drawCpuPercent, other.drawCpuPercent);
        selfCpuPercent = mix(selfCpuPercent, other.selfCpuPercent);
        pssMiB = std::max(pssMiB, other.pssMiB);
        frames += other.frames;
        seconds = total;
        return *this;
    }
};

int64_t framesDelivered(obs_source_t *source)
{
    if (!source)
        return 0;
    calldata_t cd = {};
    proc_handler_call(obs_source_get_proc_handler(source), obsbrowser::getFrameStatistics, &cd);
    const int64_t frames = calldata_int(&cd, obsbrowser::framesDelivered);
    calldata_free(&cd);
    return frames;
}

uint64_t drawCpuNs()
{
    return processtree::threadCpuNs(getpid(), {"llvmpipe", "libobs: graphic"});
}

Measure measure(obs_source_t *source, int seconds)
{
    const uint64_t cpuBefore = processtree::cpuNs(getpid());
    const uint64_t drawBefore = drawCpuNs();
    rusage selfBefore{};
    getrusage(RUSAGE_SELF, &selfBefore);
    const int64_t framesBefore = framesDelivered(source);
    const uint64_t start = os_gettime_ns();
    processFor(std::chrono::seconds(seconds));
    Measure m;
    m.seconds = double(os_gettime_ns() - start) / 1e9;
    rusage selfAfter{};
    getrusage(RUSAGE_SELF, &selfAfter);
    auto ns = [](const rusage &r) {
        return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e9 +
               double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) * 1e3;
    };
    auto percent = [&](double ns) { return ns / 1e9 / m.seconds * 100; };
    m.selfCpuPercent = percent(ns(selfAfter) - ns(selfBefore));
    m.cpuPercent = percent(double(processtree::cpuNs(getpid()) - cpuBefore));
    m.drawCpuPercent = percent(double(drawCpuNs() - drawBefore));
    m.frames = double(framesDelivered(source) - framesBefore);
    m.pssMiB = double(processtree::pssBytes(getpid())) / 1048576.0;
    return m;
}

OBSSourceAutoRelease showPage(const std::string &url)
{
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_string(settings, obsbrowser::url, url.c_str());
    obs_data_set_int(settings, obsbrowser::width, 1920);
    obs_data_set_int(settings, obsbrowser::height, 1080);
    obs_data_set_bool(settings, obsbrowser::fpsCustom, true);
    obs_data_set_int(settings, obsbrowser::fps, 30);
    OBSSourceAutoRelease source =
        obs_source_create(obsbrowser::sourceId, "page", settings, nullptr);
    obs_set_output_source(0, source);
    return source;
}

// A source that hands libobs one still 1920x1080 BGRA frame, as a page does
// with each of its pictures.
void registerStillFrameSource()
{
    obs_source_info info{};
    info.id = "bench_still_frame";
    info.type = OBS_SOURCE_TYPE_INPUT;
    info.output_flags = OBS_SOURCE_ASYNC_VIDEO;
    info.get_name = [](void *) { return "still frame"; };
    info.create = [](obs_data_t *, obs_source_t *source) -> void * {
        std::vector<uint8_t> pixels(1920 * 1080 * 4, 0x80);
        obs_source_frame frame{};
        frame.data[0] = pixels.data();
        frame.linesize[0] = 1920 * 4;
        frame.width = 1920;
        frame.height = 1080;
        frame.format = VIDEO_FORMAT_BGRA;
        frame.full_range = true;
        frame.timestamp = os_gettime_ns();
        obs_source_output_video(source, &frame); // libobs copies the frame
        return source;
    };
    info.destroy = [](void *) {};
    obs_register_source(&info);
}

void printRow(const char *name, const Measure &m, const Measure *baseline)
{
    char fps[16] = "-";
    char over[16] = "-";
    if (baseline) {
        snprintf(fps, sizeof fps, "%.1f", m.framesPerSecond());
        snprintf(over, sizeof over, "%.1f", m.cpuPercent - baseline->cpuPercent);
    }
    printf("%-10s %9s %9.1f %9s %12.1f %9.1f %8.1f %8.0f\n", name, fps, m.cpuPercent, over,
           m.drawCpuPercent, m.restCpuPercent(), m.selfCpuPercent, m.pssMiB);
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    const int seconds = std::max(1, argc > 1 ? atoi(argv[1]) : 30);
    const int rounds = std::max(1, seconds / 5);
    const int window = std::max(1, seconds / rounds);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);

    logObsWarningsOnly();

    TestHttpServer server;
    server.route("/static", {200, "text/html", staticPage});
    server.route("/animated", {200, "text/html", animatedPage});

    ObsTestEngine engine(1920, 1080);
    if (!engine.started() || !engine.loadModule("obs-browser")) {
        fprintf(stderr, "libobs or the obs-browser module did not start\n");
        return 1;
    }

    registerStillFrameSource();
    OBSSourceAutoRelease stillFrame =
        obs_source_create("bench_still_frame", "still frame", nullptr, nullptr);
    obs_set_output_source(0, stillFrame);
    // The page engine's first start (its processes, font caches) is a
    // one-off cost: a page is shown and closed before anything is measured.
    {
        OBSSourceAutoRelease warmUp = showPage(server.url("/static"));
        waitProcessing([&]() { return framesDelivered(warmUp) > 0; }, 30s);
        processFor(3s);
        obs_set_output_source(0, stillFrame);
    }
    processFor(3s);

    // Baseline and static page in turns.
    Measure baseline;
    Measure still;
    std::vector<double> differences;
    std::vector<double> deliveredMs;
    std::vector<double> readBackMs;
    for (int round = 0; round < rounds; ++round) {
        const Measure idle = measure(nullptr, window);
        baseline += idle;

        OBSSourceAutoRelease source = showPage(server.url("/static"));
        waitProcessing([&]() { return framesDelivered(source) > 0; }, 20s);
        processFor(2s);
        const Measure page = measure(source, window);
        still += page;
        differences.push_back(page.cpuPercent - idle.cpuPercent);

        FrameReader reader;
        waitProcessing([&]() { return isRed(reader.centre()); }, 10s);
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, obsbrowser::url, server.url("/static#changed").c_str());
        const int64_t framesBefore = framesDelivered(source);
        const uint64_t changedAt = os_gettime_ns();
        obs_source_update(source, settings);
        deliveredMs.push_back(
            waitProcessing([&]() { return framesDelivered(source) > framesBefore; }, 10s)
                ? double(os_gettime_ns() - changedAt) / 1e6
                : -1);
        readBackMs.push_back(waitProcessing([&]() { return isBlue(reader.centre()); }, 10s)
                                 ? double(os_gettime_ns() - changedAt) / 1e6
                                 : -1);
        obs_set_output_source(0, stillFrame);
        source = nullptr;
        processFor(2s);
    }

    Measure animated;
    {
        OBSSourceAutoRelease source = showPage(server.url("/animated"));
        waitProcessing([&]() { return framesDelivered(source) > 0; }, 20s);
        processFor(2s);
        animated = measure(source, seconds);
        obs_set_output_source(0, stillFrame);
    }

    printf("canvas 1920x1080 at 30 fps, pages 1920x1080 at 30 fps; baseline and static "
           "page in %d rounds of %d s, animating page %d s\n",
           rounds, window, seconds);
    printf("CPU in percent of one core: whole process tree, over the baseline, libobs "
           "drawing the canvas, the rest, this process alone\n");
    printf("%-10s %9s %9s %9s %12s %9s %8s %8s\n", "", "frames/s", "CPU", "over",
           "libobs draw", "rest", "process", "PSS MiB");
    printRow("no page", baseline, nullptr);
    printRow("static", still, &baseline);
    printRow("animating", animated, &baseline);
    printf("static page over the baseline, round by round:");
    for (double d : differences)
        printf(" %.1f", d);
    printf("\n");
    // A change that never arrived (-1) is the worst of all.
    double worstDelivered = 0;
    for (double ms : deliveredMs)
        worstDelivered = ms < 0 || worstDelivered < 0 ? -1 : std::max(worstDelivered, ms);
    printf("static page: a change was handed to libobs after %.0f ms (median; worst %.0f ms) "
           "and read back from the program output after %.0f ms (median)\n",
           median(deliveredMs), worstDelivered, median(readBackMs));

    const double staticOver = still.cpuPercent - baseline.cpuPercent;
    const bool ok = animated.framesPerSecond() >= 29 &&
                    animated.cpuPercent - baseline.cpuPercent <= 80 && staticOver < 2 &&
                    worstDelivered >= 0 && worstDelivered <= 100;
    printf("goals: %s\n", ok ? "met" : "NOT met");
    return ok ? 0 : 2;
}
