#pragma once

// How a transparent projector adapts the resolution it captures at to the
// frame rate it actually paints: every check (10 s) the capture scale steps
// down by 10 % while fewer than 20 frames a second are painted, never below
// a capture width of 1280 (nor above the canvas), and steps back up while
// 28 or more are reached. After the window's width changed by at least
// 10 %, the scale returns to 1.0 at the first check 5 s or more later.
// Time comes from an injected clock, so the rules run without waiting.

#include <QtGlobal>

#include <functional>

class ProjectorQuality {
public:
    // Milliseconds on any steady time line.
    using Clock = std::function<qint64()>;

    static constexpr int checkIntervalMs = 10000;
    static constexpr int resizeSettleMs = 5000;
    static constexpr int minimumCaptureWidth = 1280;

    // canvasWidth: the width the scale applies to; the window starts
    // viewWidth wide.
    ProjectorQuality(int canvasWidth, int viewWidth, Clock clock);

    // A captured frame was painted.
    void framePainted();
    int paintedFrames() const { return painted; }
    // Frames painted per second since the last check; 0 while no time has
    // passed.
    float currentFps() const;

    // The periodic check: measures the frame rate and moves the scale.
    void check();
    // The window's width changed.
    void viewResized(int width);
    // Full scale again, counting from now.
    void reset();

    float scale() const { return currentScale; }
    bool atMinimum() const { return atLowerBound; }
    // min(1, 1280 / canvas width); 1 for a canvas without width.
    float lowerBound() const;
    // The frame rate the last check measured.
    float lastFps() const { return measuredFps; }
    // When the scale last changed (clock time), 0 before any change.
    qint64 lastScaleChange() const { return scaleChangedAt; }

private:
    void setScale(float scale, qint64 now);

    const int canvasWidth;
    const Clock clock;
    int painted = 0;
    qint64 lastCheck;
    float measuredFps = 0.0f;
    float currentScale = 1.0f;
    bool atLowerBound = false;
    qint64 scaleChangedAt = 0;
    int lastWidth;
    bool resizePending = false;
    qint64 resizedAt = 0;
};

// The alpha (0 ... 255) of the black laid over the picture to show it at
// brightness percent: brightness is taken as 0 ... 100, so 50 gives 127 and
// anything from 100 up leaves the picture as it is.
int darkeningAlpha(int brightness);
