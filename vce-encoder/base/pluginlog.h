#pragma once

// Logging of the encoder module: every line goes to the libobs log and
// starts with "[AMF] ". Levels are libobs's (LOG_ERROR, LOG_WARNING,
// LOG_INFO, LOG_DEBUG).

#include <util/base.h>

#include <cstdarg>
#include <string>

#define PLOG(level, format, ...) blog(level, "[AMF] " format, ##__VA_ARGS__)
#define PLOG_ERROR(format, ...) PLOG(LOG_ERROR, format, ##__VA_ARGS__)
#define PLOG_WARNING(format, ...) PLOG(LOG_WARNING, format, ##__VA_ARGS__)
#define PLOG_INFO(format, ...) PLOG(LOG_INFO, format, ##__VA_ARGS__)
#define PLOG_DEBUG(format, ...) PLOG(LOG_DEBUG, format, ##__VA_ARGS__)

namespace Plugin {

// printf-style formatting into a string of any length (exception messages
// and log lines built in steps).
std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char *format, va_list args);

} // namespace Plugin
