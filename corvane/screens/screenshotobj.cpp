/*
 * Renders a libobs source, or the main output when the source is null, off-screen on each graphics
 * tick and emits the picture as a QImage. The steps run in order: capture() checks the throttle,
 * then renderAndRead() draws into the texrender at the scaled size, stages it and copies it row by
 * row into the image. The GUI thread and the graphics thread share the sizes under sizesMutex, and
 * the scale and the in-flight flag as atomics. The constructor creates the graphics objects before
 * it registers the tick, and the destructor unregisters the tick before it destroys them, so
 * capture never sees them freed.
 */
#include "screenshotobj.h"

#include <util/platform.h>
#include <util/profiler.h>

#include <algorithm>
#include <cstring>

namespace {
// The profiler tells entries apart by this pointer.
const char *const captureProfileName = "ScreenshotObj::capture";
} // namespace

// canvas is the source's base size at construction, 0x0 for a null source or one not yet sized;
// capture() fills it in later.
ScreenshotObj::ScreenshotObj(obs_source_t *source, int viewWidth, int viewHeight, QObject *parent)
    : QObject(parent), source(source),
      canvas(source ? int(obs_source_get_base_width(source)) : 0,
             source ? int(obs_source_get_base_height(source)) : 0),
      view(viewWidth, viewHeight)
{
    // Staging starts at the canvas size; a canvas without size gets a
    // common one until the first capture sizes it.
    stagingSize = canvas.isEmpty() ? QSize(1920, 1080) : canvas;
    // Texrenders and stage surfaces must be created inside the graphics context, hence the
    // enter/leave pair.
    obs_enter_graphics();
    renderer = gs_texrender_create(GS_RGBA, GS_ZS_NONE);
    staging = gs_stagesurface_create(uint32_t(stagingSize.width()),
                                     uint32_t(stagingSize.height()), GS_RGBA);
    obs_leave_graphics();
    obs_add_tick_callback(tick, this);
}

ScreenshotObj::~ScreenshotObj()
{
    // Returns once a capture running now has finished.
    obs_remove_tick_callback(tick, this);
    obs_enter_graphics();
    gs_stagesurface_destroy(staging);
    gs_texrender_destroy(renderer);
    obs_leave_graphics();
}

void ScreenshotObj::setScale(float scale)
{
    // Out-of-range values are pinned, not refused: 0 becomes 0.01 and 2 becomes 1.0.
    currentScale = std::clamp(scale, 0.01f, 1.0f);
}

void ScreenshotObj::setViewSize(int width, int height)
{
    std::lock_guard<std::mutex> lock(sizesMutex);
    view = QSize(width, height);
}

QSize ScreenshotObj::viewSize() const
{
    std::lock_guard<std::mutex> lock(sizesMutex);
    return view;
}

QSize ScreenshotObj::canvasSize() const
{
    std::lock_guard<std::mutex> lock(sizesMutex);
    return canvas;
}

QSize ScreenshotObj::captureSize() const
{
    std::lock_guard<std::mutex> lock(sizesMutex);
    return captured;
}

void ScreenshotObj::framePainted()
{
    // Clearing the flag lets the next capture() emit again; until then every tick returns early.
    frameInFlight = false;
}

QSize ScreenshotObj::captureSizeFor(const QSize &canvas, float scale)
{
    // Example: a 1920x1080 canvas at scale 0.01 gives int(19.2)=19 by int(10.8)=10, which is
    // raised to 16, so 19x16.
    return QSize(std::max(minimumSide, int(float(canvas.width()) * scale)),
                 std::max(minimumSide, int(float(canvas.height()) * scale)));
}

void ScreenshotObj::tick(void *param, float)
{
    static_cast<ScreenshotObj *>(param)->capture();
}

void ScreenshotObj::capture()
{
    // Skipping while a frame is in flight avoids rendering a picture that could not be handed
    // over.
    if (!renderer || !staging || frameInFlight.load())
        return;
    const uint64_t now = os_gettime_ns();
    // The subtraction is unsigned; with lastCaptureNs still 0 the first tick passes once the clock
    // reads at least 33 ms.
    if (now - lastCaptureNs < uint64_t(captureIntervalMs) * 1000000)
        return;
    // A canvas that was empty at construction is read again each tick; it is set under the lock
    // because canvasSize() reads it from the GUI thread.
    if (canvas.isEmpty()) {
        const QSize current(source ? int(obs_source_get_base_width(source)) : 0,
                        source ? int(obs_source_get_base_height(source)) : 0);
        if (current.isEmpty())
            return; // nothing to draw yet
        std::lock_guard<std::mutex> lock(sizesMutex);
        canvas = current;
    }
    // The time is recorded only once there is something to draw, so an unsized source keeps being
    // polled on every tick.
    lastCaptureNs = now;

    profile_start(captureProfileName);
    // The scale is read once so that the rendered size and the size recorded in captured agree.
    const QSize size = captureSizeFor(canvas, currentScale.load());
    QImage image = renderAndRead(size);
    if (!image.isNull()) {
        {
            std::lock_guard<std::mutex> lock(sizesMutex);
            captured = size;
        }
        // exchange() sets the flag and emits only if it was still false, so no more than one
        // picture is outstanding.
        if (!frameInFlight.exchange(true))
            emit paintAction(image);
    }
    profile_end(captureProfileName);
}

QImage ScreenshotObj::renderAndRead(const QSize &size)
{
    const auto cx = uint32_t(size.width());
    const auto cy = uint32_t(size.height());
    QImage image;
    obs_enter_graphics();
    gs_texrender_reset(renderer);
    // If begin fails, image stays null and capture() emits nothing.
    if (gs_texrender_begin(renderer, cx, cy)) {
        vec4 clear;
        vec4_zero(&clear);
        gs_clear(GS_CLEAR_COLOR, &clear, 0.0f, 0);
        // The projection spans the whole canvas, so the source drawn at full size is scaled down
        // to fill the smaller texture.
        gs_ortho(0.0f, float(canvas.width()), 0.0f, float(canvas.height()), -100.0f, 100.0f);
        gs_blend_state_push();
        // ONE/ZERO copies the source's colour and alpha over the zero-cleared target unchanged,
        // which keeps the transparency.
        gs_blend_function(GS_BLEND_ONE, GS_BLEND_ZERO);
        if (source) {
            obs_source_inc_showing(source);
            obs_source_video_render(source);
            obs_source_dec_showing(source);
        } else {
            obs_render_main_texture();
        }
        gs_blend_state_pop();
        gs_texrender_end(renderer);

        // The stage surface must match the texture size, so it is rebuilt whenever the scale or
        // the canvas changes the size.
        if (stagingSize != size) {
            gs_stagesurface_destroy(staging);
            staging = gs_stagesurface_create(cx, cy, GS_RGBA);
            stagingSize = size;
        }
        uint8_t *data = nullptr;
        uint32_t linesize = 0;
        if (staging) {
            gs_stage_texture(staging, gs_texrender_get_texture(renderer));
            if (gs_stagesurface_map(staging, &data, &linesize)) {
                image = QImage(size, QImage::Format_RGBA8888_Premultiplied);
                // Mapped rows can be wider than cx*4 (linesize), so each row is copied on its own,
                // cx*4 bytes from offset y*linesize.
                const size_t rowBytes = size_t(cx) * 4;
                for (uint32_t y = 0; y < cy; ++y)
                    std::memcpy(image.scanLine(int(y)), data + size_t(y) * linesize, rowBytes);
                gs_stagesurface_unmap(staging);
            }
        }
    }
    obs_leave_graphics();
    return image;
}
