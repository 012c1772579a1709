/*
 * Installs a libobs log handler for the object's lifetime and puts back the one it replaced; each
 * message is formatted and appended under a mutex, and lines() and both contains() overloads
 * search a copy of that list.
 */
#include "logcapture.h"

#include <cstdio>

LogCapture::LogCapture()
{
    // The previous handler is read before ours is installed so the destructor can restore it;
    // nested captures therefore have to end in reverse order of creation.
    base_get_log_handler(&previous, &previousParam);
    base_set_log_handler(handler, this);
}

LogCapture::~LogCapture()
{
    base_set_log_handler(previous, previousParam);
}

void LogCapture::handler(int level, const char *format, va_list args,
                         void *param)
{
    char text[4096];
    // Messages longer than 4095 characters are cut off; vsnprintf always ends the buffer with a
    // zero.
    vsnprintf(text, sizeof(text), format, args);
    auto *self = static_cast<LogCapture *>(param);
    std::lock_guard<std::mutex> lock(self->mutex);
    self->captured.push_back({level, text});
}

std::vector<LogCapture::Line> LogCapture::lines() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return captured;
}

bool LogCapture::contains(const std::string &text) const
{
    for (const Line &line : lines()) {
        if (line.text.find(text) != std::string::npos)
            return true;
    }
    return false;
}

bool LogCapture::contains(int level, const std::string &text) const
{
    for (const Line &line : lines()) {
        if (line.level == level && line.text.find(text) != std::string::npos)
            return true;
    }
    return false;
}
