#pragma once

// Turns decoded pictures by a quarter, half or three quarters, for videos
// whose stream says how it is to be shown (a phone held upright records a
// picture lying on its side and says it is to be turned).

#include "mediafile.h"

class FrameRotator {
public:
    // Clockwise degrees a stream's display matrix asks for: 0, 90, 180 or
    // 270 (other angles are taken to the nearest quarter).
    static int clockwiseDegrees(const int32_t matrix[9]);

    // Whether pictures of this layout can be turned (planar or packed
    // layouts whose colour is subsampled alike in both directions).
    static bool canRotate(AVPixelFormat format);

    // The picture turned clockwise by degrees; nullptr when it cannot be.
    // The result stays valid until the next call.
    const AVFrame *rotate(const AVFrame *frame, int degrees);

private:
    FramePtr rotated;
};
