#pragma once

// The program's log file and profiler dump.
//
// Created at process entry (unopened); open() starts writing the dated
// file "lumora/logs/<date>_<time>.txt" and installs the log handler.
// Destroying the object puts libobs's default handler back before the
// stream goes, so late lines never reach a closed file.

#include "logsink.h"

#include <fstream>
#include <memory>
#include <string>

#include <util/base.h>

struct profiler_snapshot;
typedef struct profiler_snapshot profiler_snapshot_t;

class AppLog {
public:
    AppLog();
    ~AppLog();

    AppLog(const AppLog &) = delete;
    AppLog &operator=(const AppLog &) = delete;

    // Opens the dated file below logDirectory (normally "lumora/logs"),
    // prunes that directory to maxLogs dated files and installs the
    // handler. On failure logs "Failed to open log file" and keeps the
    // default handler.
    bool open(const std::string &logDirectory, uint64_t maxLogs);

    // The dated file name (not the path); "" until open() succeeded.
    const std::string &currentName() const { return name; }

    // Writes the snapshot as compressed CSV into profilerDirectory, named
    // after the log. Logs a warning when the file cannot be written.
    void writeProfilerDump(profiler_snapshot_t *snapshot,
                           const std::string &profilerDirectory) const;

private:
    log_handler_t defaultHandler = nullptr;
    void *defaultParam = nullptr;
    std::fstream stream;
    std::unique_ptr<LogSink> sink;
    std::string name;
};
