/*
 * Writes the program's log to a dated file and installs a LogSink as libobs's log handler. The
 * constructor remembers the previous handler, and the destructor restores it only if open()
 * installed the sink. open() names the file from local time and prunes old logs once the new file
 * is open. writeProfilerDump derives its file name from that log name.
 */
#include "applog.h"

#include "logfiles.h"

#include "platform/debugger.h"

#include <util/profiler.h>

#include <ctime>

AppLog::AppLog()
{
    base_get_log_handler(&defaultHandler, &defaultParam);
}

AppLog::~AppLog()
{
    if (sink)
        base_set_log_handler(defaultHandler, defaultParam);
}

bool AppLog::open(const std::string &logDirectory, uint64_t maxLogs)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string fileName = logfiles::datedFileName(local, "txt");

    if (!logDirectory.empty())
        stream.open(logDirectory + "/" + fileName,
                    std::ios::in | std::ios::out | std::ios::trunc);
    // An empty directory leaves the stream closed, so that case fails here as well.
    if (!stream.is_open()) {
        blog(LOG_ERROR, "Failed to open log file");
        return false;
    }

    name = fileName;
    logfiles::pruneOldest(logDirectory, maxLogs);

    sink = std::make_unique<LogSink>(
        stream, LogSink::DebuggerMirror{debugger::attached, debugger::write});
    base_set_log_handler(LogSink::logHandler, sink.get());
    return true;
}

void AppLog::writeProfilerDump(profiler_snapshot_t *snapshot,
                               const std::string &profilerDirectory) const
{
    const std::string dumpName = logfiles::profilerDumpName(name);
    if (dumpName.empty() || profilerDirectory.empty())
        return;
    const std::string path = profilerDirectory + "/" + dumpName;
    if (!profiler_snapshot_dump_csv_gz(snapshot, path.c_str()))
        blog(LOG_WARNING, "Could not save profiler data to '%s'",
             path.c_str());
}
