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
// CPU time of the threads of one process whose names start with one of the
// prefixes (names as /proc shows them, at most 15 characters), nanoseconds.
uint64_t threadCpuNs(pid_t pid, const std::vector<std::string> &namePrefixes);
// Proportional set size of root and its descendants, bytes. Depends on what
// other processes map as well (shared libraries).
uint64_t pssBytes(pid_t root);
// Anonymous memory (heap, stacks; no file pages) of root and its
// descendants, bytes. Unlike PSS or private file pages it does not move
// when other processes map the same libraries, so it suits leak checks.
uint64_t anonymousBytes(pid_t root);

} // namespace processtree
