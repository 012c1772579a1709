/*
 * Runs an encoder component around a session object. SubmitInput queues NV12 surfaces; one worker
 * thread started by Init feeds them to the session and turns the packets it receives into host
 * buffers; QueryOutput hands those buffers out in order. Every queue and flag is shared under one
 * mutex, and the worker drops it around session calls so callers are not blocked while it encodes.
 * A generation counter, bumped by Flush, makes the worker throw away results of work begun before
 * the flush. Init needs a bound context; Terminate, also run by the destructor, joins the worker
 * before closing the session.
 */
#include "videoencoder.h"

#include "hostbuffer.h"
#include "runtimetrace.h"

#include <vceruntime/amfvideoencoder.h>

extern "C" {
#include <libavutil/error.h>
}

namespace vcert {

using namespace amf;

namespace {

const wchar_t *const Scope = L"VideoEncoder";

} // namespace

VideoEncoder::VideoEncoder(RuntimeContext *context, const VideoEncoderCodec &codec)
    : context(context), codec(codec)
{
    // Properties are declared at construction so callers can set them before Init.
    codec.declare(properties);
}

VideoEncoder::~VideoEncoder()
{
    Terminate();
}

size_t VideoEncoder::inputCapacity() const
{
    // An environment hook wins over the input-queue property, and the default is used only when
    // the codec names no such property.
    if (hooks.inputQueue)
        return size_t(*hooks.inputQueue);
    if (codec.inputQueueProperty)
        return size_t(intValue(properties, codec.inputQueueProperty));
    return DefaultInputQueue;
}

AMF_RESULT VideoEncoder::Init(AMF_SURFACE_FORMAT format, amf_int32 w, amf_int32 h)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (initialised)
        return AMF_ALREADY_INITIALIZED;
    if (format != AMF_SURFACE_NV12) {
        runtimeTrace(AMF_TRACE_ERROR, Scope, "%s encoder: input format %d is not NV12",
                     codec.label, int(format));
        return AMF_INVALID_FORMAT;
    }
    const AMFPropertyInfo *sizeInfo = nullptr;
    // The size bounds are the declared frame size property's minimum and maximum.
    properties.info(codec.frameSizeProperty, &sizeInfo);
    AMFSize smallest = sizeInfo->minValue.ToSize(), largest = sizeInfo->maxValue.ToSize();
    if (w < smallest.width || h < smallest.height || w > largest.width || h > largest.height) {
        runtimeTrace(AMF_TRACE_ERROR, Scope, "%s encoder: size %dx%d outside %dx%d ... %dx%d",
                     codec.label, w, h, smallest.width, smallest.height, largest.width,
                     largest.height);
        return AMF_INVALID_ARG;
    }
    // Format and size are checked first, so they are reported even when no device is bound.
    if (context->deviceKind() == DeviceKind::None)
        return AMF_NOT_INITIALIZED;

    hooks = FaultHooks::fromEnvironment();
    width = w;
    height = h;
    EncoderSettings settings = currentSettings();
    // A simulated device never has VA-API; a real one is tried first.
    std::string vaNode = context->deviceKind() == DeviceKind::Real ? context->devicePath() : "";
    // An empty error means success; hardwareFailure can be set while error is empty, which means
    // VA-API could not be used and software encoding took over.
    std::string error = session.open(settings, vaNode);
    if (!session.hardwareFailure().empty())
        runtimeTrace(AMF_TRACE_WARNING, Scope, "%s encoder: VA-API not usable (%s), using software",
                     codec.label, session.hardwareFailure().c_str());
    if (!error.empty()) {
        runtimeTrace(AMF_TRACE_ERROR, Scope, "%s encoder: %s", codec.label, error.c_str());
        return AMF_FAIL;
    }
    runtimeTrace(AMF_TRACE_INFO, Scope, "%s encoder backend: %s", codec.label,
                 session.backend().c_str());
    const std::vector<uint8_t> &headers = session.headers();
    // The stream headers are published as a buffer through the codec's extra-data property, and
    // the frame size property is set to the size in use.
    AMFBufferPtr extraData = HostBuffer::copyOf(headers.data(), headers.size());
    properties.setInternal(codec.extraDataProperty, AMFVariant(static_cast<AMFInterface *>(extraData.GetPtr())));
    properties.setInternal(codec.frameSizeProperty, AMFVariant(AMFConstructSize(w, h)));

