/*
 * Defines an interactive test source that records every mouse, key and focus event libobs delivers
 * to it, so tests can check what interaction reached a source. Each source owns a Recorder; the
 * callbacks append to it under its mutex, and takeRecordedCalls hands the list over and leaves it
 * empty.
 */
#include "recordingsource.h"

#include <utility>

namespace {

struct Recorder {
    std::mutex mutex;
    std::vector<RecordedCall> calls;
};

// The lock keeps takeRecordedCalls from reading the list while a callback appends to it.
void record(void *data, RecordedCall call)
{
    auto *recorder = static_cast<Recorder *>(data);
    std::lock_guard<std::mutex> lock(recorder->mutex);
    recorder->calls.push_back(std::move(call));
}

// Fills the fields every pointer event shares; each caller adds its own.
RecordedCall pointer(const char *kind, const obs_mouse_event *event)
{
    RecordedCall call;
    call.kind = kind;
    call.x = event->x;
    call.y = event->y;
    call.modifiers = event->modifiers;
    return call;
}

} // namespace

void registerRecordingSource()
{
    // Repeated calls register the type only once per process.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    obs_source_info info{};
    info.id = "corvane_test_recorder";
    info.type = OBS_SOURCE_TYPE_INPUT;
    // INTERACTION makes libobs pass mouse, key and focus events to the callbacks below.
    info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_INTERACTION;
    info.get_name = [](void *) { return "Recorder"; };
    info.create = [](obs_data_t *, obs_source_t *) -> void * { return new Recorder; };
    info.destroy = [](void *data) { delete static_cast<Recorder *>(data); };
    // A fixed 1600x900 size against which event coordinates can be checked; no video_render is
    // given.
    info.get_width = [](void *) -> uint32_t { return 1600; };
    info.get_height = [](void *) -> uint32_t { return 900; };
    info.mouse_click = [](void *data, const obs_mouse_event *event, int32_t type,
                          bool up, uint32_t clicks) {
        RecordedCall call = pointer("click", event);
        call.button = type;
        // flag means a button release here, the pointer leaving in "move", a key release in "key"
        // and gaining focus in "focus".
        call.flag = up;
        call.clicks = int(clicks);
        record(data, call);
    };
    info.mouse_move = [](void *data, const obs_mouse_event *event, bool left) {
        RecordedCall call = pointer("move", event);
        call.flag = left;
        record(data, call);
    };
    info.mouse_wheel = [](void *data, const obs_mouse_event *event, int dx, int dy) {
        RecordedCall call = pointer("wheel", event);
        call.dx = dx;
        call.dy = dy;
        record(data, call);
    };
    info.key_click = [](void *data, const obs_key_event *event, bool up) {
        RecordedCall call;
        call.kind = "key";
        call.modifiers = event->modifiers;
        // A null text is stored as an empty string.
        call.text = event->text ? event->text : "";
        call.nativeScanCode = event->native_scancode;
        call.nativeVirtualKey = event->native_vkey;
        call.flag = up;
        record(data, call);
    };
    info.focus = [](void *data, bool focused) {
        RecordedCall call;
        call.kind = "focus";
        call.flag = focused;
        record(data, call);
    };
    obs_register_source(&info);
}

OBSSourceAutoRelease createRecordingSource()
{
    // A private source, kept out of the public source list; it needs no settings.
    return obs_source_create_private("corvane_test_recorder", "recorder", nullptr);
}

std::vector<RecordedCall> takeRecordedCalls(obs_source_t *source)
{
    // The source must be of this type, because its data is taken as a Recorder; the exchange
    // returns the calls so far and leaves an empty list, so each call sees only newer events.
    auto *recorder = static_cast<Recorder *>(obs_obj_get_data(source));
    std::lock_guard<std::mutex> lock(recorder->mutex);
    return std::exchange(recorder->calls, {});
}
