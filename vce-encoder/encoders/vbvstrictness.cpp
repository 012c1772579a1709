/*
 * Chooses a VBV buffer size by blending the hardware maximum, one second of bits and one frame of
 * bits along a strictness from 0 to 1. BitsPerSecond picks the bitrate from the usage and the
 * rate-control method.
 */
#include "encoders/vbvstrictness.h"

#include <algorithm>
#include <cmath>

namespace Plugin {
namespace AMD {

namespace {

uint64_t BitsPerSecond(const VBVInputs &in)
{
    const auto clampToRange = [&](uint64_t v) {
        return std::min(std::max(v, in.minimum), std::max(in.minimum, in.maximum));
    };
    if (in.usage == Usage::UltraLowLatency)
        return clampToRange(in.targetBitrate);
    switch (in.method) {
    case RateControlMethod::ConstantQP:
        return in.maximum / 2;
    case RateControlMethod::ConstantBitrate:
        return clampToRange(in.targetBitrate);
    case RateControlMethod::LatencyConstrainedVariableBitrate:
    case RateControlMethod::PeakConstrainedVariableBitrate:
        return std::max(in.peakBitrate, in.targetBitrate);
    }
    return 0;
}

} // namespace

uint64_t VBVBufferSizeForStrictness(const VBVInputs &in, double strictness)
{
    double frame = double(BitsPerSecond(in));
    const double second = frame;
    const double oneFrame = std::round(frame * in.frameSeconds);
    // Frame becomes one frame's bits, floored at the hardware minimum, only when that is not above
    // a second's bits.
    if (oneFrame <= frame)
        frame = std::max(oneFrame, double(in.minimum));

    const double s = std::clamp(std::isnan(strictness) ? 0.0 : strictness, 0.0, 1.0);
    const double x = std::min(2 * s, 1.0);
    const double y = std::clamp(2 * s - 1, 0.0, 1.0);
    // Example: 6,000,000 bit/s at 1/60 s gives 100,000 bits per frame (with a lower minimum).
    // Strictness 0.75 gives x 1 and y 0.5, so the size is 50,000 + 3,000,000 = 3,050,000.
    const double size = frame * y + ((1 - x) * double(in.maximum) + second * x) * (1 - y);
    return uint64_t(std::llround(std::max(size, 0.0)));
}

} // namespace AMD
} // namespace Plugin
