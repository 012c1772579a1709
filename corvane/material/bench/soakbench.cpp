// List play for a long stretch in the real program: whether its memory stays
// flat while the background switches hundreds of times.
//
// The program (build/run/corvane) runs as a child process with a private
// home, signed in at the development service on 127.0.0.1. Its stored
// settings are made before it starts: the material library holds 30 local
// materials (24 clips of 2 s with sound and 6 pictures, 640x360, made by
// FFmpeg) in the default category with the play mode "list loop"; the
// background of the last run is the first clip on the local tab, so the
// start-up restore starts the list; the network output ("ndiStatus") is on;
// two virtual screens are stored with shortcuts, which the benchmark types
// into the main window (xdotool) to open their projector windows. The
// frame-sharing folder is private to the run (FRAMESHARE_DIR), and so is
// the network: the benchmark, the service and the program run in a network
// namespace of their own (as root), where the output's SRT port is free.
//
// Every 2 s it reads the main process's resident memory; every minute it
// prints the least and the most of the minute's samples, the anonymous
// memory of the main process and its page renderers (its child processes)
// together, the page renderers' resident memory, the main process's threads
// and open files, the network output's frame rate as a receiver on this
// machine reads it (frameshare_peer, namespace "ndi", 5 s) and the switches
// done (the program's "addBG:fileName" log lines after the first, which is
// the restore). At the end: the least-squares slope of the minutes' least
// memory against time and against the switch count, over the minutes after
// the first 10 (after the first third for runs shorter than 15 minutes).
// The least of a minute is taken because what a sample finds depends on the
// moment: a clip queues a dozen frames of its own, two sources overlap
// during a switch, and a picture holds one; this moves a single sample by
// 30 MB, while the least of each minute (which always holds a picture's
// turn) moves by a few.
//
//   soak_bench [minutes=60]
//
// Needs an X server (tools/with-xvfb.sh or tools/with-monitors.sh), ffmpeg
// and xdotool. Exit code 0 when the slope is below 1 MB per 10 minutes, 1
// when it is not or the program ended during the soak, 2 when the program
// did not start (or its list play, network output or projectors did not) or
// the argument is not a number of minutes, 128 + the signal when SIGINT or
// SIGTERM stopped it (the program is ended in order and the private home
// removed).
//
// The threshold: list play switches about 25 times a minute here, so 1 MB
// per 10 minutes is 4 kB a switch, a hundredth of what the frames piling up
// in the allocator's arenas cost (0.4 to 1 MB a switch, see
// platform/memorypolicy.h); anything that keeps a per-switch object alive
// (a source with its frame cache, a decoder, a thread's stack) is far above
// it. The slope's standard error is printed with it: over a 60-minute run
// it is a small part of the threshold, over runs of 20 minutes and less it
// can come near it, so short runs tell a leak, not flatness.

#include "store/configstore.h"
#include "store/screenrecord.h"

#include "testsupport/childprocess.h"
#include "testsupport/devservice.h"
#include "testsupport/mediafixtures.h"
#include "testsupport/processmemory.h"
#include "testsupport/processtree.h"
#include "testsupport/temphome.h"
#include "testsupport/textfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <dirent.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

const std::string runDir = CORVANE_RUN_DIR;
constexpr int materialCount = 30;
constexpr double clipSeconds = 2;
constexpr double flatMbPerMinute = 0.1;
constexpr auto sampleEvery = 2s;
const char *const senderName = "VQ-NDI";
const char *const projectorNames[] = {"soak-1", "soak-2"};
const char *const projectorKeys[] = {"ctrl+alt+1", "ctrl+alt+2"};

// SIGINT or SIGTERM asks the soak to end early: the program is ended in
// order and the private home, service and network go with the process.
volatile sig_atomic_t stopSignal = 0;

void requestStop(int sig)
{
    stopSignal = sig;
}

void catchStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// As waitUntil, but false at once when a stop is asked for.
bool waitOrStop(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    return waitUntil([&] { return stopSignal != 0 || condition(); }, timeout) && stopSignal == 0;
}

// The soak's length in minutes from its argument: a decimal number ("90",
// "4.5"; not "5abc", "0x10" or "1e2") from 4, the least that leaves three
// minutes for the slope, to a week.
constexpr double leastMinutes = 4;
bool parseMinutes(const char *text, double &minutes)
{
    const size_t length = std::strlen(text);
    if (length == 0 || length > 16 || std::strspn(text, "0123456789.") != length ||
        std::count(text, text + length, '.') > 1 || text[0] == '.')
        return false;
    char *end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    if (*end != '\0' || errno != 0 || !std::isfinite(value) || value < leastMinutes ||
        value > 7 * 24 * 60)
        return false;
    minutes = value;
    return true;
}

