// The sound server is reached through the PulseAudio protocol, which
// PipeWire serves as well. The capture thread runs its own main loop and
// never waits longer than one short poll, so stop() returns promptly even
// when the server has stopped answering.
#include "audiocapture.h"

#include <media-sources/mediasourcescontract.h>

#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/context.h>
#include <pulse/stream.h>

#include <util/base.h>
#include <util/platform.h>
#include <util/threading.h>

#include <vector>

namespace {
constexpr uint32_t sampleRate = 48000;
constexpr uint32_t channels = 2;
// 48000 / 100 = 480 frames, the 10 ms chunk handed to the sink.
constexpr uint32_t chunkFrames = sampleRate / 100; // 10 ms
// Caps each main-loop wait at 20 ms, which bounds how long stop() waits for the thread.
constexpr int pollMicroseconds = 20000;
constexpr uint64_t connectTimeoutNs = 5000000000ull;
constexpr int retryMilliseconds = 1000;

// One turn of the main loop, waiting at most pollMicroseconds.
bool iterate(pa_mainloop *loop)
{
    // Prepare, poll and dispatch are done as separate steps so that each poll waits at most
    // pollMicroseconds; a negative result from any step ends the turn with false.
    if (pa_mainloop_prepare(loop, pollMicroseconds) < 0)
        return false;
    if (pa_mainloop_poll(loop) < 0)
        return false;
    return pa_mainloop_dispatch(loop) >= 0;
}

} // namespace

void AudioCapture::start(const std::string &deviceId)
{
    // Assigning to a joinable std::thread calls std::terminate, so a thread that was told to stop
    // is joined before it is replaced.
    if (thread.joinable()) {
        if (!stopping)
            return; // already capturing (or trying to)
        thread.join();
    }
    // Cleared before the new thread starts, or its loop would end at once.
    stopping = false;
    // deviceId is copied into the lambda, so the thread does not depend on the caller's string.
    thread = std::thread([this, deviceId]() { run(deviceId); });
}

void AudioCapture::stop()
{
    // Set before joining, so run(), capture() and waitBeforeRetry() see it at their next check,
    // each at most about 20 ms away.
    stopping = true;
    if (thread.joinable())
        thread.join();
}

void AudioCapture::run(std::string deviceId)
{
    os_set_thread_name("desktop-audio");
    // Points into deviceId, which lives for the whole of run(), so the pointer stays valid across
    // retries.
    const char *device = deviceId.empty() || deviceId == mediasources::desktopaudio::defaultDevice
                             ? "@DEFAULT_MONITOR@"
                             : deviceId.c_str();

    // Each kind of trouble is logged once until capturing works again.
    Outcome reported = Outcome::Stopped;
    while (!stopping) {
        std::string error;
        const Outcome outcome = capture(device, error);
        if (outcome == Outcome::Stopped)
            break;
        // Only a change of outcome is logged; reported starts as Stopped, which never reaches this
        // point, so the first trouble is always logged.
        if (outcome != reported) {
            switch (outcome) {
            case Outcome::NoServer:
                blog(LOG_INFO,
                     "[desktop-audio] no sound server to capture from (%s); the "
                     "desktop audio stays silent until one answers",
                     error.c_str());
                break;
            case Outcome::NoDevice:
                blog(LOG_WARNING,
                     "[desktop-audio] the sound server has no device '%s'; the "
                     "desktop audio stays silent",
                     device);
                break;
            case Outcome::Lost:
                blog(LOG_WARNING,
                     "[desktop-audio] sound server lost (%s); connecting again",
                     error.c_str());
                break;
            case Outcome::Stopped:
                break;
            }
            reported = outcome;
        }
        waitBeforeRetry();
    }
}

void AudioCapture::waitBeforeRetry()
{
    // 50 sleeps of 20 ms make up the second, checking stopping between them so stop() is not held
    // up.
    for (int waited = 0; waited < retryMilliseconds && !stopping; waited += 20)
        os_sleep_ms(20);
}

