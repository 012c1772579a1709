#pragma once

// The playing time of a file whose timestamps may jump (MPEG transport and
// program streams): FFmpeg estimates it from the first and the last
// timestamps, which a jump back makes wrap around to a day or more and a
// jump ahead makes as long as the gap. Reading the file's packets without
// decoding them, with the jumps bridged as playing does, gives the truth.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace TimelineScan
{

// Length in ns of the bridged timeline of the given streams, or 0 when the
// file could not be read to its end within budgetNs (or abandon was set).
int64_t playingTime(const std::string &path, const std::vector<int> &streams, int64_t budgetNs,
                    const std::atomic<bool> *abandon);

} // namespace TimelineScan
