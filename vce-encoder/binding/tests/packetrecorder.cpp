/*
 * Lets a test drive one video encoder through a libobs output of its own and keep a record of
 * every packet. The constructor registers the output type once per libobs start-up and creates the
 * output, passing this recorder's address through a settings integer. libobs hands that address
 * back to each static callback. start leads libobs to call startOutput, packets then arrive in
 * receive under the mutex, and waitPackets and packets read them from the test's thread.
 */
#include "packetrecorder.h"

#include <obs-module.h>

#include <thread>

namespace {

const char *const OutputId = "vce_test_packet_recorder";
// The output's settings carry the recorder to the create callback.
const char *const RecorderKey = "recorder";

} // namespace

PacketRecorder::PacketRecorder(obs_encoder_t *videoEncoder)
{
    // Once per libobs start-up (a shut-down forgets the types).
    if (!obs_output_get_display_name(OutputId)) {
        obs_output_info info = {};
        info.id = OutputId;
        info.flags = OBS_OUTPUT_VIDEO | OBS_OUTPUT_ENCODED;
        info.get_name = [](void *) { return "Packet recorder"; };
        info.create = create;
        info.destroy = destroy;
        info.start = startOutput;
        info.stop = stopOutput;
        info.encoded_packet = receive;
        obs_register_output(&info);
    }
    OBSDataAutoRelease settings = obs_data_create();
    // create turns this integer back into the pointer that libobs passes to every callback, so the
    // recorder's address must stay valid while the output exists; copying is deleted for that
    // reason.
    obs_data_set_int(settings, RecorderKey, static_cast<long long>(reinterpret_cast<intptr_t>(this)));
    output = obs_output_create(OutputId, "packets", settings, nullptr);
    // Raw copy of the output pointer, which the static callbacks reach through the recorder.
    handle = output;
    obs_output_set_video_encoder(output, videoEncoder);
}

PacketRecorder::~PacketRecorder()
{
    stop();
}

bool PacketRecorder::start()
{
    return obs_output_start(output);
}

void PacketRecorder::stop()
{
    if (!obs_output_active(output))
        return;
    obs_output_force_stop(output);
    // Polls every 10 ms for at most 500 rounds, about five seconds, and returns whether or not the
    // output went inactive.
    for (int i = 0; i < 500 && obs_output_active(output); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

bool PacketRecorder::waitPackets(size_t count, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    // The count is read under the lock because receive appends from libobs's callbacks.
    while (std::chrono::steady_clock::now() < end) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (received.size() >= count)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::vector<PacketRecorder::Packet> PacketRecorder::packets() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return received;
}

std::string PacketRecorder::lastError() const
{
    const char *text = obs_output_get_last_error(handle);
    return text ? text : "";
}

void *PacketRecorder::create(obs_data_t *settings, obs_output_t *)
{
    // The output's data is the recorder itself.
    return reinterpret_cast<PacketRecorder *>(
        static_cast<intptr_t>(obs_data_get_int(settings, RecorderKey)));
}

// Nothing to free, because the data is the recorder and its owner destroys it.
void PacketRecorder::destroy(void *)
{
}

bool PacketRecorder::startOutput(void *data)
{
    obs_output_t *output = static_cast<PacketRecorder *>(data)->handle;
    // Checks come first, then the encoders are initialized, then capture begins; a failure at any
    // step makes obs_output_start report false.
    if (!obs_output_can_begin_data_capture(output, 0) || !obs_output_initialize_encoders(output, 0))
        return false;
    return obs_output_begin_data_capture(output, 0);
}

void PacketRecorder::stopOutput(void *data, uint64_t)
{
    obs_output_end_data_capture(static_cast<PacketRecorder *>(data)->handle);
}

void PacketRecorder::receive(void *data, encoder_packet *packet)
{
    // A null packet is ignored.
    if (!packet)
        return;
    auto *recorder = static_cast<PacketRecorder *>(data);
    std::lock_guard<std::mutex> lock(recorder->mutex);
    recorder->received.push_back(
        {packet->pts, packet->dts, packet->keyframe, packet->priority, packet->size});
}
