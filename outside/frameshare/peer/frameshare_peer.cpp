// frameshare_peer: a sender or receiver of the frame-sharing library in a
// process of its own, for tests across processes.
//
//   frameshare_peer send --name NAME [--size WxH[,WxH...]] [--switch-every N]
//                        [--fps F] [--frames K] [--solid BBGGRRAA]
//                        [--cycle C] [--ns NS]
//     Sends pattern frames (see testpattern.h), or one colour with --solid
//     (bytes in memory order B, G, R, A), at F frames a second (0: as fast
//     as possible), K frames in all (0: until ended by a signal). With
//     several sizes it moves to the next one every N frames. With --cycle
//     the patterns of frames 1 to C are made once and sent in turn, so that
//     sending costs little more than the copy. Prints
//     "published NAME WxH generation G" for every new generation, "state
//     TEXT: DETAILS" whenever the send state changes, "done K" at the end.
//
//   frameshare_peer receive [--name NAME] [--frames K] [--timeout-ms T]
//                           [--check] [--pixel X,Y]... [--quiet] [--ns NS]
//     Reads the named sender (without a name: the oldest one). Prints
//     "sender NAME WxH generation G" when it finds it or it changes, then
//     "frame N" for every new frame, followed by "ok"/"bad" with --check
//     (whole pattern frames) and " X,Y=BBGGRRAA" for every --pixel. Stops
//     after K frames or T milliseconds (default 10000) and prints "summary
//     frames=N bad=B". Exit status 0 when no frame was bad and, with
//     --frames, K frames came.
//
//   frameshare_peer list [--ns NS]
//     Prints "NAME<TAB>WxH<TAB>G" for every sender, oldest first.
//
//   frameshare_peer hold [--ns NS]
//     Takes the registry's lock and keeps it until ended by a signal
//     (stop it with SIGSTOP to play a holder that hangs); prints "holding"
//     once it has the lock.

#include "registry.h"
#include "spoutdx.h"
#include "spoutlibrary.h"
#include "testpattern.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

volatile sig_atomic_t stopRequested = 0;

void onSignal(int) { stopRequested = 1; }

struct Options {
    std::string command;
    std::string name;
    std::string ns = frameshare::kSpoutNamespace;
    std::vector<std::pair<unsigned, unsigned>> sizes;
    unsigned switchEvery = 0;
    unsigned cycle = 0;
    double fps = 60;
    uint64_t frames = 0;
    bool solid = false;
    uint32_t solidPixel = 0;
    long timeoutMs = 10000;
    bool check = false;
    bool quiet = false;
    std::vector<std::pair<unsigned, unsigned>> pixels;
};

[[noreturn]] void usage(const char *why)
{
    std::fprintf(stderr, "frameshare_peer: %s (see the file's header)\n", why);
    std::exit(2);
}

bool parsePair(const char *text, char sep, unsigned *a, unsigned *b)
{
    char *end = nullptr;
    unsigned long x = std::strtoul(text, &end, 10);
    if (end == text || *end != sep)
        return false;
    const char *second = end + 1;
    unsigned long y = std::strtoul(second, &end, 10);
    if (end == second || (*end && *end != ','))
        return false;
    *a = (unsigned)x;
    *b = (unsigned)y;
    return true;
}

