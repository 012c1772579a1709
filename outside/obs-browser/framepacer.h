#pragma once

// Decides when a rendered page may be handed to libobs: at most once per
// frame interval. A render that comes too early is delivered at the start
// of the next interval, so the latest picture always gets out.

#include <cstdint>

class FramePacer {
public:
    explicit FramePacer(uint32_t fps = 30) { setRate(fps); }

    void setRate(uint32_t fps) { interval = 1000000000ull / (fps ? fps : 30); }

    // A render happened at now: returns 0 to deliver at once, or the time
    // to deliver at (one delivery is owed then).
    uint64_t rendered(uint64_t now)
    {
        if (lastDelivery == 0 || now >= lastDelivery + interval)
            return 0;
        owed = true;
        return lastDelivery + interval;
    }

    void delivered(uint64_t now)
    {
        lastDelivery = now;
        owed = false;
    }

    bool deliveryOwed() const { return owed; }
    uint64_t frameInterval() const { return interval; }

private:
    uint64_t interval = 0;
    uint64_t lastDelivery = 0;
    bool owed = false;
};
