/*
 * Turns painted frames into a capture scale: framePainted only counts, and each check turns the
 * count since the previous check into frames per second, clears it and moves the scale by a factor
 * of 0.9, down below 20 fps or up from 28 fps. Steps down stop at lowerBound, flagged by
 * atLowerBound; viewResized only arms a return to full scale, which a later check applies once the
 * settle delay has passed.
 */
#include "projectorquality.h"

#include <algorithm>
#include <cstdlib>

namespace {
constexpr float stepDown = 0.9f;
constexpr float slowFps = 20.0f;
constexpr float smoothFps = 28.0f;
constexpr float fullScale = 0.999f;
} // namespace

ProjectorQuality::ProjectorQuality(int canvasWidth, int viewWidth, Clock clock)
    : canvasWidth(canvasWidth), clock(std::move(clock)), lastCheck(this->clock()),
      lastWidth(viewWidth)
{
}

void ProjectorQuality::framePainted()
{
    ++painted;
}

float ProjectorQuality::currentFps() const
{
    const qint64 elapsed = clock() - lastCheck;
    if (elapsed <= 0)
        return 0.0f;
    return float(painted) * 1000.0f / float(elapsed);
}

float ProjectorQuality::lowerBound() const
{
    if (canvasWidth <= 0)
        return 1.0f;
    return std::min(1.0f, float(minimumCaptureWidth) / float(canvasWidth));
}

void ProjectorQuality::setScale(float scale, qint64 now)
{
    currentScale = scale;
    scaleChangedAt = now;
}

void ProjectorQuality::check()
{
    const qint64 now = clock();
    const qint64 elapsed = now - lastCheck;
    if (elapsed <= 0)
        return;
    measuredFps = float(painted) * 1000.0f / float(elapsed);
    painted = 0;
    lastCheck = now;
    if (canvasWidth <= 0 || lastWidth == 0)
        return;

    if (resizePending && now - resizedAt >= resizeSettleMs) {
        resizePending = false;
        atLowerBound = false;
        currentScale = 1.0f;
    }

    if (measuredFps < slowFps) {
        if (atLowerBound)
            return;
        float scale = currentScale * stepDown;
        // Example: a canvas of 3840 at 0.3487 would step to 0.3138, a width of 1205 pixels, so the
        // scale becomes 1280 / 3840 ≈ 0.333 instead.
        if (int(float(canvasWidth) * scale) < minimumCaptureWidth) {
            scale = lowerBound();
            atLowerBound = true;
        }
        setScale(scale, now);
    } else if (measuredFps >= smoothFps && currentScale < fullScale) {
        // Off the bound again, so a later slow spell steps down anew.
        atLowerBound = false;
        setScale(std::min(1.0f, currentScale / stepDown), now);
    }
}

void ProjectorQuality::viewResized(int width)
{
    // From 1000 to 1111, 111 ≥ int(111.1) = 111 arms the return; to 1050 it does not, since 50 <
    // 105.
    if (lastWidth != 0 && std::abs(width - lastWidth) >= int(width * 0.1)) {
        resizePending = true;
        resizedAt = clock();
    }
    lastWidth = width;
}

void ProjectorQuality::reset()
{
    currentScale = 1.0f;
    atLowerBound = false;
    painted = 0;
    scaleChangedAt = 0;
    lastCheck = clock();
}

int darkeningAlpha(int brightness)
{
    const int clamped = std::clamp(brightness, 0, 100);
    return (100 - clamped) * 255 / 100;
}
