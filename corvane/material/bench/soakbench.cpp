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
// Every 10 s it reads the main process's resident memory; every minute it
// prints the main process's resident and anonymous memory, the resident
// memory of the page renderers (its child processes), its threads and open
// files, the network output's frame rate as a receiver on this machine reads
// it (frameshare_peer, namespace "ndi", 5 s) and the switches done (the
// program's "addBG:fileName" log lines after the first, which is the
// restore). At the end: the least-squares slope of the main process's
// resident memory against time and against the switch count, over the
// samples after the first 10 minutes (after the first third for runs
// shorter than 15 minutes).
//
//   soak_bench [minutes=60]
//
// Needs an X server (tools/with-xvfb.sh or tools/with-monitors.sh), ffmpeg
// and xdotool. Exit code 0 when the slope is below 1 MB per 10 minutes, 1
// when it is not or the program ended during the soak, 2 when the program
// did not start (or its list play, network output or projectors did not).
//
// The threshold: list play switches about 20 times a minute here, so 1 MB
// per 10 minutes is 5 kB a switch, a hundredth of what the leak this was
// written for cost (0.5 MB a switch). Below it the slope is within what the
// allocator's caches and the frame queues move by (a few MB either way,
// measured over runs of 20 to 60 minutes); anything that keeps a per-switch
// object alive (a decoder, a picture, a thread's stack) is far above it.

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

#include <dirent.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

const std::string runDir = CORVANE_RUN_DIR;
constexpr int materialCount = 30;
constexpr double clipSeconds = 2;
constexpr double flatMbPerMinute = 0.1;
constexpr auto sampleEvery = 10s;
const char *const senderName = "VQ-NDI";
const char *const projectorNames[] = {"soak-1", "soak-2"};
const char *const projectorKeys[] = {"ctrl+alt+1", "ctrl+alt+2"};

struct Sample {
    double minutes = 0;
    double switches = 0;
    double residentMb = 0;
};