Options parse(int argc, char **argv)
{
    if (argc < 2)
        usage("no command");
    Options o;
    o.command = argv[1];
    for (int i = 2; i < argc; i++) {
        std::string arg = argv[i];
        auto value = [&]() -> const char * {
            if (i + 1 >= argc)
                usage(("no value for " + arg).c_str());
            return argv[++i];
        };
        if (arg == "--name") {
            o.name = value();
        } else if (arg == "--ns") {
            o.ns = value();
        } else if (arg == "--size") {
            for (const char *p = value(); p;) {
                unsigned w, h;
                if (!parsePair(p, 'x', &w, &h))
                    usage("bad --size");
                o.sizes.emplace_back(w, h);
                p = std::strchr(p, ',');
                if (p)
                    p++;
            }
        } else if (arg == "--switch-every") {
            o.switchEvery = std::strtoul(value(), nullptr, 10);
        } else if (arg == "--cycle") {
            o.cycle = std::strtoul(value(), nullptr, 10);
        } else if (arg == "--fps") {
            o.fps = std::strtod(value(), nullptr);
        } else if (arg == "--frames") {
            o.frames = std::strtoull(value(), nullptr, 10);
        } else if (arg == "--solid") {
            uint32_t v = std::strtoul(value(), nullptr, 16);
            // Written as bytes B, G, R, A in that order.
            uint8_t bytes[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
            std::memcpy(&o.solidPixel, bytes, 4);
            o.solid = true;
        } else if (arg == "--timeout-ms") {
            o.timeoutMs = std::strtol(value(), nullptr, 10);
        } else if (arg == "--check") {
            o.check = true;
        } else if (arg == "--quiet") {
            o.quiet = true;
        } else if (arg == "--pixel") {
            unsigned x, y;
            if (!parsePair(value(), ',', &x, &y))
                usage("bad --pixel");
            o.pixels.emplace_back(x, y);
        } else {
            usage(("unknown option " + arg).c_str());
        }
    }
    if (o.sizes.empty())
        o.sizes.emplace_back(64, 48);
    return o;
}

void sleepUntil(const timespec &when)
{
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR &&
           !stopRequested) {
    }
}

void addNs(timespec *t, long long ns)
{
    long long total = t->tv_nsec + ns;
    t->tv_sec += total / 1000000000;
    t->tv_nsec = total % 1000000000;
}

int send(const Options &o)
{
    spoutDX sender(o.ns.c_str());
    sender.SetMaxSenders(frameshare::kMaxSenders);
    sender.OpenDirectX11(nullptr);
    if (!sender.SetSenderName(o.name.c_str()))
        std::printf("state %s: %s\n", frameshare::sendStateText(sender.GetSendState()),
                    sender.GetLastErrorText());
    std::vector<uint8_t> pixels;
    std::vector<std::vector<uint8_t>> made;
    frameshare::SendState lastState = frameshare::SendState::Idle;
    uint32_t lastGeneration = 0;
    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    uint64_t sent = 0;
    for (uint64_t k = 0; !stopRequested && (!o.frames || k < o.frames); k++) {
        size_t which = o.switchEvery ? (k / o.switchEvery) % o.sizes.size() : 0;
        unsigned w = o.sizes[which].first;
        unsigned h = o.sizes[which].second;
        pixels.resize((size_t)w * h * 4);
        const uint8_t *frame = pixels.data();
        if (o.cycle && !o.solid) {
            // Keyed by the size too: one cycle per size.
            size_t slot = which * o.cycle + k % o.cycle;
            if (made.size() <= slot)
                made.resize(slot + 1);
            if (made[slot].empty()) {
                made[slot].resize((size_t)w * h * 4);
                frameshare::fillPattern(made[slot].data(), w, h, uint32_t(k % o.cycle) + 1);
            }
            frame = made[slot].data();
        } else if (o.solid) {
            auto *p = reinterpret_cast<uint32_t *>(pixels.data());
            for (size_t i = 0; i < (size_t)w * h; i++)
                p[i] = o.solidPixel;
        } else {
            frameshare::fillPattern(pixels.data(), w, h, (uint32_t)k + 1);
        }
        if (sender.SendImage(frame, w, h))
            sent++;
        frameshare::SendState state = sender.GetSendState();
        if (state != lastState) {
            std::printf("state %s: %s\n", frameshare::sendStateText(state),
                        sender.GetLastErrorText());
            lastState = state;
        }
        if (sender.GetSenderHandle() && sender.GetSenderHandle() != lastGeneration) {
            lastGeneration = sender.GetSenderHandle();
            std::printf("published %s %ux%u generation %u\n", o.name.c_str(), w, h, lastGeneration);
        }
        if (o.fps > 0) {
            addNs(&next, (long long)(1e9 / o.fps));
            sleepUntil(next);
        }
    }
    sender.ReleaseSender();
    std::printf("done %llu\n", (unsigned long long)sent);
    return 0;
}

