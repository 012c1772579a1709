// "ndi_filter": publishes the picture and sound of the source it is attached
// to under the name in its setting "ndi_name": raw frames to receivers on
// this machine (frame-sharing registry "ndi"), and H.264/AAC in MPEG-TS to
// one SRT receiver on the network.
//
// The picture is captured where libobs draws the filter, once a frame: the
// parent is drawn into a texture, which passes on unchanged and is staged
// for reading; the frame staged the frame before is read back and
// published, so reading never waits for the GPU.
//
// The source answers the procedures
//   is_sending(out bool sending, out string state)
//     sending: a frame went out under the filter's name on this machine and
//     the network listener is up; state: what stops it, in words.
//   get_stats(out int pictures_sent, out int pictures_dropped,
//             out bool receiver, out int capture_cpu_ns)
//     pictures encoded for and dropped before the network receiver,
//     whether one is connected, and the graphics thread's time spent
//     capturing and publishing.
#include "ndisender.h"
#include "srtstreamer.h"

#include <ndi-sender/ndisendercontract.h>
#include <publishing/publishingfilter.h>

#include <spoutdx.h>

#include <graphics/graphics.h>
#include <media-io/audio-io.h>

#include <pthread.h>

#include <algorithm>
#include <string>
#include <vector>

#include <time.h>

namespace {

using frameshare::SendState;

constexpr int kDefaultBitrateKbps = 6000;

struct ndi_filter_data {
    obs_source_t *source;
    pthread_mutex_t lock;
    spoutDX *local;           // (L) every call under the lock
    SrtStreamer *network;     // (L) null without a name
    char *name;               // (L) the name last applied, own copy
    SendState logged_local;   // (L) the local state last logged
    // (L) taken off its source: publishes nothing until its settings
    // change (libobs has no call for a filter added again).
    bool removed;

    // The sound followed: the parent's own, or libobs's first mix for a
    // parent that mixes others (a scene). Changed under sound_lock, which
    // is taken before lock, never while lock is held (the sound callbacks
    // take lock under libobs's own locks).
    pthread_mutex_t sound_lock;
    obs_source_t *sound_parent;
    bool mix_connected;
    bool sound_expected; // the parent has sound (or mixes others)

