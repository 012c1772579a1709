/*
 * Starts a program with posix_spawn and sends both its stdout and its stderr into one truncated
 * file. Its environment is the test's own, with the given entries overriding. The object keeps the
 * pid and a reaped flag. waitForExit polls waitpid with WNOHANG and sets that flag, and ended,
 * signal and the destructor all check it, so a reaped pid is never signalled or waited on again.
 * The destructor kills and reaps a child that is still running.
 */
#include "childprocess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

ChildProcess::ChildProcess(const std::string &program,
                           const std::vector<std::string> &arguments,
                           const std::map<std::string, std::string> &env,
                           const std::string &outputPath)
{
    std::map<std::string, std::string> merged;
    // Entries without '=' are skipped; for a duplicate name, the later entry wins.
    for (char **e = environ; *e; ++e) {
        const char *eq = strchr(*e, '=');
        if (eq)
            merged[std::string(*e, size_t(eq - *e))] = eq + 1;
    }
    for (const auto &entry : env)
        merged[entry.first] = entry.second;

    // envp and argv point into these strings' buffers, so the strings must live until posix_spawn
    // returns. Because merged is a std::map, the entries come out sorted by name.
    std::vector<std::string> envStrings;
    for (const auto &entry : merged)
        envStrings.push_back(entry.first + "=" + entry.second);
    std::vector<char *> envp;
    for (std::string &s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    // argv[0] is the program path exactly as given.
    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &s : argStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Order matters: fd 1 is opened on outputPath first, and only then is fd 2 duplicated from it,
    // so both streams share one file.
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // posix_spawn returns an error number instead of setting errno, which is why rc goes to
    // strerror below.
    const int rc = posix_spawn(&child, program.c_str(), &actions, nullptr,
                               argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // Throwing from the constructor means no destructor runs, so nothing is left to kill.
    if (rc != 0)
        throw std::runtime_error("cannot start " + program + ": " +
                                 strerror(rc));
}

ChildProcess::~ChildProcess()
{
    if (!reaped && child > 0) {
        ::kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
}

void ChildProcess::signal(int sig) const
{
    if (!reaped && child > 0)
        ::kill(child, sig);
}

bool ChildProcess::ended()
{
    // A zero timeout makes the deadline now, so this does one waitpid check and returns.
    waitForExit(std::chrono::milliseconds(0));
    return reaped;
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!reaped) {
        int status = 0;
        // waitpid returns 0 while the child runs. Any other result also just keeps polling until
        // the deadline.
        const pid_t r = waitpid(child, &status, WNOHANG);
        if (r == child) {
            reaped = true;
            // A child killed by a signal is reaped but leaves exitCode empty, so this and every
            // later call return nullopt.
            if (WIFEXITED(status))
                exitCode = WEXITSTATUS(status);
            return exitCode;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        // Polls every 20 ms, so a 100 ms timeout gives about five checks.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return exitCode;
}

bool waitUntil(const std::function<bool()> &condition,
               std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the deadline, so a condition that already holds returns true
    // even with a zero timeout.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}
