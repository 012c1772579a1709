/*
 * Formats printf-style text into a std::string by measuring its length first and then printing
 * into a buffer of exactly that size.
 */
#include "base/pluginlog.h"

#include <cstdio>
#include <vector>

namespace Plugin {

std::string FormatV(const char *format, va_list args)
{
    va_list measure;
    // The measuring call consumes a va_list, so it works on a copy and args stays usable for the
    // real print.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0)
        return std::string();
    std::vector<char> text(size_t(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    return std::string(text.data(), size_t(length));
}

std::string Format(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    return text;
}

} // namespace Plugin
