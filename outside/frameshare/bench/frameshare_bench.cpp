// frameshare_bench: the cost of sharing 1920x1080 BGRA frames against a
// plain memcpy of the same bytes, and how soon a frame sent at 60 fps
// reaches a reader in another process. Rounds alternate which side runs
// first; the figures are medians over the rounds.
//
//   frameshare_bench [--rounds N]
//
// The shared files go to a private folder below /dev/shm.

#include "framefile.h"
#include "registry.h"
#include "spoutdx.h"
#include "spoutlibrary.h"
#include "testpattern.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace frameshare;

namespace
{

constexpr uint32_t kWidth = 1920;
constexpr uint32_t kHeight = 1080;
// 1920 × 1080 × 4 = 8,294,400 bytes a frame.
constexpr size_t kBytes = (size_t)kWidth * kHeight * 4;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    // Takes the vector by value, so the caller's order is kept. An even count averages the two
    // middle values, e.g. {1, 2, 3, 4} gives 2.5.
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    // The index is p times the count, clamped to the last element. Example: 120 values at p = 0.95
    // give index 114.
    return v[std::min(v.size() - 1, (size_t)(p * v.size()))];
}

// Converts a nanosecond span to microseconds. Needs to >= from; the arithmetic is unsigned.
double micros(uint64_t from, uint64_t to) { return (to - from) / 1000.0; }

// Publishing a frame against copying it.
void benchPublish(int rounds)
{
    std::vector<uint8_t> frame(kBytes), copy(kBytes);
    fillPattern(frame.data(), kWidth, kHeight, 1);
    std::memset(copy.data(), 0, kBytes);
    spoutDX sender;
    sender.SetSenderName("bench publish");
    // The first send makes the sender. If it fails, the error is printed and this benchmark is
    // skipped.
    if (!sender.SendImage(frame.data(), kWidth, kHeight)) {
        std::printf("publish: %s\n", sender.GetLastErrorText());
        return;
    }
    sender.SendImage(frame.data(), kWidth, kHeight); // both buffers mapped
    const int perRound = 10;
    std::vector<double> publish, memcpyTimes;
    for (int r = 0; r < rounds; r++) {
        for (int side = 0; side < 2; side++) {
            // Round 0 publishes first, round 1 copies first, and so on.
            bool doPublish = (side == 0) == (r % 2 == 0);
            uint64_t t0 = monotonicNs();
            for (int i = 0; i < perRound; i++) {
                if (doPublish)
                    sender.SendImage(frame.data(), kWidth, kHeight);
                else
                    std::memcpy(copy.data(), frame.data(), kBytes);
            }
            // The mean over 10 repetitions gives one sample per side per round; the medians are
            // taken over these samples.
            double us = micros(t0, monotonicNs()) / perRound;
            (doPublish ? publish : memcpyTimes).push_back(us);
        }
    }
    double p = median(publish), m = median(memcpyTimes);
    std::printf("publish 1920x1080: %.0f us a frame, memcpy %.0f us, "
                "ratio %.2f (goal <= 1.5)\n",
                p, m, p / m);
}

