#pragma once

// Maps media time (nanoseconds on the file's continuous timeline, loops
// included) to system time (os_gettime_ns), and keeps it still while
// paused.

#include <cstdint>

class MediaClock {
public:
    // From now on media time mediaNs is due at system time systemNs.
    void anchor(uint64_t systemNs, int64_t mediaNs)
    {
        anchorSystem = systemNs;
        anchorMedia = mediaNs;
        pausedAt = 0;
        isPaused = false;
    }

    // The system time at which mediaNs is due.
    uint64_t dueAt(int64_t mediaNs) const
    {
        const int64_t delta = mediaNs - anchorMedia;
        return uint64_t(int64_t(anchorSystem) + delta);
    }

    // The media time that is due at systemNs (frozen while paused).
    int64_t mediaTimeAt(uint64_t systemNs) const
    {
        const uint64_t at = isPaused ? pausedAt : systemNs;
        return anchorMedia + (int64_t(at) - int64_t(anchorSystem));
    }

    void pause(uint64_t systemNs)
    {
        if (isPaused)
            return;
        pausedAt = systemNs;
        isPaused = true;
    }

    // Everything not yet shown moves later by the time spent paused.
    void resume(uint64_t systemNs)
    {
        if (!isPaused)
            return;
        anchorSystem += systemNs - pausedAt;
        isPaused = false;
    }

    bool paused() const { return isPaused; }

private:
    uint64_t anchorSystem = 0;
    int64_t anchorMedia = 0;
    uint64_t pausedAt = 0;
    bool isPaused = false;
};
