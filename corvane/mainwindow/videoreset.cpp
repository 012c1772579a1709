/*
 * Resets the engine's video in a fixed order. It pauses the outputs and refreshes the projectors,
 * and lets pending events and deletions run. Then it resets the video, reports a failure, and
 * reads the running values back. Next it moves the background and the program scene to the new
 * canvas. Last, it resumes the outputs that were paused.
 */
#include "videoreset.h"

#include "engine/engineinit.h"
#include "engine/programscene.h"
#include "outputs/outputspanel.h"
#include "screens/screenlists.h"
#include "show/backgroundsetter.h"
#include "show/show.h"

#include <obs.h>
#include <util/base.h>

#include <QCoreApplication>
#include <QEvent>

namespace videoreset
{

void run(const Parts &parts, const VideoValues &since, VideoValues &running)
{
    // These are the profile's values before the reset; they are compared with since only to tell
    // whether the frame rate changed.
    const VideoValues now = VideoValues::of(parts.basicConfig);
    // An output still waiting for its first frames starts again after the
    // reset too.
    const OutputsPanel::Running outputs = parts.outputs->pause();
    // The open screens close now and open again once the reset is done.
    parts.screens->refreshProjectors();
    // Events are processed and deferred deletions flushed, so the pausing and projector closing
    // above take effect before the engine resets.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    blog(LOG_INFO, "[HX2] Settings changed (resolution/fps/quality), resetting video...");
    const int result = engine::resetVideo(parts.basicConfig, parts.globalConfig);
    // A failure is reported, but the steps below still run, so the outputs are resumed either way.
    if (result != OBS_VIDEO_SUCCESS) {
        blog(LOG_ERROR, "[HX2] Video reset failed (%d)", result);
        parts.presenter({parts.window, QStringLiteral("错误"),
                         QString::fromStdString(engine::videoResetFailure(result)),
                         QStringLiteral(":/res/img2/info.png"), false});
    }
    // running is read back from the config after the reset, whether or not the reset succeeded.
    running = VideoValues::of(parts.basicConfig);
    BackgroundSetter &background = parts.show->background();
    // The background canvas takes the output size and the frame rate, narrowed to 32 bits.
    background.setCanvas(
        {uint32_t(running.outputCX), uint32_t(running.outputCY), uint32_t(running.fpsInt)});
    // The program scene is optional. It gets a frame rate only when the profile's rate differs
    // from since: for example, 30 then 60 passes 60, while 30 both times passes 0.
    if (parts.program)
        parts.program->followNewCanvas(background.source(), uint32_t(running.outputCX),
                                       uint32_t(running.outputCY),
                                       now.fpsInt != since.fpsInt ? uint32_t(now.fpsInt) : 0);
    // Only the outputs that pause reported as running are started again.
    parts.outputs->resume(outputs);
}

} // namespace videoreset
