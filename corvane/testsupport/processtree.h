#pragma once

// This process and its descendants, as /proc shows them: for tests and
// benchmarks that look at child processes (web-page renderers).

#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>

namespace processtree {

struct Process {
    pid_t pid;
    pid_t parent;
    std::string commandLine; // arguments joined by blanks
};

// All descendants of root (children, grandchildren, ...).
std::vector<Process> descendants(pid_t root);

// CPU time (user + system) of root and its living descendants, nanoseconds.
uint64_t cpuNs(pid_t root);
// Proportional set size of root and its descendants, bytes. Depends on what
// other processes map as well (shared libraries).
uint64_t pssBytes(pid_t root);
// Memory private to root and its descendants (not shared with anything),
// bytes: unaffected by other processes, so fit for leak checks.
uint64_t privateBytes(pid_t root);

} // namespace processtree
