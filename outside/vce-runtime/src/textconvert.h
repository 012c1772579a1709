#pragma once

// UTF-8 <-> wide text (wchar_t holds one code point here). Invalid UTF-8
// bytes become U+FFFD.

#include <string>

namespace vcert {

std::wstring fromUtf8(const std::string &text);
std::string toUtf8(const std::wstring &text);

} // namespace vcert