// Least-squares slope of y against x; 0 with fewer than two distinct x.
double slope(const std::vector<Sample> &samples, double Sample::*x, double Sample::*y)
{
    const double n = double(samples.size());
    double sx = 0, sy = 0;
    for (const Sample &s : samples) {
        sx += s.*x;
        sy += s.*y;
    }
    double sxx = 0, sxy = 0;
    for (const Sample &s : samples) {
        sxx += (s.*x - sx / n) * (s.*x - sx / n);
        sxy += (s.*x - sx / n) * (s.*y - sy / n);
    }
    return sxx > 0 ? sxy / sxx : 0;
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

    bool prepare(const DevService &service, const QString &token);
    bool start();
    void run(double minutes);
    int verdict(double minutes) const;

private:
    std::string logFile() const;
    int switches();
    double outputFps();
    // Runs xdotool with arguments; its output lines (nothing on failure).
    std::vector<std::string> xdotool(const std::vector<std::string> &arguments);
    bool openProjectors();
    void sample(double minutes, bool print);

    std::string home;
    std::unique_ptr<ChildProcess> program;
    std::vector<Sample> samples;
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
    if (!waitUntil(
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
        const bool open = waitUntil(
            [&] {
                xdotool({"windowfocus", "--sync", window});
                xdotool({"key", projectorKeys[i]});
                return waitUntil(
                    [&] {
                        return !xdotool({"search", "--onlyvisible", "--pid", pid, "--name",
                                         name})
                                    .empty();
                    },
                    5s);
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
    program = std::make_unique<ChildProcess>(
        runDir + "/corvane", std::vector<std::string>{},
        std::map<std::string, std::string>{{"HOME", home},
                                           {"FRAMESHARE_DIR", home + "/frameshare"}},
        home + "/program.txt");
    QDir().mkpath(QString::fromStdString(home + "/frameshare"));
    auto logSays = [this](const char *text) {
        const std::string file = logFile();
        return !file.empty() && readTextFile(file).find(text) != std::string::npos;
    };
    if (!waitUntil([&] { return logSays("Loaded Modules:"); }, 120s)) {
        std::fprintf(stderr, "soak_bench: the program did not load its modules\n%s",
                     readTextFile(home + "/program.txt").c_str());
        return false;
    }
    if (!openProjectors())
        return false;
    if (!waitUntil([&] { return logSays("publishing on this machine"); }, 60s)) {
        std::fprintf(stderr, "soak_bench: the network output did not publish\n");
        return false;
    }
    if (!waitUntil([&] { return switches() >= 2; }, 120s)) {
        std::fprintf(stderr, "soak_bench: list play did not move on\n");
        return false;
    }
    return true;
}

void Soak::sample(double minutes, bool print)
{
    const pid_t pid = program->pid();
    Sample s;
    s.minutes = minutes;
    s.switches = switches();
    s.residentMb = residentKb(pid) / 1024.0;
    samples.push_back(s);
    if (!print)
        return;
    long pagesKb = 0;
    for (const processtree::Process &child : processtree::descendants(pid))
        pagesKb += residentKb(child.pid);
    std::printf("%6.1f %8.0f %8.1f %8.1f %8.1f %7ld %5d %6.1f\n", minutes, s.switches,
                s.residentMb, processtree::anonymousBytes(pid) / 1048576.0, pagesKb / 1024.0,
                statusField(pid, "Threads"), openFiles(pid), outputFps());
    std::fflush(stdout);
}

void Soak::run(double minutes)
{
    std::printf("%6s %8s %8s %8s %8s %7s %5s %6s\n", "minute", "switches", "rss-MB",
                "anon-MB", "pages-MB", "threads", "fds", "fps");
    std::printf("(rss: the main process; anon: main and page renderers; pages: the page "
                "renderers' resident memory; fps: the network output read as a receiver)\n");
    const Clock::time_point begin = Clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double, std::ratio<60>>(Clock::now() - begin).count();
    };
    sample(0, true);
    for (int n = 1;; ++n) {
        const Clock::time_point due = begin + n * sampleEvery;
        if (due > begin + std::chrono::duration<double, std::ratio<60>>(minutes))
            break;
        // Waiting for the next sample is waiting on the program's end.
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::max(Clock::duration::zero(), due - Clock::now()));
        if (program->waitForExit(wait).has_value() || kill(program->pid(), 0) != 0) {
            std::printf("the program ended during the soak\n%s",
                        readTextFile(home + "/program.txt").c_str());
            endedEarly = true;
            return;
        }
        sample(elapsed(), n % 6 == 0);
    }
    program->signal(SIGTERM);
    if (program->waitForExit(60s) != 0)
        std::printf("the program did not end in order after the soak\n");
}

int Soak::verdict(double minutes) const
{
    if (endedEarly)
        return 1;
    const double settled = minutes >= 15 ? 10 : minutes / 3;
    std::vector<Sample> after;
    for (const Sample &s : samples)
        if (s.minutes >= settled)
            after.push_back(s);
    const double perMinute = slope(after, &Sample::minutes, &Sample::residentMb);
    const double perSwitch = slope(after, &Sample::switches, &Sample::residentMb);
    const double switchesDone = samples.empty() ? 0 : samples.back().switches;
    std::printf("\n%.0f switches in %.1f minutes; main process %.1f MB -> %.1f MB\n",
                switchesDone, samples.empty() ? 0 : samples.back().minutes,
                samples.empty() ? 0 : samples.front().residentMb,
                samples.empty() ? 0 : samples.back().residentMb);
    std::printf("slope after minute %.1f (%zu samples): %.3f MB per minute (%.2f MB per 10 "
                "minutes), %.1f kB per switch; flat below %.2f MB per 10 minutes: %s\n",
                settled, after.size(), perMinute, perMinute * 10, perSwitch * 1024,
                flatMbPerMinute * 10, perMinute < flatMbPerMinute ? "yes" : "no");
    return perMinute < flatMbPerMinute ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    privateNetwork();
    QCoreApplication app(argc, argv);
    const double minutes = argc > 1 ? std::atof(argv[1]) : 60;
    if (minutes <= 0) {
        std::fprintf(stderr, "usage: soak_bench [minutes=60]\n");
        return 2;
    }
    TempHome home;
    DevService service;
    if (!service.started())
        return 2;
    const QString token = service.login();
    Soak soak(home.path().toStdString());
    if (token.isEmpty() || !soak.prepare(service, token)) {
        std::fprintf(stderr, "soak_bench: the program's settings could not be prepared\n");
        return 2;
    }
    if (!soak.start())
        return 2;
    soak.run(minutes);
    return soak.verdict(minutes);
}
