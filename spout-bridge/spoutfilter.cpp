// "win_spout_filter": sends the picture of the source it is attached to as
// a sender, passing the picture through unchanged.
//
// The parent is rendered and converted on the graphics thread after libobs
// has drawn its main view; each frame sends the conversion made the frame
// before, so the texture handed over is never the one being drawn.
//
// The source answers the procedure
//   is_sending(out bool sending, out string state)
// sending: a sender is published under the filter's name and its last
// frame went out; state: what the last send came to, in words.
#include "sendstatelog.h"
#include "spoutbridge.h"

#include <publishing/publishingfilter.h>
#include <spout-bridge/spoutbridgecontract.h>

#include <spoutdx.h>

#include <graphics/graphics.h>

#include <pthread.h>

namespace {

using frameshare::SendState;

struct spout_filter_data {
    pthread_mutex_t lock;
    spoutDX *spout; // every call under the lock
    obs_source_t *source;
    char *sender_name;               // (L) the name last applied, own copy
    gs_texrender_t *current_render;  // (L) this frame's conversion
    gs_texrender_t *previous_render; // (L) the previous frame's, sent
    gs_texrender_t *scene_render;    // the parent at its base size
    bool initialized;                // renderers made
    bool render_requested;           // (L) the filter was drawn this frame
    bool device_open;                // (L) the sender object is attached
    SendState logged_state;          // (L) the send state last logged
};

void mainRender(void *data, uint32_t cx, uint32_t cy);

// Attaches the sender object to the sender registry at once, so that a
// registry that cannot be used shows when the filter is made. Called with
// the lock held; a failure is logged once, and later sends try again.
void openDevice(spout_filter_data *context)
{
    if (context->device_open)
        return;
    context->spout->SetMaxSenders(255);
    if (context->spout->OpenDirectX11(nullptr)) {
        context->device_open = true;
        blog(LOG_INFO, "[win_spout] Opened DX11");
        return;
    }
    if (context->logged_state != context->spout->GetSendState()) {
        blog(LOG_ERROR, "[win_spout] Failed to Open DX11: %s",
             context->spout->GetLastErrorText());
        blog(LOG_ERROR, "[win_spout] Failed to create DX11 context for spout filter!");
        context->logged_state = context->spout->GetSendState();
    }
}

const char *filterGetName(void *)
{
    return obs_module_text("filtername");
}

void filterGetDefaults(obs_data_t *settings)
{
    obs_data_set_default_string(settings, spoutbridge::filter::senderName,
                                obs_module_text("defaultfiltername"));
}

void filterUpdate(void *data, obs_data_t *settings)
{
    auto *context = static_cast<spout_filter_data *>(data);
    obs_remove_main_render_callback(mainRender, context);

    char *name = bstrdup(obs_data_get_string(settings, spoutbridge::filter::senderName));
    pthread_mutex_lock(&context->lock);
    context->spout->ReleaseSender();
    bfree(context->sender_name);
    context->sender_name = name;
    context->logged_state = SendState::Idle;
    if (!applySenderName(*context->spout, name))
        context->logged_state = SendState::NoName;
    openDevice(context);
    pthread_mutex_unlock(&context->lock);

    obs_add_main_render_callback(mainRender, context);
}

void isSending(void *data, calldata_t *cd)
{
    auto *context = static_cast<spout_filter_data *>(data);
    pthread_mutex_lock(&context->lock);
    const SendState state = context->spout->GetSendState();
    pthread_mutex_unlock(&context->lock);
    calldata_set_bool(cd, publishing::sending, state == SendState::Sending);
    calldata_set_string(cd, publishing::state, frameshare::sendStateText(state));
}

void filterDestroy(void *data)
{
    auto *context = static_cast<spout_filter_data *>(data);
    obs_remove_main_render_callback(mainRender, context);

    obs_enter_graphics();
    if (context->spout) {
        context->spout->ReleaseSender();
        context->spout->CloseDirectX11();
        delete context->spout;
    }
    gs_texrender_destroy(context->scene_render);
    gs_texrender_destroy(context->current_render);
    gs_texrender_destroy(context->previous_render);
    obs_leave_graphics();

    pthread_mutex_destroy(&context->lock);
    bfree(context->sender_name);
    bfree(context);
}

void *filterCreate(obs_data_t *settings, obs_source_t *source)
{
    auto *context =
        static_cast<spout_filter_data *>(bzalloc(sizeof(spout_filter_data)));
    if (pthread_mutex_init(&context->lock, nullptr) != 0) {
        blog(LOG_ERROR, "[win_spout] Failed to create mutex for spout filter!");
        bfree(context);
        return nullptr;
    }
    context->source = source;
    context->spout = new spoutDX;
    context->logged_state = SendState::Idle;

    proc_handler_add(obs_source_get_proc_handler(source), publishing::isSendingDeclaration,
                     isSending, context);

    filterUpdate(context, settings);
    return context;
}

void filterVideoRender(void *data, gs_effect_t *)
{
    auto *context = static_cast<spout_filter_data *>(data);
    pthread_mutex_lock(&context->lock);
    context->render_requested = true;
    pthread_mutex_unlock(&context->lock);
    obs_source_skip_video_filter(context->source);
}

void filterVideoTick(void *, float) {}

// Draws texture over the whole of the current target, with libobs's
// linear-sRGB choice.
void drawConverted(gs_texture_t *texture, uint32_t width, uint32_t height)
{
    gs_effect_t *effect = obs_get_base_effect(OBS_EFFECT_DEFAULT);
    const bool linearSrgb = gs_get_linear_srgb();
    const bool previousSrgb = gs_framebuffer_srgb_enabled();
    gs_enable_framebuffer_srgb(linearSrgb);
    gs_eparam_t *image = gs_effect_get_param_by_name(effect, "image");
    if (linearSrgb)
        gs_effect_set_texture_srgb(image, texture);
    else
        gs_effect_set_texture(image, texture);
    while (gs_effect_loop(effect, "Draw"))
        gs_draw_sprite(texture, 0, width, height);
    gs_enable_framebuffer_srgb(previousSrgb);
}

// Starts drawing into render at width x height: cleared to transparent
// black, pixel coordinates, blending that replaces.
bool beginTarget(gs_texrender_t *render, uint32_t width, uint32_t height)
{
    gs_texrender_reset(render);
    if (!gs_texrender_begin(render, width, height))
        return false;
    vec4 clear;
    vec4_zero(&clear);
    gs_clear(GS_CLEAR_COLOR, &clear, 0.0f, 0);
    gs_ortho(0.0f, float(width), 0.0f, float(height), -100.0f, 100.0f);
    gs_blend_state_push();
    gs_blend_function(GS_BLEND_ONE, GS_BLEND_ZERO);
    return true;
}

void endTarget(gs_texrender_t *render)
{
    gs_blend_state_pop();
    gs_texrender_end(render);
}

void mainRender(void *data, uint32_t, uint32_t)
{
    auto *context = static_cast<spout_filter_data *>(data);
    if (!context->render_requested)
        return;
    context->render_requested = false;

    if (!context->initialized) {
        context->current_render = gs_texrender_create(GS_BGRA_UNORM, GS_ZS_NONE);
        context->previous_render = gs_texrender_create(GS_BGRA_UNORM, GS_ZS_NONE);
        context->scene_render = gs_texrender_create(GS_BGRA, GS_ZS_NONE);
        context->initialized = true;
    }

    pthread_mutex_lock(&context->lock);
    gs_texrender_t *scene = context->scene_render;
    gs_texrender_t *current = context->current_render;
    gs_texrender_t *previous = context->previous_render;
    obs_source_t *source = context->source;
    pthread_mutex_unlock(&context->lock);

    obs_source_t *parent = obs_filter_get_parent(source);
    if (!parent)
        return;
    const uint32_t width = obs_source_get_base_width(parent);
    const uint32_t height = obs_source_get_base_height(parent);

    if (beginTarget(scene, width, height)) {
        obs_source_video_render(parent);
        endTarget(scene);
    }

    if (!beginTarget(current, width, height))
        return;
    if (gs_texture_t *texture = gs_texrender_get_texture(scene))
        drawConverted(texture, width, height);
    endTarget(current);

    gs_texture_t *ready = gs_texrender_get_texture(previous);
    pthread_mutex_lock(&context->lock);
    if (ready) {
        context->spout->SendTexture(ready);
        logSendStateChange(*context->spout, context->logged_state,
                           "Error calling SendTexture()!");
    }
    context->current_render = previous;
    context->previous_render = current;
    pthread_mutex_unlock(&context->lock);
}

bool applyClicked(obs_properties_t *, obs_property_t *, void *data)
{
    auto *context = static_cast<spout_filter_data *>(data);
    obs_data_t *settings = obs_source_get_settings(context->source);
    filterUpdate(context, settings);
    obs_data_release(settings);
    return true;
}

obs_properties_t *filterGetProperties(void *)
{
    obs_properties_t *props = obs_properties_create();
    obs_properties_set_flags(props, OBS_PROPERTIES_DEFER_UPDATE);
    obs_properties_add_text(props, spoutbridge::filter::senderName, obs_module_text("spoutname"),
                            OBS_TEXT_DEFAULT);
    obs_properties_add_button(props, spoutbridge::filter::applyButton,
                              obs_module_text("changename"), applyClicked);
    return props;
}

} // namespace

void registerSpoutFilter()
{
    obs_source_info info{};
    info.id = spoutbridge::filter::id;
    info.type = OBS_SOURCE_TYPE_FILTER;
    info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_SRGB;
    info.get_name = filterGetName;
    info.get_defaults = filterGetDefaults;
    info.get_properties = filterGetProperties;
    info.create = filterCreate;
    info.destroy = filterDestroy;
    info.update = filterUpdate;
    info.video_render = filterVideoRender;
    info.video_tick = filterVideoTick;
    obs_register_source(&info);
}