long long nowMs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

int receive(const Options &o)
{
    SpoutLibrary *spout = GetSpout(o.ns.c_str());
    std::vector<uint8_t> pixels;
    std::string name;
    unsigned width = 0, height = 0;
    uint32_t generation = 0;
    uint64_t frames = 0, bad = 0;
    long long end = nowMs() + o.timeoutMs;
    while (!stopRequested && nowMs() < end && (!o.frames || frames < o.frames)) {
        name = o.name;
        char first[256];
        if (name.empty() && spout->GetSender(0, first, sizeof(first)))
            name = first;
        unsigned w = 0, h = 0;
        uint32_t g = 0, format = 0;
        if (name.empty() || !spout->GetSenderInfo(name.c_str(), w, h, g, format)) {
            usleep(2000);
            continue;
        }
        if (g != generation) {
            generation = g;
            width = w;
            height = h;
            pixels.assign((size_t)w * h * 4, 0);
            std::printf("sender %s %ux%u generation %u\n", name.c_str(), w, h, g);
        }
        uint64_t number = 0;
        if (!spout->ReceiveImage(name.c_str(), pixels.data(), width, height, 0, &number)) {
            usleep(500);
            continue;
        }
        frames++;
        bool ok = true;
        if (o.check) {
            uint32_t carried = 0;
            ok = frameshare::checkPattern(pixels.data(), width, height, &carried);
            if (!ok)
                bad++;
        }
        if (o.quiet)
            continue;
        std::string line = "frame " + std::to_string(number);
        if (o.check)
            line += ok ? " ok" : " bad";
        for (auto [x, y] : o.pixels) {
            char text[64];
            if (x >= width || y >= height) {
                std::snprintf(text, sizeof(text), " %u,%u=none", x, y);
            } else {
                const uint8_t *p = pixels.data() + ((size_t)y * width + x) * 4;
                std::snprintf(text, sizeof(text), " %u,%u=%02x%02x%02x%02x", x, y, p[0], p[1], p[2],
                              p[3]);
            }
            line += text;
        }
        std::printf("%s\n", line.c_str());
    }
    spout->Release();
    std::printf("summary frames=%llu bad=%llu\n", (unsigned long long)frames,
                (unsigned long long)bad);
    bool enough = !o.frames || frames >= o.frames;
    return bad == 0 && enough ? 0 : 1;
}

int list(const Options &o)
{
    SpoutLibrary *spout = GetSpout(o.ns.c_str());
    int count = spout->GetSenderCount();
    for (int i = 0; i < count; i++) {
        char name[256];
        unsigned w = 0, h = 0;
        uint32_t g = 0, format = 0;
        if (spout->GetSender(i, name, sizeof(name)) && spout->GetSenderInfo(name, w, h, g, format))
            std::printf("%s\t%ux%u\t%u\n", name, w, h, g);
    }
    if (count == 0 && *spout->GetLastErrorText())
        std::fprintf(stderr, "%s\n", spout->GetLastErrorText());
    spout->Release();
    return 0;
}

int hold(const Options &o)
{
    std::string error;
    auto registry = frameshare::Registry::open(frameshare::folder(), o.ns, &error);
    if (!registry) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    frameshare::Registry::Lock lock(*registry, std::chrono::seconds(10));
    if (!lock.held()) {
        std::fprintf(stderr, "the registry's lock is held elsewhere\n");
        return 1;
    }
    std::printf("holding\n");
    while (!stopRequested)
        pause();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    Options o = parse(argc, argv);
    if (o.command == "send")
        return send(o);
    if (o.command == "receive")
        return receive(o);
    if (o.command == "list")
        return list(o);
    if (o.command == "hold")
        return hold(o);
    usage(("unknown command " + o.command).c_str());
}
