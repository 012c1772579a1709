/*
 * Builds and parses the timestamped names of log files, and uses the parsed key to find the oldest
 * file when pruning. profilerDumpName derives the companion file name from a log name.
 */
#include "logfiles.h"

#include <util/platform.h>

#include <cctype>
#include <cstdio>

namespace logfiles {

std::string datedFileName(const std::tm &t, const char *extension)
{
    char name[128];
    // The std::tm fields are offset: years count from 1900 and months from 0.
    snprintf(name, sizeof(name), "%d-%02d-%02d%c%02d-%02d-%02d.%s",
             t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, '_', t.tm_hour,
             t.tm_min, t.tm_sec, extension);
    return name;
}

// For example, "2024-05-06_21-30-00.txt" gives the digits "20240506213000". Groups are not padded,
// so "2024-5-6_1-2-3" gives 202456123, which sorts below every padded name.
std::optional<uint64_t> datedNameKey(const std::string &name)
{
    // Six digit groups; the character expected after each group.
    static const char separators[] = {'-', '-', '_', '-', '-', '\0'};

    std::string digits;
    size_t pos = 0;
    for (char separator : separators) {
        const size_t start = pos;
        while (pos < name.size() && isdigit(static_cast<unsigned char>(name[pos])))
            ++pos;
        if (pos == start)
            return std::nullopt;
        digits.append(name, start, pos - start);
        // The last group needs no separator after it, so any suffix may follow, such as ".txt" or
        // " crash.txt".
        if (separator != '\0') {
            if (pos >= name.size() || name[pos] != separator)
                return std::nullopt;
            ++pos;
        }
    }
    // More than 19 digits may not fit in uint64_t, so such a name gets no key and stoull is never
    // asked to overflow.
    if (digits.size() > 19)
        return std::nullopt;
    return std::stoull(digits);
}

void pruneOldest(const std::string &directory, uint64_t maxFiles)
{
    os_dir_t *dir = os_opendir(directory.c_str());
    if (!dir)
        return;

    uint64_t count = 0;
    std::optional<uint64_t> oldestKey;
    std::string oldestName;

    // A single pass counts the dated files and keeps the smallest key, so the directory's listing
    // order does not matter.
    while (os_dirent *entry = os_readdir(dir)) {
        if (entry->directory || entry->d_name[0] == '.')
            continue;
        const std::optional<uint64_t> key = datedNameKey(entry->d_name);
        if (!key)
            continue;
        ++count;
        if (!oldestKey || *key < *oldestKey) {
            oldestKey = key;
            oldestName = entry->d_name;
        }
    }
    os_closedir(dir);

    // Only one file goes per call, so a directory holding 12 dated files with a limit of 10 drops
    // to 11.
    if (count > maxFiles)
        os_unlink((directory + "/" + oldestName).c_str());
}

std::string profilerDumpName(const std::string &logName)
{
    // rfind finds the last dot, so "a.b.txt" becomes "a.b.csv.gz"; a dot at index 0, as in ".txt",
    // gives "".
    const size_t dot = logName.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    return logName.substr(0, dot) + ".csv.gz";
}

} // namespace logfiles
