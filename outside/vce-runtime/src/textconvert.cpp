/*
 * Converts between UTF-8 bytes and wide strings holding one code point per wchar_t, putting U+FFFD
 * in place of input it cannot convert.
 */
#include "textconvert.h"

namespace vcert {

std::wstring fromUtf8(const std::string &text)
{
    std::wstring out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        int extra = -1;
        char32_t cp = 0;
        // The lead byte gives the count of continuation bytes: 0xxxxxxx none, 110xxxxx one,
        // 1110xxxx two, 11110xxx three; any other lead leaves extra at -1, which is invalid.
        if (lead < 0x80) {
            extra = 0;
            cp = lead;
        } else if ((lead >> 5) == 0x6) {
            extra = 1;
            cp = lead & 0x1F;
        } else if ((lead >> 4) == 0xE) {
            extra = 2;
            cp = lead & 0x0F;
        } else if ((lead >> 3) == 0x1E) {
            extra = 3;
            cp = lead & 0x07;
        }
        // A sequence cut off by the end of the text is invalid too. Example: C3 A9 starts with
        // 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        bool valid = extra >= 0 && i + size_t(extra) < text.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const unsigned char c = static_cast<unsigned char>(text[i + k]);
            valid = (c >> 6) == 0x2;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!valid) {
            out.push_back(L'\uFFFD');
            // Only one byte is skipped, so decoding picks up again at the next byte and each bad
            // byte yields its own U+FFFD.
            ++i;
            continue;
        }
        out.push_back(static_cast<wchar_t>(cp));
        i += size_t(extra) + 1;
    }
    return out;
}

std::string toUtf8(const std::wstring &text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t w : text) {
        char32_t cp = static_cast<char32_t>(w);
        // Values past the Unicode range, including a negative wchar_t read as a large char32_t,
        // become U+FFFD.
        if (cp > 0x10FFFF)
            cp = 0xFFFD;
        // Example: 0xE9 is below 0x800, so it gives 0xC0 | 0x03 = C3 and 0x80 | 0x29 = A9.
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

} // namespace vcert
