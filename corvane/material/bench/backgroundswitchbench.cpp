// Background switches on the program output: the frame rate while the
// background changes, against a quiet stretch, and whether any switch lets a
// black frame through.
//
// A 1280x720, 30 fps canvas shows the program scene: the account's page
// (transparent) over the background. First a quiet stretch: a red video
// plays as the background, nothing changes. Then as long a stretch of
// switches through the background setter, in turn to a green picture, a
// blue web page and the red video, one every interval. Frames per second are
// the frames libobs rendered (counted by a main render callback) over each
// stretch's wall time. Every program output frame read back between one
// switch call and the next must show, at its centre, the colour of the
// material that was the background or the one being switched in; any other
// frame counts as black.
//
//   background_switch_bench [interval-ms=2500] [switches=20]
//
// Needs an X server (tools/with-xvfb.sh) and ffmpeg on the PATH. Exit code
// 0 when the switching rate is at least 90 % of the quiet one and no frame
// was black; 1 otherwise (2 when libobs or a module did not start).

#include "programbench.h"

#include "testsupport/mediafixtures.h"
#include "testsupport/qtwait.h"

#include <QApplication>
#include <QTemporaryDir>

#include <obs-browser/obsbrowsercontract.h>
#include <obs.hpp>
#include <util/platform.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr uint32_t canvasWidth = 1280;
constexpr uint32_t canvasHeight = 720;

struct Material {
    const char *what;
    MaterialType type;
    bool (*looks)(Bgra);
};

const Material redVideo{"red video", MaterialType::Video, isRed};
const Material greenPicture{"green picture", MaterialType::Picture, isGreen};
const Material bluePage{"blue page", MaterialType::WebPage, isBlue};

// What happened during one switch, times in ms after the addBG call.
struct Switch {
    const Material *from = nullptr;
    const Material *to = nullptr;
    uint64_t calledNs = 0;
    size_t firstFrame = 0; // index in the output history at the call
    size_t endFrame = 0;   // at the next call
    double readyMs = -1;   // the new source had its first picture
    double swappedMs = -1; // the old item was gone
    double shownMs = -1;   // the output first showed the new colour
    int black = 0;
    double firstBlackMs = -1;
    Bgra firstBlack{};
};

struct Stretch {
    double seconds = 0;
    uint64_t rendered = 0;
    uint64_t lagged = 0; // frames libobs could not render in time
    size_t output = 0;   // frames read back from the output

    double fps() const { return seconds > 0 ? double(rendered) / seconds : 0; }
    double outputFps() const { return seconds > 0 ? double(output) / seconds : 0; }
};

// Counts what libobs renders and outputs between begin() and end().
class StretchMeter {
public:
    explicit StretchMeter(const ProgramBench &bench) : bench(bench), reader(*bench.reader) {}
    void begin()
    {
        startNs = os_gettime_ns();
        renderedBefore = bench.renderedFrames();
        laggedBefore = obs_get_lagged_frames();
        outputBefore = reader.centreHistory().size();
    }
    Stretch end() const
    {
        Stretch s;
        s.seconds = double(os_gettime_ns() - startNs) / 1e9;
        s.rendered = bench.renderedFrames() - renderedBefore;
        s.lagged = obs_get_lagged_frames() - laggedBefore;
        s.output = reader.centreHistory().size() - outputBefore;
        return s;
    }

private:
    const ProgramBench &bench;
    const FrameReader &reader;
    uint64_t startNs = 0;
    uint64_t renderedBefore = 0;
    uint32_t laggedBefore = 0;
    size_t outputBefore = 0;
};

int64_t pageFramesDelivered(obs_source_t *source)
{
    calldata_t cd = {};
    proc_handler_call(obs_source_get_proc_handler(source), obsbrowser::getFrameStatistics, &cd);
    const int64_t frames = calldata_int(&cd, obsbrowser::framesDelivered);
    calldata_free(&cd);
    return frames;
}

// Whether the new background has a picture of its own yet: a video's first
// frame decoded, a page's first frame delivered. A picture reports its
// (custom) size at once, so there is nothing to tell for it.
bool hasPicture(const Material &m, obs_source_t *source)
{
    switch (m.type) {
    case MaterialType::Video:
        return obs_source_get_width(source) > 0;
    case MaterialType::WebPage:
        return pageFramesDelivered(source) > 0;
    default:
        return false;
    }
}

double msSince(uint64_t ns)
{
    return double(os_gettime_ns() - ns) / 1e6;
}

void printMs(const char *label, double ms)
{
    if (ms < 0)
        printf(" %s -", label);
    else
        printf(" %s %.0f", label, ms);
}

} // namespace