// One minute of the soak: the least and most resident memory of the main
// process among its samples, and the switches done by its end.
struct Minute {
    double minutes = 0;
    double switches = 0;
    double leastMb = 0;
    double mostMb = 0;
};

struct Fit {
    double slope = 0;
    double standardError = 0;
};

// Least-squares line of y against x; nothing with fewer than three points.
Fit fit(const std::vector<Minute> &points, double Minute::*x, double Minute::*y)
{
    const double n = double(points.size());
    if (n < 3)
        return {};
    double sx = 0, sy = 0;
    for (const Minute &p : points) {
        sx += p.*x;
        sy += p.*y;
    }
    double sxx = 0, sxy = 0;
    for (const Minute &p : points) {
        sxx += (p.*x - sx / n) * (p.*x - sx / n);
        sxy += (p.*x - sx / n) * (p.*y - sy / n);
    }
    if (sxx <= 0)
        return {};
    Fit line;
    line.slope = sxy / sxx;
    double residuals = 0;
    for (const Minute &p : points) {
        const double r = p.*y - (sy / n + line.slope * (p.*x - sx / n));
        residuals += r * r;
    }
    line.standardError = std::sqrt(residuals / (n - 2) / sxx);
    return line;
}

// A /proc/<pid>/status field in its unit (kB or a count); 0 when missing.
long statusField(pid_t pid, const std::string &field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, field.size() + 1, field + ":") == 0)
            return std::atol(line.c_str() + field.size() + 1);
    return 0;
}

int openFiles(pid_t pid)
{
    DIR *fds = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (!fds)
        return 0;
    int n = 0;
    while (dirent *entry = readdir(fds))
        n += entry->d_name[0] != '.';
    closedir(fds);
    return n;
}

// The network output listens on a fixed port (SRT, 9710), which a test or
// another program on the machine may hold; the program would then say so in
// a box instead of playing. The soak runs in a network namespace of its
// own (its loopback only), where the port is free and nothing of it reaches
// the machine's network. Needs root; without it the machine's namespace is
// used.
void privateNetwork()
{
    if (unshare(CLONE_NEWNET) != 0) {
        std::fprintf(stderr, "soak_bench: no network namespace of its own (%s); the "
                             "network output's port must be free\n",
                     std::strerror(errno));
        return;
    }
    const int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq loopback{};
    std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);
    if (sock < 0 || ioctl(sock, SIOCGIFFLAGS, &loopback) != 0 ||
        (loopback.ifr_flags |= IFF_UP, ioctl(sock, SIOCSIFFLAGS, &loopback) != 0))
        std::fprintf(stderr, "soak_bench: the loopback does not come up (%s)\n",
                     std::strerror(errno));
    if (sock >= 0)
        close(sock);
}

class Soak {
public:
    explicit Soak(const std::string &home) : home(home) {}
    // A program still running (a failed or stopped start) is ended in
    // order, and killed only when it does not end.
    ~Soak()
    {
        if (program)
            endProgram();
    }

    bool prepare(const DevService &service, const QString &token);
    bool start();
    void run(double length);
    int verdict(double length) const;

private:
    std::string logFile() const;
    int switches();
    double outputFps();
    // Runs xdotool with arguments; its output lines (nothing on failure).
    std::vector<std::string> xdotool(const std::vector<std::string> &arguments);
    bool openProjectors();
    // Ends a minute: its line is printed and it joins the fit.
    void endMinute(Minute minute);
    // Ends the program in order; false when it had to be killed or did not
    // end well.
    bool endProgram();

    std::string home;
    std::unique_ptr<ChildProcess> program;
    std::vector<Minute> minutes;
    std::string logPath;
    std::streamoff logRead = 0;
    int addBgLines = 0;
    bool endedEarly = false;
};

std::string Soak::logFile() const
{
    const std::string dir = home + "/.config/lumora/logs";
    const std::vector<std::string> files = listDirectory(dir);
    return files.size() == 1 ? dir + "/" + files[0] : std::string();
}

