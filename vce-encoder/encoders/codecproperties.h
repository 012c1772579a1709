#pragma once

// How the codecs' messages name them. The parameters' runtime properties
// and values are in the parameter table (parametertable.h).

namespace Plugin {
namespace AMD {

struct CodecProperties {
    const char *messageTag; // starts exception messages ("[H264]" or nothing)
    const char *logTag;     // starts the parameter log ("[H264]", "[H265]")
    const char *className;  // "Plugin::AMD::EncoderH264"
};

} // namespace AMD
} // namespace Plugin
