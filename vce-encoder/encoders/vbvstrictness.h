#pragma once

// The VBV buffer size for a strictness between 0 and 1: 0 gives the largest
// buffer the hardware allows, 0.5 one second of bitrate, 1 one frame's worth,
// with straight lines between.

#include "encoders/parametertypes.h"

#include <cstdint>

namespace Plugin {
namespace AMD {

struct VBVInputs {
    uint64_t minimum = 0; // the hardware's VBV buffer range
    uint64_t maximum = 0;
    Usage usage = Usage::Transcoding;
    RateControlMethod method = RateControlMethod::ConstantBitrate;
    uint64_t targetBitrate = 0;
    uint64_t peakBitrate = 0;
    double frameSeconds = 0;
};

uint64_t VBVBufferSizeForStrictness(const VBVInputs &in, double strictness);

} // namespace AMD
} // namespace Plugin
