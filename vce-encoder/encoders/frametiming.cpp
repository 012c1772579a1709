/*
 * Pure arithmetic behind EncodeStore and EncodeLoad, plus the clock they stamp with. A libobs pts
 * becomes a frame number, and the frame number becomes a rounded runtime timestamp and duration.
 * On the way back, a packet's runtime timestamp goes through the frame number again to give a dts.
 * A zero denominator is taken as 1 and a non-positive frameDuration yields frame 0, so nothing
 * here divides by zero.
 */
#include "encoders/frametiming.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace Plugin {
namespace AMD {
namespace FrameTiming {

int64_t FrameIndex(int64_t pts, uint32_t fpsDenominator)
{
    // Integer division truncates toward zero: at a denominator of 1001, pts 3003 and pts 3500 both
    // give frame 3.
    return pts / int64_t(fpsDenominator == 0 ? 1 : fpsDenominator);
}

int64_t RuntimeTimestamp(int64_t frameIndex, double frameDuration)
{
    return std::llround(double(frameIndex) * frameDuration);
}

int64_t RuntimeDuration(int64_t frameIndex, double frameDuration)
{
    // Both ends are rounded, so the durations of frames 1 to n add up exactly to frame n's
    // timestamp. Frame 0 gets round(0) − round(−frameDuration), about one frame's length.
    return RuntimeTimestamp(frameIndex, frameDuration) -
           RuntimeTimestamp(frameIndex - 1, frameDuration);
}

int64_t DecodeTimestamp(int64_t packetTimestamp, double frameDuration, uint64_t bframeDelay,
                        uint32_t fpsDenominator)
{
    // Example: timestamp 1001000 with frameDuration 333666.67 gives frame 3, and with a delay of 1
    // at denominator 1001 the dts is (3 − 1) × 1001 = 2002. Frame 0 with that delay gives −1001.
    const int64_t frame =
        frameDuration > 0 ? std::llround(double(packetTimestamp) / frameDuration) : 0;
    return (frame - int64_t(bframeDelay)) * int64_t(fpsDenominator == 0 ? 1 : fpsDenominator);
}

// Example: current 0 and needed 5000 give 8192. A needed of 4096 gives exactly 4096. Any needed at
// or below current, including 0, leaves the size unchanged.
size_t GrownBufferSize(size_t current, size_t needed)
{
    if (needed <= current)
        return current;
    size_t size = 1;
    while (size < needed)
        size <<= 1;
    return size;
}

size_t RowCopyBytes(size_t frameLineSize, size_t planePitch, size_t planeRowBytes)
{
    return std::min({frameLineSize, planePitch, planeRowBytes});
}

int64_t SteadyNanoseconds()
{
    // steady_clock's epoch is arbitrary, so only differences between two readings mean anything,
    // and that is how every T_ duration uses them.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace FrameTiming
} // namespace AMD
} // namespace Plugin
