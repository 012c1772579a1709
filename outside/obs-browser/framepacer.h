#pragma once

// Decides when a rendered page may be handed to libobs: at most once per
// frame interval, on a steady cadence (delivery slots one interval apart, so
// that timer delays do not add up). A render that comes too early is
// delivered in its slot, so the latest picture always gets out.

#include <cstdint>

class FramePacer {
public:
    explicit FramePacer(uint32_t fps = 30) { setRate(fps); }

    void setRate(uint32_t fps) { interval = 1000000000ull / (fps ? fps : 30); }

    // A render happened at now: returns 0 to deliver at once, or the time
    // to deliver at (one delivery is owed then).
    uint64_t rendered(uint64_t now)
    {
        // A few milliseconds early is on time: renders and timers jitter.
        if (nextSlot == 0 || now + interval / 8 >= nextSlot)
            return 0;
        owed = true;
        return nextSlot;
    }

    void delivered(uint64_t now)
    {
        // After a pause (a still page) the cadence starts anew.
        if (nextSlot == 0 || now > nextSlot + interval)
            nextSlot = now + interval;
        else
            nextSlot += interval;
        owed = false;
    }

    bool deliveryOwed() const { return owed; }

private:
    uint64_t interval = 0;
    uint64_t nextSlot = 0;
    bool owed = false;
};
