#include "debugger.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace debugger {

namespace {

bool readTracerPid()
{
    FILE *status = fopen("/proc/self/status", "r");
    if (!status)
        return false;
    char line[256];
    bool traced = false;
    while (fgets(line, sizeof(line), status)) {
        if (strncmp(line, "TracerPid:", 10) == 0) {
            traced = atoi(line + 10) != 0;
            break;
        }
    }
    fclose(status);
    return traced;
}

} // namespace

bool attached()
{
    // A debugger comes and goes rarely; look at most every half second
    // instead of opening /proc for every log line. The first call looks at
    // once.
    using clock = std::chrono::steady_clock;
    static std::atomic<bool> checked{false};
    static std::atomic<int64_t> checkedAt{0};
    static std::atomic<bool> cached{false};

    const int64_t now =
        std::chrono::duration_cast<std::chrono::milliseconds>(
            clock::now().time_since_epoch())
            .count();
    if (!checked.load(std::memory_order_relaxed) ||
        now - checkedAt.load(std::memory_order_relaxed) >= 500) {
        cached.store(readTracerPid(), std::memory_order_relaxed);
        checkedAt.store(now, std::memory_order_relaxed);
        checked.store(true, std::memory_order_relaxed);
    }
    return cached.load(std::memory_order_relaxed);
}

void write(const std::string &line)
{
    fwrite(line.data(), 1, line.size(), stderr);
    fflush(stderr);
}

} // namespace debugger