    // Every queue and flag is reset before the worker starts, so it never sees state from an
    // earlier session.
    capacity = inputCapacity();
    input.clear();
    output.clear();
    inWork.clear();
    submittedPts.clear();
    nextSequence = 0;
    busy = stopping = reopenNeeded = settingsChanged = drainRequested = drained = false;
    rateWaiting = false;
    failure.clear();
    accepted = delivered = 0;
    initialised = true;
    worker = std::thread([this] { run(); });
    return AMF_OK;
}

void VideoEncoder::propertyChanged(const wchar_t *)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Only a change made after Init counts; the worker picks the flag up at its next step.
    settingsChanged = initialised;
}

AMF_RESULT VideoEncoder::ReInit(amf_int32 w, amf_int32 h)
{
    // The surface format is fixed to NV12, the only one Init accepts.
    Terminate();
    return Init(AMF_SURFACE_NV12, w, h);
}

void VideoEncoder::stopWorker()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // stopping is set under the lock so the worker's wait sees it; the join happens outside
        // the lock, which the worker needs in order to leave its wait.
        stopping = true;
    }
    wake.notify_all();
    if (worker.joinable())
        worker.join();
}

AMF_RESULT VideoEncoder::Terminate()
{
    stopWorker();
    std::lock_guard<std::mutex> lock(mutex);
    // The worker has been joined, so no session call is in flight when the session closes.
    session.close();
    input.clear();
    output.clear();
    inWork.clear();
    submittedPts.clear();
    initialised = false;
    return AMF_OK;
}

AMF_RESULT VideoEncoder::Drain()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!initialised)
            return AMF_NOT_INITIALIZED;
        // The worker sends end of stream only once the input queue is empty; from now on
        // SubmitInput answers AMF_EOF.
        drainRequested = true;
    }
    wake.notify_all();
    return AMF_OK;
}

AMF_RESULT VideoEncoder::Flush()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!initialised)
            return AMF_NOT_INITIALIZED;
        // Bumping the generation makes the worker throw away packets and errors from a step begun
        // before this flush.
        ++generation;
        input.clear();
        output.clear();
        inWork.clear();
        submittedPts.clear();
        // The library cannot forget what it holds: a fresh stream starts.
        reopenNeeded = true;
        drainRequested = drained = false;
        failure.clear();
    }
    wake.notify_all();
    return AMF_OK;
}

AMF_RESULT VideoEncoder::SubmitInput(AMFData *data)
{
    if (!data)
        return AMF_INVALID_POINTER;
    // Data that is not a surface gives a null pointer, which is rejected as AMF_INVALID_FORMAT
    // below.
    AMFSurfacePtr surface{AMFDataPtr(data)};
    // The device kind is read before this encoder's lock is taken; the context has its own mutex.
    const bool deviceBound = context->deviceKind() != DeviceKind::None;
    std::lock_guard<std::mutex> lock(mutex);
    if (!initialised)
        return AMF_NOT_INITIALIZED;
    if (!deviceBound)
        return AMF_NO_DEVICE;
    if (drainRequested)
        return AMF_EOF;
    if (!failure.empty())
        return AMF_FAIL;
    if (hooks.failSubmitAfter && accepted >= *hooks.failSubmitAfter)
        return AMF_FAIL;
    if (!surface || surface->GetFormat() != AMF_SURFACE_NV12)
        return AMF_INVALID_FORMAT;
    AMFPlane *luma = surface->GetPlaneAt(0);
    // Planes may be larger than the encoding size but not smaller, and the chroma plane must
    // exist.
    if (!luma || luma->GetWidth() < width || luma->GetHeight() < height || !surface->GetPlaneAt(1))
        return AMF_INVALID_ARG;
    if (input.size() >= capacity)
        return AMF_INPUT_FULL;
    input.push_back(surface);
    // Timestamps are kept in the order surfaces were submitted and handed to packets in the order
    // packets come out.
    submittedPts.push_back(surface->GetPts());
    ++accepted;
    wake.notify_all();
    return AMF_OK;
}

