#pragma once

// The program's log handler: every libobs log line (from any thread) goes
// through here into the dated log file.
//
//  - each line carries the local time ("%T.mmm: ") as prefix;
//  - debug lines (level 400) never reach the file;
//  - floods of repeats (same call site, almost the same text) are cut after
//    30 lines and summarised when the next different message arrives;
//  - a message with line feeds becomes one file line per piece;
//  - when a debugger is attached, every line (debug included) is mirrored
//    to it before filtering.
//
// The debugger mirror, the repeat filter and the file writes each have
// their own lock; no lock is held while another is taken.

#include <cstdarg>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>

class LogSink {
public:
    struct DebuggerMirror {
        std::function<bool()> attached;
        std::function<void(const std::string &line)> write;
    };

    static constexpr int maxRepeats = 30;
    static constexpr long repeatSumTolerance = 765;
    static constexpr size_t messageBufferSize = 4096;

    // The stream must outlive the sink (or the sink's uninstallation).
    LogSink(std::ostream &file, DebuggerMirror mirror);

    void handle(int level, const char *format, va_list args);

    // libobs's log_handler_t; param is the LogSink.
    static void logHandler(int level, const char *format, va_list args,
                           void *param);

    // "HH:MM:SS.mmm: " of the current local time.
    static std::string timePrefix();

private:
    // Returns false when the message is a repeat beyond the limit.
    bool passRepeatFilter(const char *format, const char *message);
    void writeLine(const std::string &prefix, const char *text, size_t len);
    void writeMessage(const char *message);

    std::ostream &file;
    DebuggerMirror mirror;

    std::mutex mirrorMutex;
    std::mutex repeatMutex;
    std::mutex fileMutex;

    // repeat filter state, under repeatMutex
    const char *lastFormat = nullptr;
    long lastSum = 0;
    int repeatCount = 0;
};
