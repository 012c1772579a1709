#pragma once

// What the hardware behind one API and adapter offers for the settings
// view, read from a temporary encoder of the codec that is discarded at
// once.

#include "encoders/encodertypes.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Plugin {
namespace Interface {

struct ViewCapabilities {
    // Setting values (as stored) the hardware supports.
    std::vector<int64_t> qualityPresets;
    std::vector<int64_t> profiles;
    std::vector<int64_t> profileLevels;
    std::vector<int64_t> tiers; // H.265
    std::vector<int64_t> codingTypes;
    std::vector<int64_t> rateControlMethods;
    std::vector<int64_t> prePassModes;
    // Minimum and maximum; the bitrates and the buffer size in bits.
    std::pair<int64_t, int64_t> referenceFrames{1, 16};
    std::pair<int64_t, int64_t> targetBitrate{0, 0};
    std::pair<int64_t, int64_t> peakBitrate{0, 0};
    std::pair<int64_t, int64_t> vbvBufferSize{0, 0};
    int64_t bframePatternMaximum = 0; // H.264; 0 means no B-frames
};

// Constructs the temporary encoder (NV12, BT709, partial range, no OpenCL,
// no worker threads, queue size 0) on the API of that name and the adapter
// of that id (low half + high half * 2^32) and asks it. Raises the
// encoder's errors.
ViewCapabilities ReadViewCapabilities(AMD::Codec codec, const std::string &apiName,
                                      uint64_t adapterId);

} // namespace Interface
} // namespace Plugin
