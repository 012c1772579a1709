#pragma once

// The built program run as an operator runs it, in a home of its own, and
// watched from outside: its log, its windows (xdotool), its end. For tests
// and benchmarks of whole runs; the caller prepares the home's settings.

#include "childprocess.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class RealProgram {
public:
    explicit RealProgram(const std::string &home);
    // A program still running is ended in order, and killed when it does
    // not end.
    ~RealProgram();

    RealProgram(const RealProgram &) = delete;
    RealProgram &operator=(const RealProgram &) = delete;

    // Starts a run; true once it has loaded its modules (its log says so).
    bool start(std::chrono::milliseconds timeout);
    bool running() const { return program != nullptr; }
    pid_t pid() const { return program ? program->pid() : -1; }
    // Ends the run with SIGKILL, as a crash or a power cut would.
    void kill();
    // Asks the run to end (SIGTERM); true when it ended with exit code 0.
    bool end(std::chrono::milliseconds timeout);

    // The log of the current (or last) run; empty before one started.
    std::string log() const;
    bool logSays(const std::string &text) const;
    // What the run printed on its standard output and error.
    std::string output() const;

    // The ids of the run's visible windows whose title matches the regular
    // expression.
    std::vector<std::string> windows(const std::string &title);
    // Presses keys ("ctrl+alt+1") on the window titled title (given the
    // focus first: without a window manager the program's own windows may
    // take it) until opened() holds; false after timeout.
    bool pressUntil(const std::string &title, const std::string &keys,
                    const std::function<bool()> &opened, std::chrono::milliseconds timeout);

private:
    std::vector<std::string> xdotool(const std::vector<std::string> &arguments);
    std::string logDirectory() const;

    std::string home;
    std::unique_ptr<ChildProcess> program;
    mutable std::string logPath; // found on the first read
    std::vector<std::string> logsBefore;
};
