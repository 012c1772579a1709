#pragma once

// Texts of the settings view. A module text may name other keys between
// two "\@" marks ("Bitrate of \@Utility.Automatic\@ mode"); each is replaced
// by that key's own text, one level deep. A key without text shows as
// itself.

#include <functional>
#include <string>

namespace Plugin {
namespace Interface {

// The expanded module text of the key; looked up once per key and kept for
// the life of the process (the pointer stays valid).
const char *LabelText(const char *key);

// The expansion itself: every "\@key\@" in the text replaced by lookup(key).
// An opening mark without its closing one stays as it is.
std::string ExpandLabelMarks(const std::string &text,
                             const std::function<std::string(const std::string &)> &lookup);

} // namespace Interface
} // namespace Plugin
