#pragma once

// What the preferences may change about the program picture.

#include <QString>

#include <cstdint>

struct config_data;
typedef struct config_data config_t;

struct VideoValues {
    uint64_t baseCX = 0, baseCY = 0, outputCX = 0, outputCY = 0, fpsInt = 0;
    QString qualityPreset;

    // The profile's values now.
    static VideoValues of(config_t *basic);
    bool operator==(const VideoValues &o) const;
    bool operator!=(const VideoValues &o) const { return !(*this == o); }
};
