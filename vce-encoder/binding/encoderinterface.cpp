/*
 * Behaviour shared by both codec interfaces. Encode, GetExtraData and GetVideoInfo forward to the
 * owned encoder, so a codec constructor must create `encoder` before any of them is called.
 * ReadBackend turns the settings into the API, adapter and feeding options used to build the
 * encoder. StartEncoding ends construction, and Finalize, called from the destructor, stops and
 * releases the encoder.
 */
#include "binding/encoderinterface.h"

#include "base/pluginlog.h"
#include "binding/settingskeys.h"

#include <algorithm>
#include <stdexcept>

namespace Plugin {
namespace Interface {

// `video` is read from the libobs encoder here, so the output format is fixed for the object's
// life.
EncoderInterface::EncoderInterface(obs_encoder_t *obsEncoder)
    : obsEncoder(obsEncoder), video(ReadOutputVideo(obsEncoder))
{
}

EncoderInterface::~EncoderInterface() = default;

bool EncoderInterface::Encode(encoder_frame *frame, encoder_packet *packet, bool *receivedPacket)
{
    return encoder->Encode(frame, packet, receivedPacket);
}

bool EncoderInterface::GetExtraData(uint8_t **data, size_t *size)
{
    return encoder->GetExtraData(data, size);
}

void EncoderInterface::GetVideoInfo(video_scale_info *info)
{
    encoder->GetVideoInfo(info);
}

EncoderInterface::Backend EncoderInterface::ReadBackend(obs_data_t *settings)
{
    Backend backend;
    // A name that resolves to no API gives null, which raises below.
    backend.api = API::GetAPI(std::string(obs_data_get_string(settings, Keys::VideoAPI)));
    if (!backend.api)
        throw std::runtime_error("No graphics API is available.");
    // The adapter id is stored as one 64-bit number: low half, high half.
    const uint64_t adapterId = static_cast<uint64_t>(obs_data_get_int(settings, Keys::VideoAdapter));
    // An adapter that is gone falls back to the first one; without any
    // there is nothing to encode with.
    if (backend.api->EnumerateAdapters().empty())
        throw std::runtime_error(Format("No graphics adapter of '%s' is available.",
                                        backend.api->GetName().c_str()));
    // Low 32 bits go first, high 32 bits second; for example 0x0000000200000001 gives (1, 2).
    backend.adapter = backend.api->GetAdapterById(static_cast<int32_t>(adapterId & 0xFFFFFFFFu),
                                                  static_cast<int32_t>(adapterId >> 32));
    backend.openclTransfer = obs_data_get_int(settings, Keys::OpenCLTransfer) != 0;
    backend.openclConversion = obs_data_get_int(settings, Keys::OpenCLConversion) != 0;
    backend.multiThreading = obs_data_get_int(settings, Keys::MultiThreading) != 0;
    // A negative stored size is clamped to zero, so -5 becomes 0 rather than wrapping to a huge
    // unsigned value.
    backend.queueSize = static_cast<uint64_t>(
        std::max<long long>(obs_data_get_int(settings, Keys::QueueSize), 0));
    return backend;
}

void EncoderInterface::StartEncoding(obs_data_t *settings)
{
    // Settings are applied before Start and again once the encoder runs.
    Update(settings);
    encoder->Start();
    try {
        Update(settings);
    } catch (...) {
        // A started encoder has worker threads; it is stopped before the
        // failed create lets it go.
        try {
            encoder->Stop();
        } catch (...) {
        }
        // Rethrows the original failure; any error from Stop is swallowed so it cannot hide that
        // failure.
        throw;
    }
}

void EncoderInterface::Finalize(const char *destructorName) noexcept
{
    PLOG_DEBUG("<%s> Finalizing...", destructorName);
    try {
        // Checks both null and the started state, so a never-created or already stopped encoder is
        // not stopped again.
        if (encoder && encoder->IsStarted())
            encoder->Stop();
    } catch (const std::exception &error) {
        PLOG_ERROR("Unexpected exception in %s: %s", destructorName, error.what());
    } catch (...) {
        PLOG_ERROR("Unexpected unknown exception in %s.", destructorName);
    }
    // Runs even when Stop raised, so the encoder is released in every case.
    encoder.reset();
    PLOG_DEBUG("<%s> Complete.", destructorName);
}

} // namespace Interface
} // namespace Plugin