    // Graphics thread only.
    gs_texrender_t *capture;
    gs_stagesurf_t *staged[2];
    uint64_t staged_time[2]; // 0: nothing staged
    int next_stage;
    uint64_t last_frame_time;
    uint64_t capture_cpu_ns; // (L) graphics thread time spent capturing
};

const char *filterGetName(void *)
{
    return obs_module_text("filtername");
}

void filterGetDefaults(obs_data_t *settings)
{
    obs_data_set_default_int(settings, ndisender::port, ndisender::defaultPort);
    obs_data_set_default_string(settings, ndisender::address, "");
    obs_data_set_default_int(settings, ndisender::bitrate, kDefaultBitrateKbps);
}

obs_properties_t *filterGetProperties(void *)
{
    obs_properties_t *props = obs_properties_create();
    obs_properties_add_text(props, ndisender::senderName, obs_module_text("sendername"),
                            OBS_TEXT_DEFAULT);
    obs_properties_add_int(props, ndisender::port, obs_module_text("port"), 1, 65535, 1);
    obs_properties_add_text(props, ndisender::address, obs_module_text("address"),
                            OBS_TEXT_DEFAULT);
    obs_properties_add_int(props, ndisender::bitrate, obs_module_text("bitrate"), 500, 50000, 100);
    return props;
}

// Logs the local sender's state when it changes (not a line a frame).
void logLocalState(ndi_filter_data *context)
{
    const SendState state = context->local->GetSendState();
    if (state == context->logged_local)
        return;
    context->logged_local = state;
    if (state == SendState::Sending) {
        blog(LOG_INFO, "[ndi-sender] '%s': publishing on this machine at %ux%u",
             context->name, context->local->GetWidth(), context->local->GetHeight());
    } else if (state != SendState::Idle) {
        const char *details = context->local->GetLastErrorText();
        blog(LOG_WARNING, "[ndi-sender] '%s': not publishing on this machine: %s%s%s",
             context->name, frameshare::sendStateText(state), *details ? ": " : "",
             details);
    }
}

SrtStreamerSettings streamerSettings(const char *name, obs_data_t *settings)
{
    SrtStreamerSettings out;
    out.name = name;
    out.address = obs_data_get_string(settings, ndisender::address);
    out.port = int(obs_data_get_int(settings, ndisender::port));
    out.encoder.serviceName = name;
    out.encoder.videoKbps = int(obs_data_get_int(settings, ndisender::bitrate));
    if (out.encoder.videoKbps <= 0)
        out.encoder.videoKbps = kDefaultBitrateKbps;

    obs_video_info ovi{};
    if (obs_get_video_info(&ovi) && ovi.fps_num > 0 && ovi.fps_den > 0) {
        out.encoder.fpsNum = int(ovi.fps_num);
        out.encoder.fpsDen = int(ovi.fps_den);
    }
    obs_audio_info oai{};
    if (obs_get_audio_info(&oai)) {
        out.encoder.sampleRate = int(oai.samples_per_sec);
        out.encoder.channels = get_audio_channels(oai.speakers) == 1 ? 1 : 2;
    }
    return out;
}

void filterUpdate(void *data, obs_data_t *settings)
{
    auto *context = static_cast<ndi_filter_data *>(data);
    char *name = bstrdup(obs_data_get_string(settings, ndisender::senderName));

    pthread_mutex_lock(&context->lock);
    SrtStreamer *oldNetwork = context->network;
    context->network = nullptr;
    context->local->ReleaseSender();
    bfree(context->name);
    context->name = name;
    context->removed = false;
    context->logged_local = SendState::Idle;
    const bool named = context->local->SetSenderName(name);
    if (named)
        context->local->OpenDirectX11(nullptr);
    logLocalState(context);
    pthread_mutex_unlock(&context->lock);

    // The old listener lets go of its port before the new one takes it.
    delete oldNetwork;
    if (!named) {
        blog(LOG_WARNING, "[ndi-sender] sender name '%s' refused: it must have 1 to %u bytes",
             name, frameshare::kMaxNameBytes);
        return;
    }
    auto *network = new SrtStreamer(streamerSettings(name, settings));
    pthread_mutex_lock(&context->sound_lock);
    if (context->sound_parent)
        network->setSoundExpected(context->sound_expected);
    pthread_mutex_unlock(&context->sound_lock);

    pthread_mutex_lock(&context->lock);
    context->network = network;
    pthread_mutex_unlock(&context->lock);
}

void isSending(void *data, calldata_t *cd)
{
    auto *context = static_cast<ndi_filter_data *>(data);
    pthread_mutex_lock(&context->lock);
    const SendState local = context->local->GetSendState();
    bool sending = local == SendState::Sending;
    std::string state = frameshare::sendStateText(local);
    if (local == SendState::Idle)
        state = "no picture published yet";
    if (context->removed) {
        sending = false;
        state = "taken off its source";
    } else if (!context->network) {
        sending = false;
    } else if (!context->network->isUp()) {
        sending = false;
        state = context->network->stateText();
    } else if (sending) {
        state = "sending; " + context->network->stateText();
    }
    pthread_mutex_unlock(&context->lock);
    calldata_set_bool(cd, publishing::sending, sending);
    calldata_set_string(cd, publishing::state, state.c_str());
}

void getStats(void *data, calldata_t *cd)
{
    auto *context = static_cast<ndi_filter_data *>(data);
    pthread_mutex_lock(&context->lock);
    SrtStreamer *network = context->network;
    calldata_set_int(cd, ndisender::picturesSent, network ? (long long)network->picturesSent() : 0);
    calldata_set_int(cd, ndisender::picturesDropped,
                     network ? (long long)network->picturesDropped() : 0);
    calldata_set_bool(cd, ndisender::receiver, network && network->receiverConnected());
    calldata_set_int(cd, ndisender::captureCpuNs, (long long)context->capture_cpu_ns);
    pthread_mutex_unlock(&context->lock);
}

void queueSound(ndi_filter_data *context, const audio_data *sound)
{
    pthread_mutex_lock(&context->lock);
    if (context->network && context->network->receiverConnected()) {
        const int channels =
            std::min(int(audio_output_get_channels(obs_get_audio())), MAX_AV_PLANES);
        const float *planes[MAX_AV_PLANES];
        for (int channel = 0; channel < channels; ++channel)
            planes[channel] = reinterpret_cast<const float *>(sound->data[channel]);
        context->network->pushAudio(planes, channels, sound->frames, sound->timestamp);
    }
    pthread_mutex_unlock(&context->lock);
}

void parentSound(void *data, obs_source_t *, const audio_data *sound, bool muted)
{
    if (!muted) {
        queueSound(static_cast<ndi_filter_data *>(data), sound);
        return;
    }
    // A muted source sends silence, so that the sound track goes on.
    std::vector<float> silence(sound->frames, 0.0f);
    audio_data quiet = *sound;
    for (auto &plane : quiet.data)
        plane = reinterpret_cast<uint8_t *>(silence.data());
    queueSound(static_cast<ndi_filter_data *>(data), &quiet);
}

void mixSound(void *data, size_t, audio_data *sound)
{
    queueSound(static_cast<ndi_filter_data *>(data), sound);
}

// Stops following the sound; call with sound_lock held.
void unfollowSoundLocked(ndi_filter_data *context)
{
    if (context->mix_connected)
        audio_output_disconnect(obs_get_audio(), 0, mixSound, context);
    else if (context->sound_parent)
        obs_source_remove_audio_capture_callback(context->sound_parent, parentSound, context);
    context->mix_connected = false;
    context->sound_parent = nullptr;
}

void followSound(ndi_filter_data *context, obs_source_t *parent)
{
    pthread_mutex_lock(&context->sound_lock);
    if (parent != context->sound_parent) {
        unfollowSoundLocked(context);
        const uint32_t flags = obs_source_get_output_flags(parent);
        if (flags & OBS_SOURCE_COMPOSITE)
            context->mix_connected =
                audio_output_connect(obs_get_audio(), 0, nullptr, mixSound, context);
        else if (flags & OBS_SOURCE_AUDIO)
            obs_source_add_audio_capture_callback(parent, parentSound, context);
        context->sound_parent = parent;
        context->sound_expected = (flags & (OBS_SOURCE_COMPOSITE | OBS_SOURCE_AUDIO)) != 0;
        // A parent without sound gets a stream without sound, which
        // receivers need not wait for.
        pthread_mutex_lock(&context->lock);
        if (context->network)
            context->network->setSoundExpected(context->sound_expected);
        pthread_mutex_unlock(&context->lock);
    }
    pthread_mutex_unlock(&context->sound_lock);
}

void unfollowSound(ndi_filter_data *context)
{
    pthread_mutex_lock(&context->sound_lock);
    unfollowSoundLocked(context);
    pthread_mutex_unlock(&context->sound_lock);
}

// Taken off its source: the listener lets go of its port and the local
// sender is withdrawn before this returns (libobs destroys the filter
// later, on a thread of its own), so that a filter added in its place on
// the same port comes up at once. A frame still being drawn sees removed
// under the lock and publishes nothing.
void filterRemove(void *data, obs_source_t *)
{
    auto *context = static_cast<ndi_filter_data *>(data);
    unfollowSound(context);
    pthread_mutex_lock(&context->lock);
    SrtStreamer *network = context->network;
    context->network = nullptr;
    context->removed = true;
    context->local->ReleaseSender();
    pthread_mutex_unlock(&context->lock);
    delete network;
}

void filterDestroy(void *data)
{
    auto *context = static_cast<ndi_filter_data *>(data);
    unfollowSound(context);
    delete context->network;

    obs_enter_graphics();
    context->local->ReleaseSender();
    context->local->CloseDirectX11();
    delete context->local;
    gs_texrender_destroy(context->capture);
    gs_stagesurface_destroy(context->staged[0]);
    gs_stagesurface_destroy(context->staged[1]);
    obs_leave_graphics();

    pthread_mutex_destroy(&context->lock);
    pthread_mutex_destroy(&context->sound_lock);
    bfree(context->name);
    bfree(context);
}

void *filterCreate(obs_data_t *settings, obs_source_t *source)
{
    auto *context = static_cast<ndi_filter_data *>(bzalloc(sizeof(ndi_filter_data)));
    if (pthread_mutex_init(&context->lock, nullptr) != 0 ||
        pthread_mutex_init(&context->sound_lock, nullptr) != 0) {
        blog(LOG_ERROR, "[ndi-sender] no mutex for the filter");
        bfree(context);
        return nullptr;
    }
    context->source = source;
    context->local = new spoutDX(ndisender::localNamespace);
    context->logged_local = SendState::Idle;

    proc_handler_t *procs = obs_source_get_proc_handler(source);
    proc_handler_add(procs, publishing::isSendingDeclaration, isSending, context);
    proc_handler_add(procs, ndisender::getStatsDeclaration, getStats, context);

    filterUpdate(context, settings);
    return context;
}

uint64_t threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return uint64_t(now.tv_sec) * 1000000000ull + uint64_t(now.tv_nsec);
}

