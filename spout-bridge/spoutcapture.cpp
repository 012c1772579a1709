// "spout_capture": shows the frames of another program's sender, the first
// one published or one chosen by name.
#include "spoutbridge.h"

#include <sharedtexture.h>
#include <spoutlibrary.h>

#include <spout-bridge/spoutbridgecontract.h>

#include <graphics/graphics.h>
#include <util/platform.h>

#include <cstring>
#include <memory>

namespace {

namespace capture = spoutbridge::capture;

// Allocated zero-filled in captureCreate, so the texture, every state code and the timestamps
// start at null or 0.
struct spout_source_data {
    obs_source_t *source;
    // Holds at most 255 bytes and a terminator. In first-available mode, connect overwrites it
    // with the sender at index 0.
    char sender_name[256]; // wanted sender, or the one found first
    bool use_first_available;
    frameshare::SharedTexture *texture; // the sender's frames, or none
    // Compared on each tick: a changed value means the sender started again and the texture must
    // be reopened.
    uint32_t shared_handle;             // the sender's generation
    uint32_t sender_format;
    // Starts at 0, so the first unforced attempt goes ahead once the clock has passed the
    // interval.
    uint64_t last_attempt; // ms
    uint32_t width, height;
    bool connected;
    // Set from tickSpeedLimit, which defaults to 100.
    uint64_t attempt_interval; // ms
    long long composite_mode;
    // 0 means nothing to report. connect uses -1 to -5, one per kind of failure, and render uses
    // -1 and -2.
    int connect_state, render_state, watch_state; // last logged conditions
    bool busy_logged;                             // the registry was held by another process
    SpoutLibrary *spout;
};

const char *sourceName(const spout_source_data *context)
{
    return obs_source_get_name(context->source);
}

// Logs a connection condition once, until it changes.
#define LOG_CONNECT_STATE(context, state, level, format, ...)                  \
    do {                                                                      \
        if ((context)->connect_state != (state)) {                            \
            (context)->connect_state = (state);                               \
            blog(level, "[win_spout] [%s] " format, sourceName(context),      \
                 ##__VA_ARGS__);                                              \
        }                                                                     \
    } while (false)

// Inside the graphics context, which also keeps it from the drawing.
void destroyTexture(spout_source_data *context)
{
    obs_enter_graphics();
    delete context->texture;
    context->texture = nullptr;
    obs_leave_graphics();
}

// The next connect reopens the texture from the sender's current handle.
void reset(spout_source_data *context)
{
    context->connected = false;
    destroyTexture(context);
}

// Whether the last library call gave up on a registry held by another
// process; logged once until a call gets through.
bool registryBusy(spout_source_data *context)
{
    // Only reflects the library call made just before, so callers check it straight after each
    // call.
    if (!context->spout->RegistryWasBusy()) {
        if (context->busy_logged) {
            context->busy_logged = false;
            blog(LOG_INFO, "[win_spout] [%s] The sender registry answers again",
                 sourceName(context));
        }
        return false;
    }
    if (!context->busy_logged) {
        context->busy_logged = true;
        blog(LOG_WARNING,
             "[win_spout] [%s] The sender registry is held by another process; "
             "frames are skipped until it lets go",
             sourceName(context));
    }
    return true;
}

// Unless forced, attempts are spaced by attempt_interval. For example, with interval 500 and the
// last attempt at 1000 ms, a call at 1300 ms returns at once.
void connect(spout_source_data *context, bool forced)
{
    if (context->connected) {
        // Clearing the code while connected lets the same failure be logged again after a later
        // disconnect.
        context->connect_state = 0;
        return;
    }
    const uint64_t now = os_gettime_ns() / 1000000;
    if (!forced && now - context->last_attempt < context->attempt_interval)
        return;
    // The time is stored before any check, so failing attempts are spaced out as well.
    context->last_attempt = now;

    if (!context->spout) {
        LOG_CONNECT_STATE(context, -1, LOG_WARNING, "Spout pointer didn't exist");
        return;
    }
    // A registry that another process holds says nothing about the
    // senders: the attempt is given up for this time, without a word about
    // senders missing.
    if (context->use_first_available) {
        // The count is read first because registryBusy describes the call just made.
        const int count = context->spout->GetSenderCount();
        if (registryBusy(context))
            return;
        if (count <= 0) {
            LOG_CONNECT_STATE(context, -2, LOG_INFO, "No active Spout cameras");
            return;
        }
        if (!context->spout->GetSender(0, context->sender_name,
                                       sizeof(context->sender_name))) {
            if (!registryBusy(context))
                LOG_CONNECT_STATE(context, -3, LOG_INFO,
                                  "Strange , there is a sender without name ?");
            return;
        }
        if (!context->spout->SetActiveSender(context->sender_name)) {
            if (!registryBusy(context))
                LOG_CONNECT_STATE(context, -4, LOG_INFO, "WoW , i can't set active sender as %s",
                                  context->sender_name);
            return;
        }
    } else {
        // One look-up by the exact name: walking the list by index, one
        // registry call each, could miss a sender whose place moved
        // between the calls.
        unsigned int width = 0, height = 0;
        uint32_t handle = 0, format = 0;
        if (!context->spout->GetSenderInfo(context->sender_name, width, height, handle, format)) {
            if (registryBusy(context))
                return;
            // A second call tells "no senders at all" apart from "this name is missing". Each call
            // is checked for a busy registry.
            const bool none = context->spout->GetSenderCount() <= 0;
            if (registryBusy(context))
                return;
            if (none)
                LOG_CONNECT_STATE(context, -2, LOG_INFO, "No active Spout cameras");
            else
                LOG_CONNECT_STATE(context, -5, LOG_INFO, "Sorry, Sender Name %s not found",
                                  context->sender_name);
            return;
        }
        // Found: a later failure is logged anew.
        context->connect_state = 0;
    }

    blog(LOG_INFO, "[win_spout] [%s] Getting info for sender %s",
         sourceName(context), context->sender_name);
    unsigned int width = 0, height = 0;
    // Writes the handle and format straight into the context, where captureVideoTick compares them
    // on the next tick.
    if (context->spout->GetSenderInfo(context->sender_name, width, height,
                                      context->shared_handle,
                                      context->sender_format)) {
        context->width = width;
        context->height = height;
        blog(LOG_INFO, "[win_spout] [%s] Sender %s is of dimensions %d x %d",
             sourceName(context), context->sender_name, int(width), int(height));
    } else {
        // Gone since it was found, or the registry is busy: tried again
        // at the next attempt.
        if (!registryBusy(context))
            blog(LOG_WARNING, "[win_spout] [%s] Named %s sender not found", sourceName(context),
                 context->sender_name);
        return;
    }

    // The old texture is deleted and the new one opened inside the graphics context. If open
    // yields nothing, the source still counts as connected, and render reports "no texture".
    obs_enter_graphics();
    delete context->texture;
    context->texture =
        frameshare::SharedTexture::open(context->shared_handle).release();
    obs_leave_graphics();
    context->connected = true;
}

const char *captureGetName(void *)
{
    return obs_module_text("sourcename");
}

void captureGetDefaults(obs_data_t *settings)
{
    obs_data_set_default_string(settings, capture::senders, capture::firstAvailable);
    obs_data_set_default_int(settings, capture::tickSpeedLimit, 100);
}

// A name other than firstAvailable selects name mode.
void captureUpdate(void *data, obs_data_t *settings)
{
    auto *context = static_cast<spout_source_data *>(data);
    const char *wanted = obs_data_get_string(settings, capture::senders);
    if (strcmp(wanted, capture::firstAvailable) != 0) {
        context->use_first_available = false;
        // The name is cleared first, so a refused name leaves sender_name empty while name mode
        // stays on. For example, a 300-byte name is logged and nothing is looked up by it.
        memset(context->sender_name, 0, sizeof(context->sender_name));
        // A sender name has at most 255 bytes: a longer one can name no
        // sender, and a cut one could name another.
        if (strlen(wanted) < sizeof(context->sender_name))
            strcpy(context->sender_name, wanted);
        else
            blog(LOG_WARNING,
                 "[win_spout] [%s] Sender name of %zu bytes refused; "
                 "a name has at most %zu bytes",
                 sourceName(context), strlen(wanted),
                 sizeof(context->sender_name) - 1);
    } else {
        context->use_first_available = true;
    }
    context->attempt_interval = uint64_t(obs_data_get_int(settings, capture::tickSpeedLimit));
    context->composite_mode = obs_data_get_int(settings, capture::compositeMode);

    // Only a live connection is redone at once. The unforced connect may be held back by the
    // interval, and the tick then retries.
    if (context->connected) {
        reset(context);
        connect(context, false);
    }
}

// The size is 100 x 100 until a sender's info is known. The library handle from GetSpout is
// released in captureDestroy.
void *captureCreate(obs_data_t *settings, obs_source_t *source)
{
    auto *context =
        static_cast<spout_source_data *>(bzalloc(sizeof(spout_source_data)));
    blog(LOG_INFO, "[win_spout] [%s] initialising spout source",
         obs_source_get_name(source));
    context->spout = GetSpout();
    context->source = source;
    context->use_first_available = true;
    context->width = 100;
    context->height = 100;
    captureUpdate(context, settings);
    return context;
}

// The texture is freed inside the graphics context before the struct, so no drawing can still use
// it.
void captureDestroy(void *data)
{
    auto *context = static_cast<spout_source_data *>(data);
    context->connected = false;
    destroyTexture(context);
    if (context->spout)
        context->spout->Release();
    bfree(context);
}

uint32_t captureGetWidth(void *data)
{
    return static_cast<spout_source_data *>(data)->width;
}

uint32_t captureGetHeight(void *data)
{
    return static_cast<spout_source_data *>(data)->height;
}

obs_properties_t *captureGetProperties(void *data)
{
    auto *context = static_cast<spout_source_data *>(data);
    obs_properties_t *props = obs_properties_create();

    obs_property_t *senders =
        obs_properties_add_list(props, capture::senders, obs_module_text("SpoutSenders"),
                                OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_STRING);
    obs_property_list_add_string(senders, obs_module_text(capture::firstAvailable),
                                 capture::firstAvailable);
    // With no context or library, the list holds only the first-available entry. Senders whose
    // name can't be read are skipped.
    if (context && context->spout) {
        const int count = context->spout->GetSenderCount();
        char name[256];
        for (int i = 0; i < count; ++i) {
            if (context->spout->GetSender(i, name, sizeof(name)))
                obs_property_list_add_string(senders, name, name);
        }
    }

    obs_property_t *composite =
        obs_properties_add_list(props, capture::compositeMode, obs_module_text("compositemode"),
                                OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_INT);
    obs_property_list_add_int(composite, obs_module_text("compositemodeopaque"),
                              capture::compositeOpaque);
    obs_property_list_add_int(composite, obs_module_text("compositemodealpha"),
                              capture::compositeAlpha);
    obs_property_list_add_int(composite, obs_module_text("compositemodedefault"),
                              capture::compositeDefault);
    obs_property_list_add_int(composite, obs_module_text("compositemodepremultiplied"),
                              capture::compositePremultiplied);

    obs_property_t *speed =
        obs_properties_add_list(props, capture::tickSpeedLimit, obs_module_text("tickspeedlimit"),
                                OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_INT);
    // These values are milliseconds between connection attempts, stored in attempt_interval.
    obs_property_list_add_int(speed, obs_module_text("tickspeedcrazy"), 1);
    obs_property_list_add_int(speed, obs_module_text("tickspeedfast"), 100);
    obs_property_list_add_int(speed, obs_module_text("tickspeednormal"), 500);
    obs_property_list_add_int(speed, obs_module_text("tickspeedslow"), 1000);
    return props;
}

// Showing connects at once, ignoring the interval.
void captureShow(void *data)
{
    connect(static_cast<spout_source_data *>(data), true);
}

void captureHide(void *data)
{
    reset(static_cast<spout_source_data *>(data));
}

// The old size, handle and format are copied before the look-up, because a successful look-up
// overwrites them.
void captureVideoTick(void *data, float)
{
    auto *context = static_cast<spout_source_data *>(data);
    const uint32_t format = context->sender_format;
    const uint32_t handle = context->shared_handle;
    const uint32_t width = context->width;
    const uint32_t height = context->height;

    unsigned int newWidth = 0, newHeight = 0;
    uint32_t newHandle = 0, newFormat = 0;
    // Without a library, known is false, and the tick falls through to reset and connect, where
    // the missing pointer is logged once.
    const bool known =
        context->spout &&
        context->spout->GetSenderInfo(context->sender_name, newWidth, newHeight,
                                      newHandle, newFormat);
    // Nothing is known this tick: the picture stays as it is.
    if (context->spout && registryBusy(context))
        return;
    if (known) {
        context->width = newWidth;
        context->height = newHeight;
        context->shared_handle = newHandle;
        context->sender_format = newFormat;
    }
    // The generation changes when the sender starts again, even at the
    // same size.
    if (known && newWidth == width && newHeight == height &&
        newFormat == format && newHandle == handle) {
        if (!context->connected)
            connect(context, false);
        context->watch_state = 0;
        return;
    }
    // A sender that stays gone resets on every tick, but the message comes once until it matches
    // again.
    if (context->watch_state != -1) {
        context->watch_state = -1;
        blog(LOG_INFO, "[win_spout] [%s] Sender %s has changed / gone away. Resetting ",
             sourceName(context), context->sender_name);
    }
    reset(context);
    connect(context, false);
}

void captureVideoRender(void *data, gs_effect_t *)
{
    auto *context = static_cast<spout_source_data *>(data);
    if (!context->connected) {
        if (context->render_state != -1) {
            context->render_state = -1;
            blog(LOG_DEBUG, "[win_spout] [%s] uninit'd", sourceName(context));
        }
        return;
    }
    if (!context->texture) {
        if (context->render_state != -2) {
            context->render_state = -2;
            blog(LOG_DEBUG, "[win_spout] [%s] no texture", sourceName(context));
        }
        return;
    }
    if (context->render_state != 0) {
        context->render_state = 0;
        blog(LOG_INFO, "[win_spout] [%s] rendering context->texture",
             sourceName(context));
    }

    // The shared texture is refreshed just before drawing.
    context->texture->update();
    gs_texture_t *texture = context->texture->texture();

    gs_effect_t *effect;
    // Alpha uses the premultiplied-alpha effect. Default and premultiplied use the default effect,
    // and opaque or any other value uses the opaque effect.
    switch (context->composite_mode) {
    case capture::compositeAlpha:
        effect = obs_get_base_effect(OBS_EFFECT_PREMULTIPLIED_ALPHA);
        break;
    case capture::compositeDefault:
    case capture::compositePremultiplied:
        effect = obs_get_base_effect(OBS_EFFECT_DEFAULT);
        break;
    default:
        effect = obs_get_base_effect(OBS_EFFECT_OPAQUE);
        break;
    }
    // Premultiplied pixels blend with ONE and INVSRCALPHA. The state is pushed and popped so it
    // doesn't reach other sources.
    if (context->composite_mode == capture::compositePremultiplied) {
        gs_blend_state_push();
        gs_blend_function(GS_BLEND_ONE, GS_BLEND_INVSRCALPHA);
    }
    while (gs_effect_loop(effect, "Draw"))
        obs_source_draw(texture, 0, 0, 0, 0, false);
    if (context->composite_mode == capture::compositePremultiplied)
        gs_blend_state_pop();
}

} // namespace

void registerSpoutCapture()
{
    obs_source_info info{};
    info.id = capture::id;
    info.type = OBS_SOURCE_TYPE_INPUT;
    // With OBS_SOURCE_CUSTOM_DRAW, video_render picks its own effect and ignores the one libobs
    // passes.
    info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_CUSTOM_DRAW;
    info.get_name = captureGetName;
    info.create = captureCreate;
    info.destroy = captureDestroy;
    info.get_width = captureGetWidth;
    info.get_height = captureGetHeight;
    info.get_defaults = captureGetDefaults;
    info.get_properties = captureGetProperties;
    info.update = captureUpdate;
    info.show = captureShow;
    info.hide = captureHide;
    info.video_tick = captureVideoTick;
    info.video_render = captureVideoRender;
    obs_register_source(&info);
}
