#pragma once

// The runtime hands out wide texts (result texts, trace messages); the log
// and exception messages are UTF-8.

#include <cstddef>
#include <string>

namespace Plugin {

// At most maximumLength characters of text (fewer when its terminator comes
// first); null gives an empty string. Values that are no Unicode character
// become U+FFFD.
std::string ToUtf8(const wchar_t *text, size_t maximumLength = std::string::npos);

} // namespace Plugin