bool Soak::prepare(const DevService &service, const QString &token)
{
    const std::string media = home + "/material";
    QDir().mkpath(QString::fromStdString(media));
    const std::string profile = home + "/.config/lumora/basic/profiles/Untitled";
    QDir().mkpath(QString::fromStdString(profile));

    QList<Hx2FileItemInfo> materials;
    for (int i = 0; i < materialCount; ++i) {
        if (stopSignal)
            return false;
        // Every fifth material is a picture; each has a colour of its own.
        char colour[16];
        std::snprintf(colour, sizeof colour, "0x%02x%02x%02x", (i * 37) % 256,
                      (i * 91 + 60) % 256, (i * 53 + 120) % 256);
        const bool picture = i % 5 == 4;
        const std::string path =
            media + "/" + std::to_string(i + 1) + (picture ? ".png" : ".mp4");
        try {
            if (picture)
                makeColourPicture(path, colour, "640x360");
            else
                makeColourClip(path, colour, clipSeconds, true, "640x360", 30);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "soak_bench: %s\n", e.what());
            return false;
        }
        Hx2FileItemInfo item;
        item.id = QStringLiteral("soak-%1").arg(i + 1);
        item.name = QStringLiteral("素材 %1").arg(i + 1);
        item.path = QString::fromStdString(path);
        item.categoryId = QLatin1String(MaterialLibrary::defaultCategoryId);
        item.sec = picture ? 0 : clipSeconds;
        materials << item;
    }

    ConfigStore store(QString::fromStdString(home + "/.local/share/lumora"),
                      QString::fromStdString(home));
    store.setValue(QStringLiteral("host"), service.url());
    store.setCurrentAccount(QLatin1String(DevService::demoAccount));
    store.setActive(QLatin1String(DevService::demoAccount));
    store.setAccountValue(QStringLiteral("token"), token);
    store.setAccountValue(QStringLiteral("url"), service.url(QStringLiteral("/pages/account.html")));
    // The last run's background: the first clip of the local tab.
    store.setValue(QStringLiteral("bgType"), QStringLiteral("1"));
    store.setValue(QStringLiteral("bgTab"), QStringLiteral("1"));
    store.setValue(QStringLiteral("bgPath"), materials.first().path);
    store.setValue(QStringLiteral("ndiStatus"), QStringLiteral("1"));
    QList<ScreenRecord> screens;
    for (int i = 0; i < 2; ++i) {
        ScreenRecord screen;
        screen.name = QLatin1String(projectorNames[i]);
        screen.x = 40 + i * 700;
        screen.y = 40;
        screen.width = 640;
        screen.height = 360;
        screen.shortcut = QStringLiteral("Ctrl+Alt+%1").arg(i + 1);
        screens << screen;
    }
    store.setValue(QStringLiteral("VirtualScreen"), screenrecords::formatVirtual(screens));

    if (!store.loadMaterials(QString::fromStdString(profile + "/hx2app.json")))
        return false;
    store.materials().local = materials;
    store.materials().playMode = 1; // list loop
    return store.saveMaterials();
}

std::vector<std::string> Soak::xdotool(const std::vector<std::string> &arguments)
{
    const std::string output = home + "/xdotool.txt";
    ChildProcess run("/usr/bin/xdotool", arguments, {}, output);
    if (run.waitForExit(20s) != 0)
        return {};
    return readLines(output);
}

bool Soak::openProjectors()
{
    const std::string pid = std::to_string(program->pid());
    std::string window;
    if (!waitOrStop(
            [&] {
                const auto found = xdotool({"search", "--onlyvisible", "--pid", pid, "--name",
                                            "^Lumora$"});
                window = found.empty() ? std::string() : found.front();
                return !window.empty();
            },
            120s)) {
        std::fprintf(stderr, "soak_bench: the main window did not show\n");
        return false;
    }
    for (int i = 0; i < 2; ++i) {
        const std::string name = std::string("^") + projectorNames[i] + "$";
        // Without a window manager the keys go to the window with the focus;
        // the program's own windows may take it, so it is given again.
        const bool open = waitOrStop(
            [&] {
                xdotool({"windowfocus", "--sync", window});
                xdotool({"key", projectorKeys[i]});
                return waitOrStop(
                    [&] {
                        return !xdotool({"search", "--onlyvisible", "--pid", pid, "--name",
                                         name})
                                    .empty();
                    },
                    5s) ||
                       stopSignal != 0;
            },
            60s);
        if (!open) {
            std::fprintf(stderr, "soak_bench: projector window %s did not open\n",
                         projectorNames[i]);
            return false;
        }
    }
    return true;
}

