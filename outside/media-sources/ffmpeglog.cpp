#include "ffmpeglog.h"

extern "C" {
#include <libavutil/log.h>
}

#include <util/base.h>
#include <util/platform.h>

#include <cstring>
#include <mutex>
#include <string>

namespace
{

std::mutex limitMutex;
uint64_t intervalStart = 0;
int linesThisInterval = 0;
uint64_t suppressed = 0;

int obsLevel(int ffmpegLevel)
{
    if (ffmpegLevel <= AV_LOG_ERROR)
        return LOG_ERROR;
    if (ffmpegLevel <= AV_LOG_WARNING)
        return LOG_WARNING;
    if (ffmpegLevel <= AV_LOG_INFO)
        return LOG_INFO;
    return LOG_DEBUG;
}

void emit(int level, const std::string &text)
{
    uint64_t held = 0;
    {
        std::lock_guard<std::mutex> lock(limitMutex);
        const uint64_t now = os_gettime_ns();
        if (intervalStart == 0 || now - intervalStart >= FfmpegLog::intervalNs) {
            held = suppressed;
            suppressed = 0;
            intervalStart = now;
            linesThisInterval = 0;
        }
        if (linesThisInterval >= FfmpegLog::linesPerInterval) {
            ++suppressed;
            return;
        }
        ++linesThisInterval;
    }
    if (held)
        blog(LOG_WARNING, "[ffmpeg] %llu more messages were not logged", (unsigned long long)held);
    blog(obsLevel(level), "[ffmpeg] %s", text.c_str());
}

void callback(void *context, int level, const char *format, va_list args)
{
    if (level > av_log_get_level())
        return;
    // Each piece is a line of its own. Gathering the pieces of a message
    // per thread would need thread-local storage in this module, which
    // would outlive it in threads that go on after libobs unloads it.
    char line[1024];
    int printPrefix = 1;
    av_log_format_line2(context, level, format, args, line, sizeof(line), &printPrefix);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (!text.empty())
        emit(level, text);
}

} // namespace

void FfmpegLog::route() { av_log_set_callback(&callback); }

void FfmpegLog::restore() { av_log_set_callback(&av_log_default_callback); }
