#include "webrenderers.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <util/base.h>

namespace {

struct ProcessInfo {
    pid_t parent = 0;
    long threads = 0;
    std::string commandLine;
};

// Parent and thread count from /proc/<pid>/stat (the command name in
// parentheses may itself hold blanks and parentheses).
bool readStat(pid_t pid, ProcessInfo &info)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return false;
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    std::vector<std::string> fields;
    while (rest >> field)
        fields.push_back(field);
    // fields[0] is the state (stat field 3): parent is field 4, threads 20.
    if (fields.size() < 18)
        return false;
    info.parent = pid_t(std::atol(fields[1].c_str()));
    info.threads = std::atol(fields[17].c_str());
    return true;
}

// The command line, arguments separated by blanks.
std::string commandLineOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
    std::string all, argument;
    while (std::getline(in, argument, '\0'))
        all += argument + ' ';
    return all;
}

std::map<pid_t, ProcessInfo> allProcesses()
{
    std::map<pid_t, ProcessInfo> processes;
    DIR *dir = opendir("/proc");
    if (!dir)
        return processes;
    while (dirent *entry = readdir(dir)) {
        char *end = nullptr;
        const long pid = strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end)
            continue;
        ProcessInfo info;
        if (readStat(pid_t(pid), info)) {
            info.commandLine = commandLineOf(pid_t(pid));
            processes[pid_t(pid)] = info;
        }
    }
    closedir(dir);
    return processes;
}

bool descendsFrom(pid_t pid, pid_t root, const std::map<pid_t, ProcessInfo> &all)
{
    for (int depth = 0; depth < 64; ++depth) {
        auto it = all.find(pid);
        if (it == all.end() || it->second.parent <= 1)
            return false;
        if (it->second.parent == root)
            return true;
        pid = it->second.parent;
    }
    return false;
}

// A renderer, or a zygote or a process forked from one (renderers carry
// their zygote's command line); not the engine's GPU or utility helpers.
bool isRendererLike(const std::string &commandLine)
{
    const std::string executable = commandLine.substr(0, commandLine.find(' '));
    if (executable.find("QtWebEngineProcess") == std::string::npos)
        return false;
    return commandLine.find("--type=renderer") != std::string::npos ||
           commandLine.find("--type=zygote") != std::string::npos;
}

} // namespace

namespace webrenderers {

// The page engine forks its renderers from single-threaded "zygote"
// helpers, and renderers show up with the zygote's command line. Renderers
// run threads of their own; the zygotes are kept, as the engine could not
// start pages again without them.
std::vector<pid_t> ownRenderers()
{
    const pid_t self = getpid();
    const auto all = allProcesses();
    std::vector<pid_t> renderers;
    for (const auto &[pid, info] : all) {
        if (isRendererLike(info.commandLine) && info.threads > 1 &&
            descendsFrom(pid, self, all))
            renderers.push_back(pid);
    }
    return renderers;
}

int endOwnRenderers()
{
    int ended = 0;
    for (const pid_t pid : ownRenderers()) {
        if (kill(pid, SIGKILL) == 0)
            ++ended;
    }
    if (ended)
        blog(LOG_INFO, "[HX2] ended %d page renderer process(es)", ended);
    return ended;
}

} // namespace webrenderers
