#include "runtime/customwriter.h"

#include "base/pluginlog.h"

#include <cwchar>
#include <string>

namespace Plugin::AMD {

namespace {

// The message's characters (code points) as UTF-8, at most
// CustomWriter::MaximumLength of them. Converted here rather than by the
// log's "%ls", which depends on the process locale and drops the whole line
// for a character the locale cannot show.
std::string ToUtf8(const wchar_t *message)
{
    std::string text;
    if (!message)
        return text;
    const size_t length = wcsnlen(message, CustomWriter::MaximumLength);
    text.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        char32_t c = char32_t(message[i]);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80) {
            text += char(c);
        } else if (c < 0x800) {
            text += char(0xC0 | (c >> 6));
            text += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            text += char(0xE0 | (c >> 12));
            text += char(0x80 | ((c >> 6) & 0x3F));
            text += char(0x80 | (c & 0x3F));
        } else {
            text += char(0xF0 | (c >> 18));
            text += char(0x80 | ((c >> 12) & 0x3F));
            text += char(0x80 | ((c >> 6) & 0x3F));
            text += char(0x80 | (c & 0x3F));
        }
    }
    return text;
}

} // namespace

void CustomWriter::Write(const wchar_t * /*scope*/, const wchar_t *message)
{
    const std::string text = ToUtf8(message);
    PLOG_DEBUG("%.*s", int(text.size()), text.c_str());
}

void CustomWriter::Flush()
{
}

} // namespace Plugin::AMD
