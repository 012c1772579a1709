#pragma once

// Names of the dated log and profiler files, and pruning of old ones.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace logfiles {

// "2024-05-06_21-30-00.txt" for the given local time.
std::string datedFileName(const std::tm &localTime, const char *extension);

// The sortable key of a name that begins with the dated pattern
// (digits-digits-digits_digits-digits-digits): the six digit groups
// concatenated as written. No key for any other name.
std::optional<uint64_t> datedNameKey(const std::string &name);

// Deletes the oldest dated file of directory when it holds more than
// maxFiles of them. At most one file goes per call; other files (and
// directories, and hidden names) are never touched.
void pruneOldest(const std::string &directory, uint64_t maxFiles);

// The profiler dump file for a log name: the name without its extension
// plus ".csv.gz". "" when the log name has no "." or nothing before it.
std::string profilerDumpName(const std::string &logName);

} // namespace logfiles