int Soak::switches()
{
    // The log only grows: it is read on from where the last call stopped.
    if (logPath.empty())
        logPath = logFile();
    std::ifstream log(logPath);
    log.seekg(logRead);
    std::string line;
    while (std::getline(log, line)) {
        if (log.eof())
            break; // a line still being written
        if (line.find(": addBG:fileName: ") != std::string::npos)
            ++addBgLines;
        logRead = log.tellg();
    }
    return addBgLines > 0 ? addBgLines - 1 : 0; // the first is the restore
}

double Soak::outputFps()
{
    const std::string output = home + "/receiver.txt";
    constexpr int readMs = 5000;
    ChildProcess receiver(FRAMESHARE_PEER,
                          {"receive", "--ns", "ndi", "--name", senderName, "--timeout-ms",
                           std::to_string(readMs), "--quiet"},
                          {{"FRAMESHARE_DIR", home + "/frameshare"}}, output);
    receiver.waitForExit(std::chrono::milliseconds(readMs) + 20s);
    for (const std::string &line : readLines(output)) {
        int frames = 0;
        if (std::sscanf(line.c_str(), "summary frames=%d", &frames) == 1)
            return frames * 1000.0 / readMs;
    }
    return 0;
}

bool Soak::start()
{
    // The sound client's runtime folder goes with the home too (without one
    // it makes a folder in /tmp that nobody removes).
    const std::string runtime = home + "/runtime";
    QDir().mkpath(QString::fromStdString(runtime));
    QFile::setPermissions(QString::fromStdString(runtime),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(QString::fromStdString(home + "/frameshare"));
    program = std::make_unique<ChildProcess>(
        runDir + "/corvane", std::vector<std::string>{},
        std::map<std::string, std::string>{{"HOME", home},
                                           {"XDG_RUNTIME_DIR", runtime},
                                           {"FRAMESHARE_DIR", home + "/frameshare"}},
        home + "/program.txt");
    auto logSays = [this](const char *text) {
        const std::string file = logFile();
        return !file.empty() && readTextFile(file).find(text) != std::string::npos;
    };
    if (!waitOrStop([&] { return logSays("Loaded Modules:"); }, 120s)) {
        std::fprintf(stderr, "soak_bench: the program did not load its modules\n%s",
                     readTextFile(home + "/program.txt").c_str());
        return false;
    }
    if (!openProjectors())
        return false;
    if (!waitOrStop([&] { return logSays("publishing on this machine"); }, 60s)) {
        std::fprintf(stderr, "soak_bench: the network output did not publish\n");
        return false;
    }
    if (!waitOrStop([&] { return switches() >= 2; }, 120s)) {
        std::fprintf(stderr, "soak_bench: list play did not move on\n");
        return false;
    }
    return true;
}

void Soak::endMinute(Minute minute)
{
    const pid_t pid = program->pid();
    minute.switches = switches();
    minutes.push_back(minute);
    long pagesKb = 0;
    for (const processtree::Process &child : processtree::descendants(pid))
        pagesKb += residentKb(child.pid);
    std::printf("%6.0f %8.0f %8.1f %8.1f %8.1f %8.1f %7ld %5d %6.1f\n", minute.minutes,
                minute.switches, minute.leastMb, minute.mostMb,
                processtree::anonymousBytes(pid) / 1048576.0, pagesKb / 1024.0,
                statusField(pid, "Threads"), openFiles(pid), outputFps());
    std::fflush(stdout);
}

void Soak::run(double length)
{
    std::printf("%6s %8s %8s %8s %8s %8s %7s %5s %6s\n", "minute", "switches", "rss-min",
                "rss-max", "anon-MB", "pages-MB", "threads", "fds", "fps");
    std::printf("(rss: the main process's resident memory in MB, least and most of the "
                "minute's samples; anon: main process and page renderers; pages: the page "
                "renderers' resident memory; fps: the network output read as a receiver)\n");
    const Clock::time_point begin = Clock::now();
    const Clock::time_point end =
        begin + std::chrono::duration_cast<Clock::duration>(
                    std::chrono::duration<double, std::ratio<60>>(length));
    const double startMb = residentKb(program->pid()) / 1024.0;
    endMinute({0, 0, startMb, startMb});

    Minute open{1, 0, 0, 0};
    int samplesInMinute = 0;
    for (;;) {
        // The next sample on the 2 s grid (one that printing a line made
        // late is left out).
        const auto since = Clock::now() - begin;
        const Clock::time_point due = begin + (since / sampleEvery + 1) * sampleEvery;
        if (due >= end)
            break;
        // Waiting for the sample is waiting on the program's end.
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now());
        program->waitForExit(std::max(wait, 0ms));
        const bool ended = program->ended();
        // A Ctrl+C in the terminal reaches the program as well.
        if (stopSignal) {
            std::printf("stopped by signal %d after %.1f minutes\n", int(stopSignal),
                        std::chrono::duration<double, std::ratio<60>>(Clock::now() - begin).count());
            break;
        }
        if (ended) {
            std::printf("the program ended during the soak\n%s",
                        readTextFile(home + "/program.txt").c_str());
            endedEarly = true;
            return;
        }
        const int minute = int((due - begin) / 1min);
        if (minute >= int(open.minutes) && samplesInMinute > 0) {
            endMinute(open);
            open = {double(minute + 1), 0, 0, 0};
            samplesInMinute = 0;
        }
        const double mb = residentKb(program->pid()) / 1024.0;
        open.leastMb = samplesInMinute ? std::min(open.leastMb, mb) : mb;
        open.mostMb = samplesInMinute ? std::max(open.mostMb, mb) : mb;
        ++samplesInMinute;
    }
    // The last minute, unless the end or a stop cut it short.
    if (samplesInMinute > 0 && open.minutes <= length && !stopSignal)
        endMinute(open);
    if (!endProgram())
        std::printf("the program did not end in order after the soak\n");
}

