#pragma once

// Timestamp arithmetic of the encoder pipeline. libobs steps a frame's pts
// by the frame rate's denominator (1001 at 30000/1001), so the frame number
// is pts / denominator; the runtime's timestamps (100 ns units) and the
// packets' decode timestamps are derived from that number.

#include <cstddef>
#include <cstdint>

namespace Plugin {
namespace AMD {
namespace FrameTiming {

// The frame number of a libobs pts (a denominator of 0 counts as 1).
int64_t FrameIndex(int64_t pts, uint32_t fpsDenominator);

// The runtime timestamp of a frame: frameIndex x frameDuration, rounded.
int64_t RuntimeTimestamp(int64_t frameIndex, double frameDuration);
// The runtime duration of a frame: its timestamp minus the previous one's.
int64_t RuntimeDuration(int64_t frameIndex, double frameDuration);

// The libobs dts of a packet whose runtime timestamp is packetTimestamp:
// packets come in decoding order with the timestamps of the frames in
// submission order, so the packet's frame number less the B-frame delay,
// back in libobs units.
int64_t DecodeTimestamp(int64_t packetTimestamp, double frameDuration, uint64_t bframeDelay,
                        uint32_t fpsDenominator);

// The size a packet buffer of current bytes grows to for needed bytes: the
// next power of two at or above needed, or current when that suffices.
size_t GrownBufferSize(size_t current, size_t needed);

// Bytes to copy per row into a surface plane: never more than the frame's
// row, the plane's pitch or the plane's pixels hold.
size_t RowCopyBytes(size_t frameLineSize, size_t planePitch, size_t planeRowBytes);

// Steady-clock nanoseconds for the timing stamps.
int64_t SteadyNanoseconds();

} // namespace FrameTiming
} // namespace AMD
} // namespace Plugin
