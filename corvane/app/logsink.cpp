/*
 * Formats each libobs log call into a fixed buffer and mirrors it to an attached debugger. It then
 * drops levels above LOG_INFO, passes the rest through a repeat filter keyed on the format pointer
 * and a byte sum, and writes each line with a time prefix. handle is the single entry point, and
 * logHandler adapts libobs's callback to it. Each shared resource has its own mutex; the locks are
 * taken one after another and never nested.
 */
#include "logsink.h"

#include <util/base.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Each byte counts as a signed char, so bytes above 0x7F add negative values; for example, "ab"
// sums to 97 + 98 = 195.
long byteSum(const char *text)
{
    long sum = 0;
    for (const char *p = text; *p; ++p)
        sum += static_cast<signed char>(*p);
    return sum;
}

// A message cut at the buffer's end may end inside a UTF-8 sequence: the
// partial character goes.
void dropPartialCharacter(char *text, size_t len)
{
    size_t start = len;
    // Back to the first byte of the last character (at most three
    // continuation bytes before it).
    while (start > 0 && len - start < 4 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start == 0)
        return;
    const unsigned char lead = static_cast<unsigned char>(text[start - 1]);
    // The lead byte's high bits give the sequence length, for example 3 for bytes 0xE0 to 0xEF. If
    // fewer bytes than that follow from the lead on, the lead byte becomes NUL and the partial
    // character is cut off.
    const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (len - (start - 1) < need)
        text[start - 1] = '\0';
}

} // namespace

LogSink::LogSink(std::ostream &file, DebuggerMirror mirror)
    : file(file), mirror(std::move(mirror))
{
}

std::string LogSink::timePrefix()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    // The milliseconds are the epoch milliseconds modulo 1000.
    const unsigned millis = static_cast<unsigned>(
        duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);

    std::tm local{};
    localtime_r(&seconds, &local);
    char buffer[80];
    size_t len = strftime(buffer, sizeof(buffer), "%T", &local);
    int extra = snprintf(buffer + len, sizeof(buffer) - len, ".%03u", millis);
    // If the milliseconds do not fit, only the "%T" part is kept.
    if (extra < 0 || len + size_t(extra) >= sizeof(buffer))
        buffer[len] = '\0';
    return std::string(buffer) + ": ";
}

void LogSink::logHandler(int level, const char *format, va_list args,
                         void *param)
{
    static_cast<LogSink *>(param)->handle(level, format, args);
}

void LogSink::handle(int level, const char *format, va_list args)
{
    char message[messageBufferSize];
    const int wanted = vsnprintf(message, sizeof(message), format, args);
    message[sizeof(message) - 1] = '\0';
    // A result of at least the buffer size means the text was cut to 4095 bytes, and only then can
    // a character be split.
    if (wanted >= int(sizeof(message)))
        dropPartialCharacter(message, sizeof(message) - 1);

    // The mirror runs before the level check, so debug lines reach the debugger. Both functions
    // must be set, and empty messages are not mirrored.
    if (mirror.attached && mirror.write && mirror.attached() && *message) {
        std::lock_guard<std::mutex> lock(mirrorMutex);
        mirror.write(std::string(message) + "\n");
    }

    if (level > LOG_INFO)
        return;

    if (!passRepeatFilter(format, message))
        return;

    writeMessage(message);
}

bool LogSink::passRepeatFilter(const char *format, const char *message)
{
    int dropped = 0;
    {
        std::lock_guard<std::mutex> lock(repeatMutex);
        const long sum = byteSum(message);

        // A repeat needs the same format pointer, meaning the same call site, and byte sums less
        // than 765 apart. repeatCount values 0 to 29 pass, so the original plus 30 repeats are
        // written and the 31st repeat is dropped.
        if (format == lastFormat &&
            std::labs(sum - lastSum) < repeatSumTolerance)
            return repeatCount++ < maxRepeats;

        // For example, 100 identical calls give 99 repeats, so repeatCount reaches 99 and 69 lines
        // are reported as dropped.
        if (repeatCount > maxRepeats)
            dropped = repeatCount - maxRepeats;
        lastFormat = format;
        lastSum = sum;
        repeatCount = 0;
    }

    // The summary is written after repeatMutex is released and before the new message, which
    // handle writes after this function returns.
    if (dropped > 0) {
        // With the time prefix the line reads
        // "HH:MM:SS.mmm: Last log entry repeated for N more lines".
        const std::string summary = "Last log entry repeated for " +
                                    std::to_string(dropped) + " more lines";
        writeLine(timePrefix(), summary.c_str(), summary.size());
    }
    return true;
}

void LogSink::writeMessage(const char *message)
{
    // The prefix is computed once, so every piece of one message carries the same time.
    const std::string prefix = timePrefix();
    const char *start = message;
    for (;;) {
        const char *newline = strchr(start, '\n');
        if (!newline) {
            writeLine(prefix, start, strlen(start));
            break;
        }
        size_t len = size_t(newline - start);
        // Strips the '\r' of a CRLF ending. A trailing line feed leaves an empty last piece, which
        // is written as the prefix alone.
        if (len > 0 && start[len - 1] == '\r')
            --len;
        writeLine(prefix, start, len);
        start = newline + 1;
    }
}

void LogSink::writeLine(const std::string &prefix, const char *text,
                        size_t len)
{
    // The lock is taken per line, so lines from different threads never interleave within a line.
    // Pieces of one message can still be separated by lines from other threads.
    std::lock_guard<std::mutex> lock(fileMutex);
    file << prefix;
    file.write(text, std::streamsize(len));
    file << '\n';
    // Each line is flushed, so the file holds everything up to the last message written.
    file.flush();
}