AudioCapture::Outcome AudioCapture::capture(const char *device, std::string &error)
{
    // A new loop and context for each attempt; all of them are freed before returning.
    pa_mainloop *loop = pa_mainloop_new();
    pa_context *context = pa_context_new(pa_mainloop_get_api(loop), "corvane");
    pa_stream *stream = nullptr;
    Outcome outcome = Outcome::Stopped;

    auto contextError = [&]() { error = pa_strerror(pa_context_errno(context)); };

    // PA_CONTEXT_NOAUTOSPAWN keeps a missing server from being started; failing to even begin
    // connecting counts as NoServer.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        contextError();
        outcome = Outcome::NoServer;
    } else {
        // Connecting: a server that accepts but never answers counts as none.
        const uint64_t deadline = os_gettime_ns() + connectTimeoutNs;
        for (;;) {
            if (stopping)
                break;
            const pa_context_state_t state = pa_context_get_state(context);
            if (state == PA_CONTEXT_READY)
                break;
            // False for the failed and terminated states, so the context's error is the one
            // reported.
            if (!PA_CONTEXT_IS_GOOD(state)) {
                contextError();
                outcome = Outcome::NoServer;
                break;
            }
            if (os_gettime_ns() > deadline) {
                error = "no answer";
                outcome = Outcome::NoServer;
                break;
            }
            if (!iterate(loop)) {
                error = "main loop failed";
                outcome = Outcome::NoServer;
                break;
            }
        }
    }

    // Stopped still serves as "no failure yet", so reaching this point means the context is ready.
    if (!stopping && outcome == Outcome::Stopped) {
        pa_sample_spec sampleFormat{};
        sampleFormat.format = PA_SAMPLE_FLOAT32LE;
        sampleFormat.rate = sampleRate;
        sampleFormat.channels = channels;
        pa_buffer_attr attr{};
        // -1 lets the server choose these values. fragsize asks for 480 × 2 × 4 = 3840 bytes, one
        // 10 ms chunk, and PA_STREAM_ADJUST_LATENCY asks the server to size its latency to it.
        attr.maxlength = uint32_t(-1);
        attr.tlength = uint32_t(-1);
        attr.prebuf = uint32_t(-1);
        attr.minreq = uint32_t(-1);
        attr.fragsize = chunkFrames * channels * sizeof(float);
        stream = pa_stream_new(context, "desktop audio", &sampleFormat, nullptr);
        if (!stream ||
            pa_stream_connect_record(stream, device, &attr,
                                     PA_STREAM_ADJUST_LATENCY) < 0) {
            contextError();
            outcome = Outcome::Lost;
        }
    }

    bool reportedCapturing = false;
    std::vector<float> pending;
    // Room for four chunks of interleaved samples before pending has to grow.
    pending.reserve(chunkFrames * channels * 4);
    std::vector<float> left(chunkFrames), right(chunkFrames);

    while (!stopping && outcome == Outcome::Stopped) {
        if (!iterate(loop)) {
            error = "main loop failed";
            outcome = Outcome::Lost;
            break;
        }
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) {
            contextError();
            outcome = Outcome::Lost;
            break;
        }
        const pa_stream_state_t state = pa_stream_get_state(stream);
        // While the stream is still being set up, the loop just takes another turn.
        if (state == PA_STREAM_CREATING)
            continue;
        if (state != PA_STREAM_READY) {
            const int code = pa_context_errno(context);
            error = pa_strerror(code);
            // PA_ERR_NOENTITY before any capture means the device is missing; after capturing has
            // begun, any end counts as Lost and a new connection is tried.
            outcome = code == PA_ERR_NOENTITY && !reportedCapturing ? Outcome::NoDevice
                                                                   : Outcome::Lost;
            break;
        }
        if (!reportedCapturing) {
            blog(LOG_INFO, "[desktop-audio] capturing '%s'", device);
            reportedCapturing = true;
        }

        // Drains every readable fragment into pending. A null data pointer with a nonzero size
        // marks a hole: nothing is copied, but the fragment is still dropped.
        while (pa_stream_readable_size(stream) > 0) {
            const void *data = nullptr;
            size_t bytes = 0;
            if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
                break;
            if (data) {
                const auto *samples = static_cast<const float *>(data);
                pending.insert(pending.end(), samples, samples + bytes / sizeof(float));
            }
            pa_stream_drop(stream);
        }

        // 480 frames × 2 channels = 960 interleaved floats per chunk.
        const size_t chunkSamples = size_t(chunkFrames) * channels;
        size_t used = 0;
        while (pending.size() - used >= chunkSamples) {
            const float *chunk = pending.data() + used;
            // Interleaved left/right samples are split into the two planar buffers libobs gets.
            for (uint32_t i = 0; i < chunkFrames; ++i) {
                left[i] = chunk[i * 2];
                right[i] = chunk[i * 2 + 1];
            }
            used += chunkSamples;
            obs_source_audio audio{};
            audio.data[0] = reinterpret_cast<const uint8_t *>(left.data());
            audio.data[1] = reinterpret_cast<const uint8_t *>(right.data());
            audio.frames = chunkFrames;
            audio.speakers = SPEAKERS_STEREO;
            audio.format = AUDIO_FORMAT_FLOAT_PLANAR;
            audio.samples_per_sec = sampleRate;
            // This chunk began before everything read after it.
            const uint64_t behind = (pending.size() - used) / channels + chunkFrames;
            audio.timestamp = os_gettime_ns() - behind * 1000000000ull / sampleRate;
            // left and right are overwritten by the next chunk, so the data is valid only during
            // this call.
            sink(&audio);
        }
        // A partial chunk stays in pending for the next turn.
        pending.erase(pending.begin(), pending.begin() + long(used));
    }

    // The stream is disconnected and released before its context, and the context before the loop
    // it runs on.
    if (stream) {
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
    }
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_mainloop_free(loop);
    return outcome;
}
