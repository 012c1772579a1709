/*
 * Runs the built program as a child process in a given home, with runtime and frame-share folders
 * of its own, and observes it from outside: this run's log file, its captured output and its
 * windows through xdotool. Without a running child, end() and kill() do nothing and windows()
 * returns an empty list.
 */
#include "realprogram.h"

#include "textfiles.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <csignal>

using namespace std::chrono_literals;

RealProgram::RealProgram(const std::string &home) : home(home) {}

RealProgram::~RealProgram()
{
    // end() returns false both for a child still running and for a non-zero exit; kill() then acts
    // only in the first case, because end() has already dropped an ended child.
    if (program && !end(60s))
        kill();
}

std::string RealProgram::logDirectory() const
{
    return home + "/.config/lumora/logs";
}

bool RealProgram::start(std::chrono::milliseconds timeout)
{
    // The sound client's runtime folder goes with the home too (without one
    // it makes a folder in /tmp that nobody removes).
    const std::string runtime = home + "/runtime";
    QDir().mkpath(QString::fromStdString(runtime));
    // Owner-only access (0700).
    QFile::setPermissions(QString::fromStdString(runtime),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(QString::fromStdString(home + "/frameshare"));
    // The log files present now are remembered so that log() can tell this run's file apart.
    logsBefore = listDirectory(logDirectory());
    // Cleared so that log() searches again for the new run's file.
    logPath.clear();
    program = std::make_unique<ChildProcess>(
        std::string(CORVANE_RUN_DIR) + "/corvane", std::vector<std::string>{},
        std::map<std::string, std::string>{{"HOME", home},
                                           {"XDG_RUNTIME_DIR", runtime},
                                           {"FRAMESHARE_DIR", home + "/frameshare"}},
        home + "/program.txt");
    // The wait stops at the "Loaded Modules:" line or at an early exit; the second check makes a
    // run that wrote the line and then ended count as a failure.
    return waitUntil([&] { return logSays("Loaded Modules:") || program->ended(); }, timeout) &&
           !program->ended();
}

void RealProgram::kill()
{
    if (!program)
        return;
    program->signal(SIGKILL);
    // Waits up to 20 s for the exit before program is dropped.
    program->waitForExit(20s);
    program.reset();
}

bool RealProgram::end(std::chrono::milliseconds timeout)
{
    if (!program)
        return true;
    program->signal(SIGTERM);
    const bool ended = waitUntil([&] { return program->ended(); }, timeout);
    // clean needs both an end within timeout and exit code 0.
    const bool clean = ended && program->waitForExit(0ms) == 0;
    // An ended child is dropped; one still running is kept so that kill() or the destructor can
    // deal with it.
    if (ended)
        program.reset();
    return clean;
}

std::string RealProgram::log() const
{
    // If several new files exist, the last one listed wins; while none has appeared nothing is
    // cached, and the next call looks again.
    if (logPath.empty()) {
        // This run's log is the file that was not there before it started.
        for (const std::string &name : listDirectory(logDirectory()))
            if (std::find(logsBefore.begin(), logsBefore.end(), name) == logsBefore.end())
                logPath = logDirectory() + "/" + name;
        if (logPath.empty())
            return std::string();
    }
    return readTextFile(logPath);
}

bool RealProgram::logSays(const std::string &text) const
{
    return log().find(text) != std::string::npos;
}

std::string RealProgram::output() const
{
    return readTextFile(home + "/program.txt");
}

std::vector<std::string> RealProgram::xdotool(const std::vector<std::string> &arguments)
{
    const std::string output = home + "/xdotool.txt";
    // Every call uses the same output file in the home; a non-zero exit or no exit within 20 s
    // gives an empty list.
    ChildProcess run("/usr/bin/xdotool", arguments, {}, output);
    if (run.waitForExit(20s) != 0)
        return {};
    return readLines(output);
}

std::vector<std::string> RealProgram::windows(const std::string &title)
{
    if (!program)
        return {};
    return xdotool({"search", "--onlyvisible", "--pid", std::to_string(program->pid()), "--name",
                    title});
}

bool RealProgram::pressUntil(const std::string &title, const std::string &keys,
                             const std::function<bool()> &opened,
                             std::chrono::milliseconds timeout)
{
    return waitUntil(
        [&] {
            // Each attempt focuses the first matching window, sends the keys and waits up to 5 s
            // for opened; a miss leads to another attempt until the outer wait gives up.
            const std::vector<std::string> found = windows(title);
            if (found.empty())
                return false;
            xdotool({"windowfocus", "--sync", found.front()});
            xdotool({"key", keys});
            return waitUntil(opened, 5s);
        },
        timeout);
}
