// Cost of web pages rendered into libobs, next to libobs without a page.
//
// Three phases of equal length at a 1920x1080, 30 fps canvas: no page but a
// still full-size picture (the baseline, drawn by the slideshow source of
// the media-sources module), a static page, an animating page (its colour
// changes every animation frame). For each: frames the page delivered to
// libobs per second, CPU of the whole process tree (page renderer processes
// included) in percent of one core, and memory (PSS of the tree). For the
// static page also the time from a change in the page until the page handed
// the new picture to libobs, and until it was read back from the program
// output (which adds libobs's own render and read-back pipeline of a few
// frames).
//
//   web_page_bench [seconds=10]
//
// Needs an X server (tools/with-xvfb.sh) and ffmpeg. Exit code 0 when the
// goals hold: animating >= 29 frames/s and at most 80 % of a core over the
// baseline; static < 2 % over the baseline and a change handed to libobs
// within 100 ms.

#include "mediafixtures.h"
#include "obsengine.h"
#include "processtree.h"
#include "qtwait.h"
#include "testhttpserver.h"

#include <QApplication>
#include <QTemporaryDir>

#include <obs.hpp>
#include <util/base.h>
#include <util/platform.h>

#include <cstdarg>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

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
    double selfCpuPercent = 0;
    double cpuPercent = 0;
    double framesPerSecond = 0;
    double pssMiB = 0;
};

int64_t framesDelivered(obs_source_t *source)
{
    if (!source)
        return 0;
    calldata_t cd = {};
    proc_handler_call(obs_source_get_proc_handler(source), "get_frame_statistics", &cd);
    const int64_t frames = calldata_int(&cd, "frames_delivered");
    calldata_free(&cd);
    return frames;
}

Measure measure(obs_source_t *source, int seconds)
{
    const uint64_t cpuBefore = processtree::cpuNs(getpid());
    rusage selfBefore{};
    getrusage(RUSAGE_SELF, &selfBefore);
    const int64_t framesBefore = framesDelivered(source);
    const uint64_t start = os_gettime_ns();
    processFor(std::chrono::seconds(seconds));
    const double elapsed = double(os_gettime_ns() - start) / 1e9;
    Measure m;
    rusage selfAfter{};
    getrusage(RUSAGE_SELF, &selfAfter);
    auto ns = [](const rusage &r) {
        return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e9 +
               double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) * 1e3;
    };
    m.selfCpuPercent = (ns(selfAfter) - ns(selfBefore)) / 1e9 / elapsed * 100;
    m.cpuPercent = double(processtree::cpuNs(getpid()) - cpuBefore) / 1e9 / elapsed * 100;
    m.framesPerSecond = double(framesDelivered(source) - framesBefore) / elapsed;
    m.pssMiB = double(processtree::pssBytes(getpid())) / 1048576.0;
    return m;
}

OBSSourceAutoRelease showPage(const std::string &url)
{
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_string(settings, "url", url.c_str());
    obs_data_set_int(settings, "width", 1920);
    obs_data_set_int(settings, "height", 1080);
    obs_data_set_bool(settings, "fps_custom", true);
    obs_data_set_int(settings, "fps", 30);
    OBSSourceAutoRelease source = obs_source_create("browser_source", "page", settings, nullptr);
    obs_set_output_source(0, source);
    return source;
}

} // namespace