// Reads back the frame staged the frame before and publishes it.
void publishStaged(ndi_filter_data *context)
{
    const int slot = context->next_stage ^ 1;
    gs_stagesurf_t *surface = context->staged[slot];
    if (!surface || !context->staged_time[slot])
        return;
    const uint32_t width = gs_stagesurface_get_width(surface);
    const uint32_t height = gs_stagesurface_get_height(surface);
    uint8_t *pixels = nullptr;
    uint32_t linesize = 0;
    pthread_mutex_lock(&context->lock);
    if (!context->removed && gs_stagesurface_map(surface, &pixels, &linesize)) {
        context->local->SendImage(pixels, width, height, linesize);
        if (context->network)
            context->network->pushVideo(pixels, linesize, width, height,
                                        context->staged_time[slot]);
        gs_stagesurface_unmap(surface);
    }
    logLocalState(context);
    pthread_mutex_unlock(&context->lock);
    context->staged_time[slot] = 0;
}

void stageCapture(ndi_filter_data *context, uint32_t width, uint32_t height,
                  uint64_t frameTime)
{
    gs_texture_t *texture = gs_texrender_get_texture(context->capture);
    if (!texture)
        return;
    const int slot = context->next_stage;
    gs_stagesurf_t *&surface = context->staged[slot];
    if (surface && (gs_stagesurface_get_width(surface) != width ||
                    gs_stagesurface_get_height(surface) != height)) {
        gs_stagesurface_destroy(surface);
        surface = nullptr;
    }
    if (!surface)
        surface = gs_stagesurface_create(width, height, GS_BGRA);
    if (!surface)
        return;
    gs_stage_texture(surface, texture);
    context->staged_time[slot] = frameTime;
    context->next_stage = slot ^ 1;
}

