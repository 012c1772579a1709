#pragma once

// Turns decoded FFmpeg frames into libobs's frame and audio structures.
// Layouts libobs takes as they are are passed by pointer, without copying;
// others are converted once into a buffer the converter owns, which stays
// valid until the next call.

#include "mediafile.h"

#include <obs.h>

struct SwsContext;
struct SwrContext;

class VideoConverter {
public:
    ~VideoConverter();
    // False when the frame cannot be shown (conversion failed).
    bool convert(const AVFrame *frame, obs_source_frame2 &out);

private:
    SwsContext *scaler = nullptr;
    FramePtr converted;
};

class AudioConverter {
public:
    ~AudioConverter();
    bool convert(const AVFrame *frame, obs_source_audio &out);

private:
    SwrContext *resampler = nullptr;
    int resamplerFormat = -1;
    int resamplerRate = 0;
    int resamplerChannels = 0;
    FramePtr converted;
};

// libobs's speaker layout for a channel count; SPEAKERS_UNKNOWN when libobs
// has none (the audio is then mixed down to stereo).
speaker_layout speakerLayoutFor(int channels);
