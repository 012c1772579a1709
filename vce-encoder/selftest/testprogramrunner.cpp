#include "selftest/testprogramrunner.h"

#include "base/pluginlog.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace Plugin::AMD {

namespace {

using Clock = std::chrono::steady_clock;

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return fd; }
    void reset()
    {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }

private:
    int fd = -1;
};

// Our environment with the extra variables added or replaced.
std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string> &extra)
{
    std::vector<std::string> entries;
    for (char **entry = environ; entry && *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (extra.find(name) == extra.end())
            entries.push_back(text);
    }
    for (const auto &[name, value] : extra)
        entries.push_back(name + "=" + value);
    return entries;
}

// Kills the child with everything it started (its own process group) and
// reaps it.
// A child stuck in the kernel (a driver call) does not die at once: the
// wait is limited too, and such a child is left behind with a log line
// rather than holding up the caller for good.
void KillAndReap(pid_t child)
{
    kill(-child, SIGKILL);
    kill(child, SIGKILL);
    const auto giveUp = Clock::now() + std::chrono::seconds(1);
    for (;;) {
        int status = 0;
        const pid_t reaped = waitpid(child, &status, WNOHANG);
        if (reaped == child || (reaped < 0 && errno != EINTR))
            return;
        if (Clock::now() >= giveUp) {
            blog(LOG_ERROR, "[AMF] The AMF test subprocess (pid %d) did not end when killed.",
                 int(child));
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int Remaining(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

// Logs what the child writes until it closes its output; false when the
// deadline passes first.
bool ReadUntilClosed(int fd, Clock::time_point deadline)
{
    char chunk[TestProgramRunner::ChunkSize];
    for (;;) {
        // Checked before each read: a child that writes without a pause
        // would otherwise never let the deadline come.
        if (Clock::now() >= deadline)
            return false;
        pollfd waiting{fd, POLLIN, 0};
        const int ready = poll(&waiting, 1, Remaining(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return false;
        if (ready < 0)
            return true; // nothing more can be read
        const ssize_t count = read(fd, chunk, sizeof(chunk));
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (count <= 0)
            return true;
        // The log puts its own line end after each chunk.
        int length = int(count);
        if (chunk[length - 1] == '\n')
            --length;
        if (length > 0)
            blog(LOG_ERROR, "%.*s", length, chunk);
    }
}

} // namespace

TestProgramRunner::TestProgramRunner(std::string program,
                                     std::map<std::string, std::string> environment,
                                     std::chrono::milliseconds readDeadline,
                                     std::chrono::milliseconds exitWait)
    : program(std::move(program)),
      environment(std::move(environment)),
      readDeadline(readDeadline),
      exitWait(exitWait)
{
}

TestProgramRunner::Result TestProgramRunner::Run()
{
    // Neither end may leak into other children (made close-on-exec at
    // once, so another thread starting a program cannot catch them); the
    // child gets the write end as its standard output only.
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return {Outcome::PipeNotCreated, errno};
    FileDescriptor readEnd(ends[0]), writeEnd(ends[1]);

    if (program.empty())
        return {Outcome::NotStarted, ENOENT};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDOUT_FILENO);
    // Nothing else of ours: a descriptor it kept (another child's pipe, a
    // socket) would keep that open for as long as the program runs.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    // A group of its own, so that a stuck child goes with what it started.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                              POSIX_SPAWN_SETPGROUP);

    const std::vector<std::string> variables = ChildEnvironment(environment);
    std::vector<char *> envp;
    for (const std::string &variable : variables)
        envp.push_back(const_cast<char *>(variable.c_str()));
    envp.push_back(nullptr);
    char *argv[] = {const_cast<char *>(program.c_str()), nullptr};

    pid_t child = -1;
    const int error =
        posix_spawn(&child, program.c_str(), &actions, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return {Outcome::NotStarted, error};
    writeEnd.reset();

    if (!ReadUntilClosed(readEnd.get(), Clock::now() + readDeadline)) {
        KillAndReap(child);
        return {Outcome::ReadDeadlinePassed, 0};
    }

    const Clock::time_point exitDeadline = Clock::now() + exitWait;
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child) {
            if (WIFEXITED(status))
                return {Outcome::Exited, WEXITSTATUS(status)};
            return {Outcome::Signalled, WTERMSIG(status)};
        }
        if (ended < 0 && errno != EINTR)
            return {Outcome::Signalled, 0}; // reaped elsewhere: how it ended is unknown
        if (Clock::now() >= exitDeadline) {
            KillAndReap(child);
            return {Outcome::ExitWaitPassed, 0};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace Plugin::AMD