bool Soak::endProgram()
{
    // A Ctrl+C in the terminal reached the program as well, which is ending
    // then: a second request more than a moment later would end it at once.
    if (stopSignal == SIGINT && waitUntil([&] { return program->ended(); }, 10s))
        return program->waitForExit(0ms) == 0;
    program->signal(SIGTERM);
    if (waitUntil([&] { return program->ended(); }, 60s))
        return program->waitForExit(0ms) == 0;
    program->signal(SIGKILL);
    program->waitForExit(10s);
    return false;
}

int Soak::verdict(double length) const
{
    if (endedEarly)
        return 1;
    const double settled = length >= 15 ? 10 : length / 3;
    std::vector<Minute> after;
    for (const Minute &m : minutes)
        if (m.minutes > settled)
            after.push_back(m);
    const Fit perMinute = fit(after, &Minute::minutes, &Minute::leastMb);
    const Fit perSwitch = fit(after, &Minute::switches, &Minute::leastMb);
    const Minute &last = minutes.back();
    std::printf("\n%.0f switches in %.0f minutes; least resident memory of the main process "
                "%.1f MB in the first minute, %.1f MB in the last\n",
                last.switches, last.minutes, minutes.size() > 1 ? minutes[1].leastMb : 0,
                last.leastMb);
    std::printf("slope of the minutes' least memory after minute %.0f (%zu minutes): "
                "%.3f MB per minute (+-%.3f), %.2f MB per 10 minutes, %.1f kB per switch "
                "(+-%.1f)\n",
                settled, after.size(), perMinute.slope, perMinute.standardError,
                perMinute.slope * 10, perSwitch.slope * 1024, perSwitch.standardError * 1024);
    const bool flat = after.size() >= 3 && perMinute.slope < flatMbPerMinute;
    std::printf("flat (below %.1f MB per 10 minutes): %s\n", flatMbPerMinute * 10,
                flat ? "yes" : "no");
    return flat ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    double minutes = 60;
    if (argc > 2 || (argc == 2 && !parseMinutes(argv[1], minutes))) {
        std::fprintf(stderr, "usage: soak_bench [minutes=60]  (a decimal number from 4 to "
                             "10080, a week)\n");
        return 2;
    }
    catchStopSignals();
    privateNetwork();
    QCoreApplication app(argc, argv);
    TempHome home;
    DevService service;
    if (!service.started())
        return 2;
    const QString token = service.login();
    Soak soak(home.path().toStdString());
    if (token.isEmpty() || !soak.prepare(service, token)) {
        if (stopSignal)
            return 128 + stopSignal;
        std::fprintf(stderr, "soak_bench: the program's settings could not be prepared\n");
        return 2;
    }
    if (!soak.start()) {
        if (stopSignal)
            std::fprintf(stderr, "soak_bench: stopped by signal %d while starting\n",
                         int(stopSignal));
        return stopSignal ? 128 + stopSignal : 2;
    }
    soak.run(minutes);
    if (stopSignal)
        return 128 + stopSignal;
    return soak.verdict(minutes);
}