// A child process sends pattern frames at 60 fps; this process polls for
// new ones every 0.5 ms, times the copy of each against a memcpy, and
// measures how long after publication the copy is in hand.
void benchRead(int rounds)
{
    pid_t child = fork();
    // The child never leaves its send loop. The parent ends it with SIGKILL and reaps it on both
    // of its exit paths.
    if (child == 0) {
        spoutDX sender;
        sender.SetSenderName("bench read");
        std::vector<std::vector<uint8_t>> frames(3, std::vector<uint8_t>(kBytes));
        // Three different patterns sent in turn, so consecutive frames always differ.
        for (int i = 0; i < 3; i++)
            fillPattern(frames[i].data(), kWidth, kHeight, i + 1);
        uint64_t next = monotonicNs();
        for (uint64_t k = 0;; k++) {
            sender.SendImage(frames[k % 3].data(), kWidth, kHeight);
            // Deadlines are absolute, 16,666,666 ns apart. Time spent inside SendImage therefore
            // does not add up into drift.
            next += 1000000000ull / 60;
            timespec ts{(time_t)(next / 1000000000ull), (long)(next % 1000000000ull)};
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
        }
    }

    SpoutLibrary *spout = GetSpout();
    unsigned w = 0, h = 0;
    uint32_t handle = 0, format = 0;
    // Waits up to 2000 × 1 ms for the child's sender to appear. If it never does, handle stays 0.
    for (int i = 0; i < 2000 && !spout->GetSenderInfo("bench read", w, h, handle, format); i++)
        usleep(1000);
    spout->Release();
    std::string error;
    std::unique_ptr<FrameReader> reader;
    if (handle) {
        std::string ns = kSpoutNamespace;
        // The frame file is looked up in the registry under folder(), which the kFolderVariable
        // setting in main points at the private folder.
        auto reg = Registry::open(folder(), ns, &error);
        if (reg)
            reader = FrameReader::open(reg->framePath(handle), &error);
    }
    if (!reader) {
        std::printf("read: no sender (%s)\n", error.c_str());
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return;
    }

    std::vector<uint8_t> dst(kBytes), src(kBytes);
    fillPattern(src.data(), kWidth, kHeight, 9);
    std::memset(dst.data(), 0, kBytes);
    std::vector<double> readTimes, memcpyTimes, latency;
    // Starts from whatever is newest now, so the first measured copy is of a frame that arrives
    // later.
    uint64_t last = reader->latest();
    int torn = 0, failed = 0;
    // r only advances when a new frame number shows up. At 60 fps the default 120 reads take about
    // 2 s.
    for (int r = 0; r < rounds;) {
        uint64_t n = reader->latest();
        if (n == last) {
            usleep(500);
            continue;
        }
        uint64_t frame = 0, stamp = 0;
        uint64_t t0 = 0, t1 = 0, t2 = 0;
        bool ok;
        if (r % 2 == 0) {
            t0 = monotonicNs();
            ok = reader->read(dst.data(), kWidth, kHeight, kWidth * 4, &frame, &stamp);
            t1 = monotonicNs();
            std::memcpy(dst.data(), src.data(), kBytes);
            t2 = monotonicNs();
            memcpyTimes.push_back(micros(t1, t2));
            if (ok) {
                readTimes.push_back(micros(t0, t1));
                // The sender stamps with CLOCK_MONOTONIC, which is the same clock in every
                // process, so the stamp and the time of this process can be subtracted directly.
                latency.push_back(micros(stamp, t1));
            }
        } else {
            t0 = monotonicNs();
            std::memcpy(dst.data(), src.data(), kBytes);
            t1 = monotonicNs();
            ok = reader->read(dst.data(), kWidth, kHeight, kWidth * 4, &frame, &stamp);
            t2 = monotonicNs();
            memcpyTimes.push_back(micros(t0, t1));
            if (ok) {
                readTimes.push_back(micros(t1, t2));
                latency.push_back(micros(stamp, t2));
            }
        }
        uint32_t carried = 0;
        if (!ok)
            failed++;
        else if (!checkPattern(dst.data(), kWidth, kHeight, &carried))
            torn++;
        // After a refused copy, n is taken as seen, so the loop waits for a newer frame instead of
        // trying the same one again.
        last = frame ? frame : n;
        r++;
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    // Only reached when every read was refused. Returning here keeps the median and max_element
    // calls below away from empty vectors.
    if (readTimes.empty()) {
        std::printf("read: no frame could be copied\n");
        return;
    }
    double rd = median(readTimes), m = median(memcpyTimes);
    std::printf("read 1920x1080 in another process: %.0f us a frame, "
                "memcpy %.0f us, ratio %.2f (goal <= 1.5); %d copies "
                "refused, %d torn\n",
                rd, m, rd / m, failed, torn);
    std::printf("latency at 60 fps (publication to copy in hand, polling "
                "every 0.5 ms): median %.0f us, 95th percentile %.0f us, "
                "most %.0f us (goal < 16667 us)\n",
                median(latency), percentile(latency, 0.95),
                *std::max_element(latency.begin(), latency.end()));
}

} // namespace

int main(int argc, char **argv)
{
    int rounds = 60;
    for (int i = 1; i + 1 < argc; i++)
        if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(2, std::atoi(argv[++i]));
    char dir[] = "/dev/shm/frameshare-bench-XXXXXX";
    // mkdtemp replaces the XXXXXX and creates a folder that only this user can enter.
    if (!mkdtemp(dir)) {
        std::perror("mkdtemp");
        return 1;
    }
    // Set before the fork in benchRead, so the child sender inherits the same folder.
    setenv(kFolderVariable, dir, 1);
    benchPublish(rounds);
    benchRead(rounds * 2);
    std::string cleanup = std::string("rm -rf '") + dir + "'";
    // The folder is removed through the shell; the exit status is 1 only if that removal fails.
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
