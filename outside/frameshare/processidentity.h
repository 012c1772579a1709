#pragma once

// Telling a live process from a dead one whose id was given to another:
// the start time from /proc/<pid>/stat (clock ticks since boot).

#include <sys/types.h>

#include <cstdint>

namespace frameshare {

// Start time of pid, or 0 when the process does not exist.
uint64_t processStartTime(pid_t pid);
// True when pid is alive and started at startTime.
bool processIsSame(pid_t pid, uint64_t startTime);

} // namespace frameshare
