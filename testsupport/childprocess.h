#pragma once

// Runs a program as a child process with extra environment variables, for
// tests that drive the real binaries.

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

class ChildProcess {
public:
    // Starts program with arguments; env entries are added to (or replace
    // those of) the test's own environment. Output goes to outputPath.
    ChildProcess(const std::string &program,
                 const std::vector<std::string> &arguments,
                 const std::map<std::string, std::string> &env,
                 const std::string &outputPath = "/dev/null");
    ~ChildProcess(); // kills the child if it still runs

    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    pid_t pid() const { return child; }
    // Sends sig unless the child has already been reaped (its pid may
    // belong to another process by then).
    void signal(int sig) const;
    // Whether the child has ended; it is reaped then.
    bool ended();

    // The exit code once the child has exited normally (again on every
    // later call); nothing on timeout or when it died of a signal.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);

private:
    pid_t child = -1;
    bool reaped = false;
    std::optional<int> exitCode;
};

// Polls condition every 50 ms until it holds or timeout passes.
bool waitUntil(const std::function<bool()> &condition,
               std::chrono::milliseconds timeout);
