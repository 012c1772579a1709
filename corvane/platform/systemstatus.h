#pragma once

// Machine figures for the status line: processor load, physical memory and
// the free space of the user's disk.

#include <cstdint>
#include <optional>
#include <string>

namespace systemstatus {

// The share of processor time spent busy since the previous sample, in
// percent (0 on the first sample).
class CpuLoad {
public:
    double sample();

private:
    uint64_t lastBusy = 0;
    uint64_t lastTotal = 0;
};

struct Memory {
    uint64_t availableBytes = 0;
    uint64_t totalBytes = 0;
};
Memory memory();

// Bytes the user may still write on the file system holding path (the home
// folder by default); nothing when it cannot be queried.
std::optional<uint64_t> freeDiskBytes(const std::string &path = std::string());

} // namespace systemstatus
