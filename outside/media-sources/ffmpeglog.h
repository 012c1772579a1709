#pragma once

// FFmpeg's own messages (a decoder's complaint about a damaged picture, a
// demuxer's about a broken packet) go to the program's log instead of
// standard error, at the matching level. A damaged file can say the same
// thing for every frame, so at most a burst of lines is written per
// interval and the rest counted.

#include <cstdint>

namespace FfmpegLog
{

constexpr int linesPerInterval = 20;
constexpr uint64_t intervalNs = 10000000000; // 10 s

// Installs the route; restore() puts FFmpeg's own printing back, which the
// module does before it is unloaded (FFmpeg stays loaded and would call
// into unmapped code).
void route();
void restore();

} // namespace FfmpegLog
