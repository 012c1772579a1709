// The sound server is reached through the PulseAudio protocol, which
// PipeWire serves as well.
#include "audiocapture.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <util/base.h>
#include <util/platform.h>
#include <util/threading.h>

#include <vector>

namespace {
constexpr uint32_t sampleRate = 48000;
constexpr uint32_t channels = 2;
constexpr uint32_t chunkFrames = sampleRate / 100; // 10 ms
} // namespace

void AudioCapture::start(const std::string &deviceId)
{
    if (thread.joinable()) {
        if (!stopping)
            return; // already capturing (or trying to)
        thread.join();
    }
    stopping = false;
    thread = std::thread([this, deviceId]() { run(deviceId); });
}

void AudioCapture::stop()
{
    stopping = true;
    if (thread.joinable())
        thread.join();
}

void AudioCapture::run(std::string deviceId)
{
    os_set_thread_name("desktop-audio");
    const char *device =
        deviceId.empty() || deviceId == "default" ? "@DEFAULT_MONITOR@"
                                                  : deviceId.c_str();

    pa_sample_spec sampleFormat{};
    sampleFormat.format = PA_SAMPLE_FLOAT32LE;
    sampleFormat.rate = sampleRate;
    sampleFormat.channels = channels;
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    attr.fragsize = chunkFrames * channels * sizeof(float);

    int error = 0;
    pa_simple *stream = pa_simple_new(nullptr, "corvane", PA_STREAM_RECORD, device,
                                      "desktop audio", &sampleFormat, nullptr, &attr,
                                      &error);
    if (!stream) {
        blog(LOG_INFO,
             "[desktop-audio] no sound server to capture from (%s); the "
             "desktop audio stays silent",
             pa_strerror(error));
        stopping = true;
        return;
    }
    blog(LOG_INFO, "[desktop-audio] capturing '%s'", device);

    std::vector<float> buffer(chunkFrames * channels);
    std::vector<float> left(chunkFrames), right(chunkFrames);
    while (!stopping) {
        if (pa_simple_read(stream, buffer.data(), buffer.size() * sizeof(float),
                           &error) < 0) {
            blog(LOG_WARNING, "[desktop-audio] capture stopped: %s",
                 pa_strerror(error));
            break;
        }
        for (uint32_t i = 0; i < chunkFrames; ++i) {
            left[i] = buffer[i * 2];
            right[i] = buffer[i * 2 + 1];
        }
        obs_source_audio audio{};
        audio.data[0] = reinterpret_cast<const uint8_t *>(left.data());
        audio.data[1] = reinterpret_cast<const uint8_t *>(right.data());
        audio.frames = chunkFrames;
        audio.speakers = SPEAKERS_STEREO;
        audio.format = AUDIO_FORMAT_FLOAT_PLANAR;
        audio.samples_per_sec = sampleRate;
        // The chunk just read began one chunk ago.
        audio.timestamp = os_gettime_ns() - uint64_t(chunkFrames) * 1000000000ull /
                                                sampleRate;
        sink(&audio);
    }
    pa_simple_free(stream);
    stopping = true;
}
