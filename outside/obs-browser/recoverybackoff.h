#pragma once

// How long a page waits before it starts a renderer again after losing one
// (a crash, a kill from outside, the watch ending it). The first loss is
// mended at once; a renderer that keeps ending is started again after 1 s,
// then 2, 4, 8 and 16 s, and every 30 s from then on. A renderer that stays
// up for a minute starts the count afresh, and so does a new address.

#include <algorithm>
#include <cstdint>

class RecoveryBackoff
{
public:
    static constexpr int64_t firstDelayMs = 1000;
    static constexpr int64_t longestDelayMs = 30000;
    static constexpr int64_t stableMs = 60000;

    // A renderer was started (or the page loaded in a new one) at nowMs.
    void started(int64_t nowMs) { startedAt = nowMs; }

    // A renderer was lost at nowMs: how long to wait before the next one.
    int64_t lost(int64_t nowMs)
    {
        if (startedAt >= 0 && nowMs - startedAt >= stableMs)
            losses = 0;
        startedAt = -1; // until the next start, nothing is up
        const int64_t delay =
            losses == 0 ? 0 : std::min(longestDelayMs, firstDelayMs << std::min(losses - 1, 16));
        ++losses;
        return delay;
    }

    // Losses in a row so far.
    int lossesInARow() const { return losses; }

    void reset() { losses = 0; }

private:
    int64_t startedAt = -1;
    int losses = 0;
};
