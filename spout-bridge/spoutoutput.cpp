// "spout_output": libobs's raw output video, converted to BGRA, sent as a
// sender of its own.
#include "sendstatelog.h"
#include "spoutbridge.h"

#include <spout-bridge/spoutbridgecontract.h>

#include <pthread.h>

namespace {

// Shared by all the output callbacks. The lock guards capturing and logged_state, and every send,
// every sender release and every name application happens while it is held.
struct spout_output_data {
    spoutDX *spout;
    obs_output_t *output;
    // Swapped whole under the lock by storeSenderName; outputStart copies it out under the lock
    // before logging it.
    char *sender_name; // own copy of the name applied at start
    // Set only from the result of obs_output_begin_data_capture and cleared by outputStop;
    // outputRawVideo sends a frame only while it is true.
    bool capturing;    // (lock)
    pthread_mutex_t lock;
    // Passed by reference to logSendStateChange on every send, and reset to Idle at every start.
    frameshare::SendState logged_state; // (lock) the send state last logged
};

// "senderName" names the sender; without it, the name typed into the
// output's properties ("spout_output_name") does.
void storeSenderName(spout_output_data *context, obs_data_t *settings)
{
    // An empty senderName falls back to the typed name; the copy is made before locking, so only
    // the swap and the free happen under the lock.
    const char *given = obs_data_get_string(settings, spoutbridge::output::senderName);
    if (!*given)
        given = obs_data_get_string(settings, spoutbridge::output::typedName);
    char *name = bstrdup(given);
    pthread_mutex_lock(&context->lock);
    bfree(context->sender_name);
    context->sender_name = name;
    pthread_mutex_unlock(&context->lock);
}

const char *outputGetName(void *)
{
    return obs_module_text("outputname");
}

// Also reached from outputCreate when the device fails to open; it closes the device but releases
// no sender, which outputStop does instead.
void outputDestroy(void *data)
{
    auto *context = static_cast<spout_output_data *>(data);
    if (context->spout) {
        context->spout->CloseDirectX11();
        delete context->spout;
    }
    pthread_mutex_destroy(&context->lock);
    bfree(context->sender_name);
    bfree(context);
}

// bzalloc zeroes the block, so capturing starts false and sender_name null until storeSenderName
// runs below.
void *outputCreate(obs_data_t *settings, obs_output_t *output)
{
    auto *context =
        static_cast<spout_output_data *>(bzalloc(sizeof(spout_output_data)));
    context->output = output;
    context->spout = new spoutDX;

    // outputDestroy cannot be used on this path because it destroys the lock, so the sender object
    // is deleted by hand.
    if (pthread_mutex_init(&context->lock, nullptr) != 0) {
        blog(LOG_ERROR, "[win_spout] Failed to create mutex for spout output!");
        delete context->spout;
        bfree(context);
        return nullptr;
    }
    storeSenderName(context, settings);

    // The device is opened once, here, so a registry that cannot be used makes creation fail
    // rather than start; nothing opens it again later.
    context->spout->SetMaxSenders(255);
    if (!context->spout->OpenDirectX11(nullptr)) {
        blog(LOG_ERROR, "[win_spout] Failed to Open DX11");
        blog(LOG_ERROR, "[win_spout] Failed to create spout output!");
        outputDestroy(context);
        return nullptr;
    }
    blog(LOG_INFO, "[win_spout] Opened DX11");
    return context;
}

// Only the stored name changes; it reaches the sender at the next outputStart.
void outputUpdate(void *data, obs_data_t *settings)
{
    storeSenderName(static_cast<spout_output_data *>(data), settings);
}

bool outputStart(void *data)
{
    auto *context = static_cast<spout_output_data *>(data);
    if (!context->output) {
        blog(LOG_ERROR, "[win_spout] Trying to start with no output!");
        return false;
    }

    // Started without a usable name, the output would send nothing.
    pthread_mutex_lock(&context->lock);
    // The name is applied and logged_state reset in one hold of the lock; the copy lets the log
    // line below use the name after unlocking.
    const bool named = applySenderName(*context->spout, context->sender_name);
    context->logged_state = frameshare::SendState::Idle;
    char *name = bstrdup(context->sender_name);
    pthread_mutex_unlock(&context->lock);
    if (!named) {
        bfree(name);
        return false;
    }

    const uint32_t width = obs_output_get_width(context->output);
    const uint32_t height = obs_output_get_height(context->output);
    bool started = false;
    if (!obs_output_video(context->output)) {
        blog(LOG_ERROR, "[win_spout] Trying to start with no video!");
    } else if (!obs_output_can_begin_data_capture(context->output, 0)) {
        blog(LOG_ERROR, "[win_spout] Unable to begin data capture!");
    } else {
        // Frames are asked for as BGRA at the output's size, so outputRawVideo can send plane 0
        // with its line size as one packed image.
        video_scale_info conversion{};
        conversion.format = VIDEO_FORMAT_BGRA;
        conversion.width = width;
        conversion.height = height;
        conversion.range = VIDEO_RANGE_DEFAULT;
        conversion.colorspace = VIDEO_CS_DEFAULT;
        obs_output_set_video_conversion(context->output, &conversion);

        // A failed begin leaves capturing false, so a later outputStop neither releases a sender
        // nor ends a capture.
        started = obs_output_begin_data_capture(context->output, 0);
        pthread_mutex_lock(&context->lock);
        context->capturing = started;
        pthread_mutex_unlock(&context->lock);
        if (started)
            blog(LOG_INFO,
                 "[win_spout] Creating capture with name: %s, width: %i, height: %i",
                 name, int(width), int(height));
        else
            blog(LOG_ERROR, "[win_spout] Unable to start capture!");
    }
    bfree(name);
    return started;
}

// libobs disconnects the raw video on a thread of its own after
// obs_output_end_data_capture, so frames may still come after stop: the
// sender is withdrawn and capturing cleared under one hold of the lock,
// under which every frame checks capturing and is sent.
void outputStop(void *data, uint64_t)
{
    auto *context = static_cast<spout_output_data *>(data);
    pthread_mutex_lock(&context->lock);
    // Reading and clearing together means a second stop finds false and does nothing.
    const bool capturing = context->capturing;
    context->capturing = false;
    if (capturing)
        context->spout->ReleaseSender();
    pthread_mutex_unlock(&context->lock);
    if (capturing)
        obs_output_end_data_capture(context->output);
}

void outputRawVideo(void *data, video_data *frame)
{
    auto *context = static_cast<spout_output_data *>(data);
    // The size is read from the output on each frame, matching the conversion set at start.
    const uint32_t width = obs_output_get_width(context->output);
    const uint32_t height = obs_output_get_height(context->output);
    pthread_mutex_lock(&context->lock);
    if (context->capturing) {
        context->spout->SendImage(frame->data[0], width, height, frame->linesize[0]);
        logSendStateChange(*context->spout, context->logged_state, "Error calling SendImage()!");
    }
    pthread_mutex_unlock(&context->lock);
}

obs_properties_t *outputGetProperties(void *)
{
    obs_properties_t *props = obs_properties_create();
    // With deferred updates the typed name is applied once editing ends, not on every keystroke.
    obs_properties_set_flags(props, OBS_PROPERTIES_DEFER_UPDATE);
    obs_properties_add_text(props, spoutbridge::output::typedName, obs_module_text("outputname"),
                            OBS_TEXT_DEFAULT);
    return props;
}

} // namespace

void registerSpoutOutput()
{
    obs_output_info info{};
    info.id = spoutbridge::output::id;
    info.flags = OBS_OUTPUT_VIDEO;
    info.get_name = outputGetName;
    info.create = outputCreate;
    info.destroy = outputDestroy;
    info.start = outputStart;
    info.stop = outputStop;
    info.raw_video = outputRawVideo;
    info.update = outputUpdate;
    info.get_properties = outputGetProperties;
    obs_register_output(&info);
}
