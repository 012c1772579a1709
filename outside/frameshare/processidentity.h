#pragma once

// Telling a live process from a dead one whose id was given to another:
// the start time from /proc/<pid>/stat (clock ticks since boot).

#include <sys/types.h>

#include <cstdint>

namespace frameshare
{

// Start time of pid, or 0 when the process does not exist (or cannot be
// read: see processLiveness for telling the two apart).
uint64_t processStartTime(pid_t pid);
// True when pid is alive and started at startTime.
bool processIsSame(pid_t pid, uint64_t startTime);

enum class Liveness {
    Alive,   // pid runs and started at that time
    Gone,    // no such process, a zombie, or another one with its id
    Unknown, // /proc could not be read (out of files, a restricted /proc)
};
// Only Gone is a reason to clear what the process left.
Liveness processLiveness(pid_t pid, uint64_t startTime);

} // namespace frameshare
