/*
 * Expands label texts that embed other keys between two marks, and caches the result per key.
 * ExpandLabelMarks scans with a caller-supplied lookup. LabelText uses obs_module_text both for
 * the outer key and as the lookup for embedded keys, so marks inside an embedded text are left
 * unexpanded.
 */
#include "binding/labeltext.h"

#include <obs-module.h>

#include <mutex>
#include <unordered_map>

namespace Plugin {
namespace Interface {

namespace {

constexpr const char Mark[] = "\\@";
// sizeof counts the terminating null, so the length is the two mark characters.
constexpr size_t MarkLength = sizeof(Mark) - 1;

} // namespace

std::string ExpandLabelMarks(const std::string &text,
                             const std::function<std::string(const std::string &)> &lookup)
{
    std::string expanded;
    size_t position = 0;
    while (position < text.size()) {
        // Each pass looks for an opening and closing mark. If either is missing, the rest is
        // copied unchanged. For example, "a\@X\@b" becomes "a" + lookup("X") + "b".
        const size_t open = text.find(Mark, position);
        const size_t close =
            open == std::string::npos ? std::string::npos : text.find(Mark, open + MarkLength);
        if (close == std::string::npos) {
            expanded.append(text, position, std::string::npos);
            break;
        }
        expanded.append(text, position, open - position);
        expanded += lookup(text.substr(open + MarkLength, close - open - MarkLength));
        position = close + MarkLength;
    }
    return expanded;
}

const char *LabelText(const char *key)
{
    // Filled by libobs's user-interface thread; the lock only guards against
    // a second caller. Node-based, so earlier results keep their address.
    static std::mutex cacheMutex;
    static std::unordered_map<std::string, std::string> cache;

    std::lock_guard<std::mutex> lock(cacheMutex);
    auto found = cache.find(key);
    if (found == cache.end()) {
        const auto moduleText = [](const std::string &name) {
            return std::string(obs_module_text(name.c_str()));
        };
        // The iterator from emplace is kept, so the returned pointer refers to the string stored
        // in the map.
        found = cache.emplace(key, ExpandLabelMarks(moduleText(key), moduleText)).first;
    }
    return found->second.c_str();
}

} // namespace Interface
} // namespace Plugin
