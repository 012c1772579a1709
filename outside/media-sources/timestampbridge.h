#pragma once

// Takes the jumps out of a stream's timestamps (a recording spliced
// together, a broadcast's clock reset): a jump of more than two seconds
// either way would hold the picture for its length, or drop everything up
// to it, so the timeline carries on where it was, a frame later.

#include <cstdint>

class TimestampBridge
{
public:
    static constexpr int64_t jumpAfterNs = 2000000000;
    static constexpr int64_t stepNs = 40000000; // about a frame

    // Takes the next packet's time (ns, as stored) and returns it on the
    // bridged timeline. jumped() tells whether this packet began a jump.
    int64_t bridge(int64_t ns)
    {
        ns += shiftNs;
        lastJumpNs = 0;
        if (lastNs != INT64_MIN && (ns > lastNs + jumpAfterNs || ns < lastNs - jumpAfterNs)) {
            lastJumpNs = ns - (lastNs + stepNs);
            shiftNs -= lastJumpNs;
            ns -= lastJumpNs;
        }
        lastNs = ns;
        return ns;
    }

    bool jumped() const { return lastJumpNs != 0; }
    int64_t jumpNs() const { return lastJumpNs; } // what the last jump skipped
    int64_t shift() const { return shiftNs; }

    void reset() { *this = TimestampBridge(); }
    // Carries on from a packet met before: its shift and its time on the
    // bridged timeline (after going back to where it was).
    void resume(int64_t shift, int64_t bridgedNs)
    {
        shiftNs = shift;
        lastNs = bridgedNs;
        lastJumpNs = 0;
    }

private:
    int64_t shiftNs = 0;
    int64_t lastNs = INT64_MIN;
    int64_t lastJumpNs = 0;
};
