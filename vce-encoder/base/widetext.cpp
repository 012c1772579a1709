/*
 * Encodes a wide string as UTF-8 one code point at a time, treating each wchar_t as one code
 * point.
 */
#include "base/widetext.h"

#include <cwchar>

namespace Plugin {

std::string ToUtf8(const wchar_t *text, size_t maximumLength)
{
    std::string out;
    if (!text)
        return out;
    const size_t length = wcsnlen(text, maximumLength);
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        char32_t c = char32_t(text[i]);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace Plugin