int main(int argc, char **argv)
{
    const int intervalMs = std::max(500, argc > 1 ? atoi(argv[1]) : 2500);
    const int switchCount = std::max(1, argc > 2 ? atoi(argv[2]) : 20);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);

    logObsWarningsOnly();

    QTemporaryDir dir;
    const std::string clip = dir.filePath(QStringLiteral("red.mp4")).toStdString();
    const std::string picture = dir.filePath(QStringLiteral("green.png")).toStdString();
    const std::string size = std::to_string(canvasWidth) + "x" + std::to_string(canvasHeight);
    makeColourClip(clip, "red", 10, true, size, 30);
    makeColourPicture(picture, "green", size);

    ProgramBench bench(canvasWidth, canvasHeight);
    if (!bench.started())
        return 2;
    TestHttpServer &server = bench.server;
    server.route("/blue", {200, "text/html",
                           "<html><body style='margin:0;background:#0000ff'></body></html>"});
    ProgramScene &program = bench.program;
    FrameReader &reader = *bench.reader;
    BackgroundSetter &setter = *bench.setter;

    auto nameOf = [&](const Material &m) {
        switch (m.type) {
        case MaterialType::Video:
            return QString::fromStdString(clip);
        case MaterialType::Picture:
            return QString::fromStdString(picture);
        default:
            return QString::fromStdString(server.url("/blue"));
        }
    };

    // The account's page up and the video playing before anything counts.
    setter.addBG(nameOf(redVideo), MaterialType::Video, false);
    if (!waitProcessing([&] { return pageFramesDelivered(program.webPage()) > 0; }, 30s) ||
        !waitProcessing([&] { return reader.waitFrames(1, 1s) && isRed(reader.centre()); },
                        20s)) {
        fprintf(stderr, "the account page or the red video did not show\n");
        return 2;
    }
    processFor(2s);

    const auto stretchLength = std::chrono::milliseconds(intervalMs) * switchCount;
    StretchMeter meter(bench);
    meter.begin();
    processFor(stretchLength);
    const Stretch quiet = meter.end();

    const Material *cycle[] = {&greenPicture, &bluePage, &redVideo};
    std::vector<Switch> switches(switchCount);
    const Material *current = &redVideo;
    meter.begin();
    for (int i = 0; i < switchCount; ++i) {
        Switch &s = switches[i];
        s.from = current;
        s.to = cycle[i % 3];
        s.firstFrame = reader.centreHistory().size();
        s.calledNs = os_gettime_ns();
        setter.addBG(nameOf(*s.to), s.to->type, false);
        obs_source_t *source = setter.source();
        while (msSince(s.calledNs) < intervalMs) {
            processFor(5ms);
            if (s.readyMs < 0 && hasPicture(*s.to, source))
                s.readyMs = msSince(s.calledNs);
            if (s.swappedMs < 0 && !program.findItem(ProgramScene::pendingBackgroundName))
                s.swappedMs = msSince(s.calledNs);
            if (s.shownMs < 0 && s.to->looks(reader.centre()))
                s.shownMs = msSince(s.calledNs);
        }
        current = s.to;
    }
    const Stretch switching = meter.end();

    // Every frame from one call to the next shows the old or the new colour.
    const std::vector<Bgra> history = reader.centreHistory();
    const double frameMs = 1000.0 / 30;
    int blackTotal = 0;
    for (int i = 0; i < switchCount; ++i) {
        Switch &s = switches[i];
        s.endFrame = i + 1 < switchCount ? switches[i + 1].firstFrame : history.size();
        for (size_t f = s.firstFrame; f < s.endFrame && f < history.size(); ++f) {
            if (s.from->looks(history[f]) || s.to->looks(history[f]))
                continue;
            if (s.black++ == 0) {
                s.firstBlackMs = double(f - s.firstFrame) * frameMs;
                s.firstBlack = history[f];
            }
        }
        blackTotal += s.black;
    }

    printf("canvas %ux%u at 30 fps; quiet stretch (red video playing) then %d switches "
           "%d ms apart (green picture, blue page, red video in turn), %.1f s each\n",
           canvasWidth, canvasHeight, switchCount, intervalMs, quiet.seconds);
    printf("per switch, ms after addBG: the new source's first picture (video, page), the "
           "old item gone, the new colour on the output; frames neither old nor new\n");
    for (int i = 0; i < switchCount; ++i) {
        const Switch &s = switches[i];
        printf("switch %2d %-13s -> %-13s", i + 1, s.from->what, s.to->what);
        printMs("ready", s.readyMs);
        printMs("swapped", s.swappedMs);
        printMs("shown", s.shownMs);
        printf(" frames %zu black %d", s.endFrame - s.firstFrame, s.black);
        if (s.black)
            printf(" (first about %.0f ms after the call, %s)", s.firstBlackMs,
                   describe(s.firstBlack).c_str());
        printf("\n");
    }
    printf("output frames/s read back: quiet %.1f, switching %.1f; frames libobs lagged: "
           "quiet %llu, switching %llu\n",
           quiet.outputFps(), switching.outputFps(), (unsigned long long)quiet.lagged,
           (unsigned long long)switching.lagged);

    const double ratio = quiet.fps() > 0 ? switching.fps() / quiet.fps() : 0;
    printf("quiet fps: %.2f\n", quiet.fps());
    printf("switching fps: %.2f\n", switching.fps());
    printf("ratio: %.3f (goal >= 0.9)\n", ratio);
    printf("black frames: %d (goal 0)", blackTotal);
    const char *separator = " in";
    for (int i = 0; i < switchCount; ++i)
        if (switches[i].black) {
            printf("%s switch %d: %d", separator, i + 1, switches[i].black);
            separator = ",";
        }
    printf("\n");
    const bool ok = ratio >= 0.9 && blackTotal == 0;
    printf("goals: %s\n", ok ? "met" : "NOT met");

    return ok ? 0 : 1;
}