AMF_RESULT VideoEncoder::QueryOutput(AMFData **out)
{
    if (!out)
        return AMF_INVALID_POINTER;
    *out = nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    if (!initialised)
        return AMF_NOT_INITIALIZED;
    // Test hooks come first: after the given number of delivered outputs, queries stall or fail.
    if (hooks.stallQueryAfter && delivered >= *hooks.stallQueryAfter)
        return AMF_REPEAT;
    if (hooks.failQueryAfter && delivered >= *hooks.failQueryAfter)
        return AMF_FAIL;
    // Queued output is delivered before a failure is reported, so packets made before an error
    // still come out.
    if (!output.empty()) {
        *out = output.front().Detach();
        output.pop_front();
        ++delivered;
        wake.notify_all(); // room for the worker
        return AMF_OK;
    }
    if (!failure.empty())
        return AMF_FAIL;
    if (drained)
        return AMF_EOF;
    // Any work still pending means more output may come, so the caller should ask again.
    if (busy || reopenNeeded || !input.empty() || drainRequested)
        return AMF_REPEAT;
    return AMF_NEED_MORE_INPUT;
}

EncoderSettings VideoEncoder::currentSettings() const
{
    EncoderSettings settings = codec.settings(properties);
    settings.width = width;
    settings.height = height;
    return settings;
}

bool VideoEncoder::hasWork() const
{
    // A reopen runs even while a failure is set; apart from that, a failure stops all work.
    if (reopenNeeded)
        return true;
    if (!failure.empty())
        return false;
    // Input is taken only while fewer than OutputQueue packets wait, so a slow reader holds the
    // worker back.
    if (!input.empty())
        return output.size() < OutputQueue;
    // A drain step runs only once the input is empty, and only until it has finished.
    return drainRequested && !drained;
}

void VideoEncoder::run()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || hasWork(); });
        if (stopping)
            return;
        // The generation is noted so the results can be dropped if Flush runs while the lock is
        // released.
        const uint64_t workGeneration = generation;
        std::string error;
        busy = true;
        if (reopenNeeded) {
            reopenNeeded = false;
            rateWaiting = false; // the new stream takes the current settings whole
            lock.unlock();
            error = session.reopen(currentSettings());
            lock.lock();
            busy = false;
            // A reopen error is kept only if no Flush came in the meantime.
            if (!error.empty() && generation == workGeneration) {
                failure = error;
                runtimeTrace(AMF_TRACE_ERROR, Scope, "%s encoder: %s", codec.label, error.c_str());
            }
            wake.notify_all();
            continue;
        }
        bool applySettings = settingsChanged;
        settingsChanged = false;
        AMFSurfacePtr surface;
        int64_t sequence = -1;
        if (!input.empty()) {
            surface = input.front();
            input.pop_front();
            sequence = nextSequence++;
            // The surface is kept under its sequence so packetFor can copy its properties onto the
            // matching packet.
            inWork[sequence] = surface;
        }
        lock.unlock();
        if (applySettings) {
            // Only a rate that differs from the stream's waits for a GOP
            // (another setting changed alone must not reopen the library).
            const EncoderSettings changed = currentSettings();
            // The session changes the rate in place if it can; if not, rateWaiting holds the
            // change until a picture that starts a keyframe.
            rateWaiting = session.rateDiffers(changed) && !session.updateRate(changed);
            waitingRate = changed;
        }
        std::vector<EncodedPacket> packets = encode(surface, sequence, &error);
        lock.lock();
        busy = false;
        if (generation == workGeneration) {
            for (const EncodedPacket &packet : packets)
                output.push_back(AMFDataPtr(packetFor(packet)));
            if (!error.empty()) {
                failure = error;
                runtimeTrace(AMF_TRACE_ERROR, Scope, "%s encoder: %s", codec.label, error.c_str());
            } else if (!surface) {
                drained = true;
            }
        }
        wake.notify_all();
    }
}