void filterVideoRender(void *data, gs_effect_t *)
{
    auto *context = static_cast<ndi_filter_data *>(data);
    obs_source_t *target = obs_filter_get_target(context->source);
    const uint32_t width = target ? obs_source_get_base_width(target) : 0;
    const uint32_t height = target ? obs_source_get_base_height(target) : 0;
    const uint64_t frameTime = obs_get_video_frame_time();
    // Drawn again in the same frame (by another view), or nothing to draw:
    // the picture passes on as it is.
    if (!width || !height || frameTime == context->last_frame_time) {
        obs_source_skip_video_filter(context->source);
        return;
    }
    context->last_frame_time = frameTime;

    const uint64_t cpuStart = threadCpuNs();
    if (!obs_source_process_filter_begin(context->source, GS_BGRA, OBS_NO_DIRECT_RENDERING))
        return;
    gs_effect_t *effect = obs_get_base_effect(OBS_EFFECT_DEFAULT);
    if (!context->capture)
        context->capture = gs_texrender_create(GS_BGRA, GS_ZS_NONE);
    gs_texrender_reset(context->capture);
    if (gs_texrender_begin(context->capture, width, height)) {
        vec4 clear;
        vec4_zero(&clear);
        gs_clear(GS_CLEAR_COLOR, &clear, 0.0f, 0);
        gs_ortho(0.0f, float(width), 0.0f, float(height), -100.0f, 100.0f);
        gs_blend_state_push();
        gs_blend_function(GS_BLEND_ONE, GS_BLEND_ZERO);
        obs_source_process_filter_end(context->source, effect, width, height);
        gs_blend_state_pop();
        gs_texrender_end(context->capture);
    }
    // What the view draws is the filter's input, unchanged.
    obs_source_process_filter_end(context->source, effect, width, height);

    publishStaged(context);
    stageCapture(context, width, height, frameTime);
    const uint64_t cpuUsed = threadCpuNs() - cpuStart;
    pthread_mutex_lock(&context->lock);
    context->capture_cpu_ns += cpuUsed;
    pthread_mutex_unlock(&context->lock);
    if (obs_source_t *parent = obs_filter_get_parent(context->source))
        followSound(context, parent);
}

} // namespace

void registerNdiFilter()
{
    obs_source_info info{};
    info.id = ndisender::filterId;
    info.type = OBS_SOURCE_TYPE_FILTER;
    // Video only, so that libobs accepts it on scenes; the sound is
    // followed on the side.
    info.output_flags = OBS_SOURCE_VIDEO;
    info.get_name = filterGetName;
    info.get_defaults = filterGetDefaults;
    info.get_properties = filterGetProperties;
    info.create = filterCreate;
    info.destroy = filterDestroy;
    info.update = filterUpdate;
    info.video_render = filterVideoRender;
    info.filter_remove = filterRemove;
    obs_register_source(&info);
}
