/*
 * Walks /proc to find a process's descendants through each process's parent id, then sums CPU time
 * or memory over that tree. Every query rereads /proc, so a process that ends between steps just
 * contributes nothing. Stat fields are indexed from the state, the first field after the command
 * name.
 */
#include "processtree.h"

#include <dirent.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace processtree {

namespace {

// The fields of a /proc/.../stat file after the command name (field 3, the
// state, comes first); empty when the process is gone. The name goes to
// *name when asked for.
std::vector<std::string> statFileFields(const std::string &path, std::string *name = nullptr)
{
    std::ifstream stat(path);
    std::string content;
    std::getline(stat, content);
    // The command name is in parentheses and may hold blanks.
    const size_t open = content.find('(');
    // rfind, because the name itself may contain ')'; only the last one ends it.
    const size_t close = content.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return {};
    if (name)
        *name = content.substr(open + 1, close - open - 1);
    // close + 2 skips the ')' and the blank after it: for "42 (my app) S 1 ..." the fields start
    // with "S" and "1".
    std::istringstream rest(content.substr(close + 2));
    std::vector<std::string> fields;
    for (std::string field; rest >> field;)
        fields.push_back(field);
    return fields;
}

std::vector<std::string> statFields(pid_t pid)
{
    return statFileFields("/proc/" + std::to_string(pid) + "/stat");
}

// utime + stime (fields 14 and 15) in nanoseconds.
uint64_t cpuOf(const std::vector<std::string> &fields)
{
    // fields[11] and fields[12] are stat fields 14 and 15; fewer than 13 fields, as for a vanished
    // process, yields 0.
    if (fields.size() < 13)
        return 0;
    const uint64_t ticks = std::stoull(fields[11]) + std::stoull(fields[12]);
    // 250 ticks at 100 ticks per second give 250 * 10^9 / 100 = 2,500,000,000 ns.
    return ticks * 1000000000ull / uint64_t(sysconf(_SC_CLK_TCK));
}

// pid -> parent pid of every process.
std::map<pid_t, pid_t> parents()
{
    std::map<pid_t, pid_t> result;
    DIR *proc = opendir("/proc");
    if (!proc)
        return result;
    while (dirent *entry = readdir(proc)) {
        // Non-numeric entries such as "self" parse to 0 and are skipped.
        const pid_t pid = pid_t(atoi(entry->d_name));
        if (pid <= 0)
            continue;
        const std::vector<std::string> fields = statFields(pid);
        if (fields.size() > 1)
            result[pid] = pid_t(std::stol(fields[1])); // field 4
    }
    closedir(proc);
    return result;
}

std::vector<pid_t> treeOf(pid_t root)
{
    const std::map<pid_t, pid_t> parent = parents();
    std::vector<pid_t> tree{root};
    // Breadth-first: tree grows while it is scanned, so it is indexed rather than iterated, since
    // push_back may invalidate iterators. The root always comes first, even if it is gone.
    for (size_t i = 0; i < tree.size(); ++i) {
        for (const auto &entry : parent) {
            if (entry.second == tree[i])
                tree.push_back(entry.first);
        }
    }
    return tree;
}

std::string commandLine(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
    std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Arguments are NUL-separated, the last one included, so the result normally ends with a
    // blank.
    for (char &c : raw) {
        if (c == '\0')
            c = ' ';
    }
    return raw;
}

} // namespace

std::vector<Process> descendants(pid_t root)
{
    std::vector<Process> result;
    const std::map<pid_t, pid_t> parent = parents();
    const std::vector<pid_t> tree = treeOf(root);
    // Index 0 is the root and is left out; a descendant missing from this second snapshot of
    // parents gets parent 0.
    for (size_t i = 1; i < tree.size(); ++i) {
        const auto it = parent.find(tree[i]);
        result.push_back({tree[i], it == parent.end() ? 0 : it->second,
                          commandLine(tree[i])});
    }
    return result;
}

uint64_t cpuNs(pid_t root)
{
    uint64_t total = 0;
    // The root counts too; a process that vanished adds 0.
    for (pid_t pid : treeOf(root))
        total += cpuOf(statFields(pid));
    return total;
}

uint64_t threadCpuNs(pid_t pid, const std::vector<std::string> &namePrefixes)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(tasks.c_str());
    if (!dir)
        return 0;
    uint64_t total = 0;
    while (dirent *entry = readdir(dir)) {
        // Task entries are thread ids; "." and ".." parse to 0 and are skipped.
        if (atoi(entry->d_name) <= 0)
            continue;
        std::string name;
        const std::vector<std::string> fields =
            statFileFields(tasks + "/" + entry->d_name + "/stat", &name);
        for (const std::string &prefix : namePrefixes) {
            // The break makes a thread that matches several prefixes count once; an empty prefix
            // matches every thread.
            if (name.compare(0, prefix.size(), prefix) == 0) {
                total += cpuOf(fields);
                break;
            }
        }
    }
    closedir(dir);
    return total;
}

namespace {

// Sum of the smaps_rollup fields named (e.g. "Pss:") over the tree, bytes.
uint64_t rollupBytes(pid_t root, std::initializer_list<const char *> fields)
{
    uint64_t total = 0;
    for (pid_t pid : treeOf(root)) {
        std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
        for (std::string line; std::getline(rollup, line);) {
            for (const char *field : fields) {
                const size_t len = strlen(field);
                // A line such as "Pss:   2048 kB" adds 2048 * 1024 bytes; stoull skips the leading
                // blanks and stops at " kB". The colon is part of the match, so "Pss_Anon:" is not
                // taken for "Pss:". A process whose file cannot be opened adds nothing.
                if (line.compare(0, len, field) == 0)
                    total += std::stoull(line.substr(len)) * 1024;
            }
        }
    }
    return total;
}

} // namespace

uint64_t pssBytes(pid_t root)
{
    return rollupBytes(root, {"Pss:"});
}

uint64_t anonymousBytes(pid_t root)
{
    return rollupBytes(root, {"Anonymous:"});
}

} // namespace processtree