std::vector<EncodedPacket> VideoEncoder::encode(const AMFSurfacePtr &surface, int64_t sequence,
                                                std::string *error)
{
    int res = 0;
    std::vector<EncodedPacket> packets;
    if (surface) {
        Nv12Picture picture;
        for (amf_uint32 i = 0; i < 2; ++i) {
            AMFPlane *plane = surface->GetPlaneAt(i);
            // Only the first two planes are used: luma, then interleaved chroma.
            picture.planes[i] = static_cast<const uint8_t *>(plane->GetNative());
            picture.pitches[i] = plane->GetHPitch();
        }
        amf_int64 forced = AMF_PICTURE_TYPE_NONE;
        // If the surface has no such property, forced stays AMF_PICTURE_TYPE_NONE.
        surface->GetProperty(AMF_FORCE_PICTURE_TYPE, &forced);
        const ForcedPicture type = forcedPictureOf(forced, codec.bPictures);
        // A waiting rate change may end the current stream and reopen it here, so this picture
        // opens the new stream; the old stream's last packets go into packets first.
        restartForRate(type, &packets, error);
        if (!error->empty())
            return packets;
        res = session.send(picture, sequence, type, error);
    } else {
        res = session.sendEnd(error);
    }
    res = receiveAll(res, &packets, error);
    // EAGAIN (the session wants more input) and EOF (the stream is finished) end receiving in the
    // normal way, so they are not errors.
    if (res == AVERROR(EAGAIN) || res == AVERROR_EOF)
        error->clear();
    return packets;
}

int VideoEncoder::receiveAll(int res, std::vector<EncodedPacket> *packets, std::string *error)
{
    // A negative res passed in, from a failed send, skips receiving and is returned unchanged.
    while (res >= 0) {
        EncodedPacket packet;
        res = session.receive(&packet, error);
        if (res >= 0)
            packets->push_back(std::move(packet));
    }
    return res;
}

void VideoEncoder::restartForRate(ForcedPicture type, std::vector<EncodedPacket> *packets,
                                  std::string *error)
{
    if (!rateWaiting || !session.startsKeyframe(type))
        return;
    // Cleared first so the waiting rate is applied only once, even if the reopen below fails.
    rateWaiting = false;
    finishStream(packets, error);
    if (!error->empty())
        return;
    *error = session.reopen(session.withRateOf(waitingRate));
    if (error->empty())
        runtimeTrace(AMF_TRACE_INFO, Scope, "%s encoder: a new GOP starts with the new rate",
                     codec.label);
}

void VideoEncoder::finishStream(std::vector<EncodedPacket> *packets, std::string *error)
{
    // End of stream is sent and every remaining packet collected; EOF is the expected end.
    if (receiveAll(session.sendEnd(error), packets, error) == AVERROR_EOF)
        error->clear();
}

AMFBufferPtr VideoEncoder::packetFor(const EncodedPacket &packet)
{
    AMFBufferPtr buffer = HostBuffer::copyOf(packet.data.data(), packet.data.size());
    // The matching surface's properties and duration move to the packet and its entry is removed;
    // a sequence with no entry leaves them unset.
    auto found = inWork.find(packet.sequence);
    if (found != inWork.end()) {
        found->second->CopyTo(buffer);
        buffer->SetDuration(found->second->GetDuration());
        inWork.erase(found);
    }
    if (!submittedPts.empty()) {
        // Example: surfaces with pts 0, 100, 200 give the first three packets pts 0, 100, 200,
        // whichever pictures those packets hold.
        buffer->SetPts(submittedPts.front());
        submittedPts.pop_front();
    }
    // The codec derives the output data type from the packet type.
    buffer->SetProperty(codec.outputDataTypeProperty, AMFVariant(codec.outputDataType(packet.type)));
    return buffer;
}

} // namespace vcert