int main(int argc, char **argv)
{
    const int seconds = argc > 1 ? atoi(argv[1]) : 10;
    qputenv("QT_QPA_PLATFORM", "xcb");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);

    base_set_log_handler(
        [](int level, const char *format, va_list args, void *) {
            if (level <= LOG_WARNING) {
                vfprintf(stderr, format, args);
                fputc('\n', stderr);
            }
        },
        nullptr);

    TestHttpServer server;
    server.route("/static", {200, "text/html", staticPage});
    server.route("/animated", {200, "text/html", animatedPage});

    ObsTestEngine engine(1920, 1080);
    if (!engine.started() || !engine.loadModule("obs-browser")) {
        fprintf(stderr, "libobs or the obs-browser module did not start\n");
        return 1;
    }

    // The baseline shows a still 1920x1080 picture, so that libobs draws as
    // much as with a page (a full-size texture) and only the page's own cost
    // is compared.
    QTemporaryDir dir;
    const std::string still1080 = dir.path().toStdString() + "/still.png";
    makeColourPicture(still1080, "gray", "1920x1080");
    if (!engine.loadModule("media-sources")) {
        fprintf(stderr, "the media-sources module did not load\n");
        return 1;
    }
    OBSDataAutoRelease pictureSettings = obs_data_create();
    OBSDataArrayAutoRelease files = obs_data_array_create();
    OBSDataAutoRelease file = obs_data_create();
    obs_data_set_string(file, "value", still1080.c_str());
    obs_data_array_push_back(files, file);
    obs_data_set_array(pictureSettings, "files", files);
    OBSSourceAutoRelease picture =
        obs_source_create("slideshow", "picture", pictureSettings, nullptr);
    obs_set_output_source(0, picture);
    // The page engine's first start (its processes, font caches) is a
    // one-off cost: a page is shown and closed before anything is measured.
    {
        OBSSourceAutoRelease warmUp = showPage(server.url("/static"));
        waitProcessing([&]() { return framesDelivered(warmUp) > 0; }, 30s);
        processFor(3s);
        obs_set_output_source(0, picture);
    }
    processFor(3s);
    const Measure baseline = measure(nullptr, seconds);

    // Static page: measured once it has loaded and settled.
    Measure still;
    double changeMs = -1;
    double deliveredMs = -1;
    {
        OBSSourceAutoRelease source = showPage(server.url("/static"));
        waitProcessing([&]() { return framesDelivered(source) > 0; }, 20s);
        processFor(2s);
        still = measure(source, seconds);

        FrameReader reader;
        waitProcessing([&]() { return isRed(reader.centre()); }, 10s);
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, "url", server.url("/static#changed").c_str());
        const int64_t framesBefore = framesDelivered(source);
        const uint64_t changedAt = os_gettime_ns();
        obs_source_update(source, settings);
        if (waitProcessing([&]() { return framesDelivered(source) > framesBefore; }, 10s))
            deliveredMs = double(os_gettime_ns() - changedAt) / 1e6;
        if (waitProcessing([&]() { return isBlue(reader.centre()); }, 10s))
            changeMs = double(os_gettime_ns() - changedAt) / 1e6;
        obs_set_output_source(0, nullptr);
    }
    processFor(2s);

    Measure animated;
    {
        OBSSourceAutoRelease source = showPage(server.url("/animated"));
        waitProcessing([&]() { return framesDelivered(source) > 0; }, 20s);
        processFor(2s);
        animated = measure(source, seconds);
        obs_set_output_source(0, nullptr);
    }

    printf("canvas 1920x1080 at 30 fps, pages 1920x1080 at 30 fps, %d s each\n", seconds);
    printf("%-10s %12s %12s %14s %10s\n", "", "frames/s", "CPU % core", "over baseline",
           "PSS MiB");
    printf("%-10s %12s %12.1f %14s %10.0f\n", "no page", "-", baseline.cpuPercent, "-",
           baseline.pssMiB);
    printf("%-10s %12.1f %12.1f %14.1f %10.0f\n", "static", still.framesPerSecond,
           still.cpuPercent, still.cpuPercent - baseline.cpuPercent, still.pssMiB);
    printf("%-10s %12.1f %12.1f %14.1f %10.0f\n", "animating", animated.framesPerSecond,
           animated.cpuPercent, animated.cpuPercent - baseline.cpuPercent, animated.pssMiB);
    printf("of which the program's own process: no page %.1f, static %.1f, animating %.1f\n",
           baseline.selfCpuPercent, still.selfCpuPercent, animated.selfCpuPercent);
    printf("static page: a change was handed to libobs after %.0f ms and read back from "
           "the program output after %.0f ms\n",
           deliveredMs, changeMs);

    const bool ok = animated.framesPerSecond >= 29 &&
                    animated.cpuPercent - baseline.cpuPercent <= 80 &&
                    still.cpuPercent - baseline.cpuPercent < 2 && deliveredMs >= 0 &&
                    deliveredMs <= 100;
    printf("goals: %s\n", ok ? "met" : "NOT met");
    return ok ? 0 : 2;
}
