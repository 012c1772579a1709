/*
 * Reads machine figures straight from Linux. CpuLoad::sample turns the aggregate counters of
 * /proc/stat into a busy share between two calls, memory() picks two totals out of /proc/meminfo,
 * and freeDiskBytes asks statvfs about one file system. Only CpuLoad keeps state: the counters of
 * its previous sample.
 */
#include "systemstatus.h"

#include <sys/statvfs.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace systemstatus {

double CpuLoad::sample()
{
    std::ifstream in("/proc/stat");
    std::string cpu;
    uint64_t user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0,
             steal = 0;
    in >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal;
    // Only the aggregate line is used; an unreadable file leaves cpu empty and returns 0 without
    // touching the stored counters.
    if (cpu != "cpu")
        return 0;
    // Time waiting on I/O counts as idle, not busy.
    const uint64_t idleAll = idle + iowait;
    const uint64_t total = user + nice + system + idleAll + irq + softirq + steal;
    const uint64_t busy = total - idleAll;
    double load = 0;
    // The first sample, or one where the total did not grow, gives 0 instead of dividing by zero.
    // Example: busy up 30 ticks while the total rose 120 gives 25.
    if (lastTotal && total > lastTotal)
        load = 100.0 * double(busy - lastBusy) / double(total - lastTotal);
    lastBusy = busy;
    lastTotal = total;
    return load;
}

Memory memory()
{
    Memory m;
    std::ifstream in("/proc/meminfo");
    std::string key, unit;
    uint64_t kb = 0;
    while (in >> key >> kb) {
        // Drops the unit after the number so the next read starts at a key; a key that never
        // appears leaves its field at 0.
        std::getline(in, unit);
        if (key == "MemTotal:")
            m.totalBytes = kb * 1024;
        else if (key == "MemAvailable:")
            m.availableBytes = kb * 1024;
    }
    return m;
}

std::optional<uint64_t> freeDiskBytes(const std::string &path)
{
    std::string where = path;
    // An empty path means the home folder, or / when HOME is unset or empty.
    if (where.empty()) {
        const char *home = getenv("HOME");
        where = home && *home ? home : "/";
    }
    struct statvfs fs {};
    if (statvfs(where.c_str(), &fs) != 0)
        return std::nullopt;
    // f_bavail counts the blocks free to unprivileged users, in units of f_frsize.
    return uint64_t(fs.f_bavail) * uint64_t(fs.f_frsize);
}

} // namespace systemstatus
