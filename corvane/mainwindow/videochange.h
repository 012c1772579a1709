#pragma once

// What the preferences may change about the program picture, and how the
// program's sources follow a new canvas after the video reset.

#include <QString>

#include <cstdint>

#include <obs.h>

struct config_data;
typedef struct config_data config_t;
class ProgramScene;

struct VideoValues {
    uint64_t baseCX = 0, baseCY = 0, outputCX = 0, outputCY = 0, fpsInt = 0;
    QString qualityPreset;

    // The profile's values now.
    static VideoValues of(config_t *basic);
    bool operator==(const VideoValues &o) const;
    bool operator!=(const VideoValues &o) const { return !(*this == o); }
};

namespace videochange {

// The web page takes the output size (and the frame rate when it changed);
// the background takes the output size and is fitted to the canvas again.
void adaptSources(ProgramScene &program, obs_source_t *background, const VideoValues &now,
                  bool frameRateChanged);

} // namespace videochange
