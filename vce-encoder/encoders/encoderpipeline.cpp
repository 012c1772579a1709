// The encoder pipeline: Start, Stop, the five stages of Encode, the two
// workers and the extra data.

#include "encoders/encoder.h"
#include "encoders/frametiming.h"
#include "encoders/workerslot.h"

#include "base/pluginlog.h"

#include <obs.h>
#include <vceruntime/amfvideoencoder.h>

#include <cstring>
#include <stdexcept>
#include <thread>

namespace Plugin {
namespace AMD {

namespace {

// Properties that travel with a surface into its packet.
const wchar_t *const PropertyPts = L"PTS";
// Each TS_ property holds the steady-clock nanoseconds at which a stage finished. Each T_ property
// holds how long that stage took. They travel as surface properties so that EncodeLoad can read
// all of them back off the finished packet.
const wchar_t *const StampAllocate = L"TS_Allocate";
const wchar_t *const StampStore = L"TS_Store";
const wchar_t *const StampConvert = L"TS_Convert";
const wchar_t *const StampSubmit = L"TS_Submit";
const wchar_t *const StampQuery = L"TS_Query";
const wchar_t *const TimeAllocate = L"T_Allocate";
const wchar_t *const TimeStore = L"T_Store";
const wchar_t *const TimeConvert = L"T_Convert";
const wchar_t *const TimeMain = L"T_Main";

// value starts at 0, so a property that GetProperty does not fill reads as 0. This is how a stamp
// that never reached the packet shows up in the timings.
int64_t ReadInt(amf::AMFPropertyStorage *storage, const wchar_t *name)
{
    int64_t value = 0;
    storage->GetProperty(name, &value);
    return value;
}

// The stamp "now" and the time since start.
void Stamp(amf::AMFPropertyStorage *storage, const wchar_t *stamp, const wchar_t *duration,
           int64_t start)
{
    // A single clock reading serves both properties, so the stamp and the duration agree exactly.
    const int64_t now = FrameTiming::SteadyNanoseconds();
    storage->SetProperty(stamp, amf::AMFVariant(now));
    storage->SetProperty(duration, amf::AMFVariant(now - start));
}

// Names a packet's picture type for the debug log, reading the output-type property under the
// codec's own key. H.264 types 0–3 give IDR, I, P and B, while HEVC accepts only 0–2. An HEVC type
// of 3, a negative type or a missing property all give "Unknown".
const char *PacketTypeName(Codec codec, amf::AMFData *packet)
{
    static const char *const names[] = {"IDR", "I", "P", "B"};
    const bool hevc = codec == Codec::HEVC;
    int64_t type = -1;
    if (packet->GetProperty(hevc ? AMF_H265_OUTPUT_DATA_TYPE : AMF_H264_OUTPUT_DATA_TYPE,
                            &type) != amf::AMF_OK)
        return "Unknown";
    if (type < 0 || type > (hevc ? 2 : 3))
        return "Unknown";
    return names[type];
}

} // namespace

// Leaves the libobs packet as EncodeLoad filled it. EncodeLoad calls it after pts and dts are set
// and before the data is copied.
void Encoder::ClassifyPacket(amf::AMFData *, encoder_packet *) {}

// Changes nothing on the surface. The returned text appears only in EncodeStore's debug line.
const char *Encoder::ApplyPictureType(amf::AMFSurface *, int64_t)
{
    return "Automatic";
}

void Encoder::Start()
{
    // A second Start without a Stop in between throws before any component is touched.
    if (started)
        throw std::logic_error("Can't start an encoder that is already running!");

    // The converter takes frames in surfaceFormat and the encoder is initialised for NV12, both at
    // the output size. EncodeConvert's output is what reaches the encoder. Either failure throws
    // with started still false.
    amf::AMF_RESULT res = converter->Init(surfaceFormat, int32_t(width), int32_t(height));
    if (res != amf::AMF_OK)
        throw std::runtime_error(Describe("Unable to initialize converter, error %s (code %d)",
                                          ResultText(res).c_str(), res));
    res = encoder->Init(amf::AMF_SURFACE_NV12, int32_t(width), int32_t(height));
    if (res != amf::AMF_OK)
        throw std::runtime_error(Describe("Failed to initialize encoder, error %s (code %d)",
                                          ResultText(res).c_str(), res));

    // Workers start only once both components are initialised, because their loops call straight
    // into the encoder. If starting either one throws, both slots are stopped and cleared before
    // the exception goes on, so a later Start begins from empty slots.
    if (multiThreading) {
        try {
            submitWorker = std::make_unique<WorkerSlot>("submit");
            submitWorker->Start([this] { SubmitWorkerMain(); });
            queryWorker = std::make_unique<WorkerSlot>("query");
            queryWorker->Start([this] { QueryWorkerMain(); });
        } catch (...) {
            StopWorkers();
            throw;
        }
    }
    // The B-frame delay is fixed for the stream here. EncodeMain's query threshold and
    // EncodeLoad's dts both use this copy, not bframeDelay.
    streamBFrameDelay = bframeDelay;
    started = true;
}

void Encoder::Stop()
{
    if (!started)
        throw std::logic_error("Can't stop an encoder that isn't running!");

    // The converter is drained and flushed before the encoder. The workers are stopped only
    // afterwards, so a worker still polling may see AMF_EOF, which both worker loops accept
    // without failing.
    converter->Drain();
    converter->Flush();
    encoder->Drain();
    encoder->Flush();
    StopWorkers();
    started = false;
}

void Encoder::StopWorkers()
{
    // The query worker is stopped before the submit worker. Each pointer is reset even when
    // already empty, so a second call, or a call after a partial Start, only resets empty
    // pointers.
    for (auto *worker : {&queryWorker, &submitWorker}) {
        if (*worker)
            (*worker)->Stop();
        worker->reset();
    }
}

bool Encoder::Encode(encoder_frame *frame, encoder_packet *packet, bool *received)
{
    // When not started, *received is left untouched.
    if (!started)
        return false;
    *received = false;
    if (WorkerFailed())
        return false;

    amf::AMFSurfacePtr surface;
    amf::AMFDataPtr converted;
    amf::AMFDataPtr result;
    // The stages chain through &&, so the first stage that fails ends the frame and the later ones
    // never run. A true result with *received false means the frame was taken but no packet came
    // out on this call. The smart pointers release the surface, the converted data and the packet
    // when Encode returns.
    return EncodeAllocate(surface) && EncodeStore(surface, frame) &&
           EncodeConvert(surface, converted) && EncodeMain(converted, result) &&
           EncodeLoad(result, packet, received);
}

bool Encoder::EncodeAllocate(amf::AMFSurfacePtr &surface)
{
    // The clock is read before AllocSurface, so T_Allocate includes the allocation itself. Without
    // OpenCL transfer the surface lives in host memory until EncodeStore converts it.
    const int64_t start = FrameTiming::SteadyNanoseconds();
    const amf::AMF_RESULT res =
        context->AllocSurface(openclSubmission ? memoryType : amf::AMF_MEMORY_HOST, surfaceFormat,
                              int32_t(width), int32_t(height), &surface);
    if (res != amf::AMF_OK) {
        Log(LOG_ERROR, "Unable to allocate Surface, error %s (code %d)", ResultText(res).c_str(),
            res);
        return false;
    }
    Stamp(surface, StampAllocate, TimeAllocate, start);
    return true;
}

bool Encoder::EncodeStore(amf::AMFSurface *surface, const encoder_frame *frame)
{
    const int64_t start = FrameTiming::SteadyNanoseconds();
    amf::AMF_RESULT res = amf::AMF_OK;
    amf::AMFComputeSyncPointPtr syncPoint;
    // With OpenCL transfer, the surface is moved to OpenCL memory and the planes go through the
    // compute queue. The sync point is placed before the copies and waited on after FinishQueue,
    // so the surface is converted onward only once the copies are done.
    if (openclSubmission) {
        compute->PutSyncPoint(&syncPoint);
        res = surface->Convert(amf::AMF_MEMORY_OPENCL);
        if (res != amf::AMF_OK) {
            Log(LOG_WARNING, "[Store] Conversion of Surface to OpenCL failed, error %s (code %d)",
                ResultText(res).c_str(), res);
            return false;
        }
    }

    const amf::amf_uint32 planes = surface->GetPlanesCount();
    for (amf::amf_uint32 index = 0; index < planes; ++index) {
        amf::AMFPlane *plane = surface->GetPlaneAt(index);
        // frame->data has MAX_AV_PLANES entries. A surface with more planes than that, or a frame
        // without one of its planes, fails the frame instead of reading past the array.
        const uint8_t *source = index < MAX_AV_PLANES ? frame->data[index] : nullptr;
        if (!source) {
            Log(LOG_WARNING, "[Store] The frame has no plane %u.", index);
            return false;
        }
        const size_t rows = size_t(plane->GetHeight());
        const size_t lineSize = frame->linesize[index];
        if (openclSubmission) {
            const size_t origin[3] = {0, 0, 0};
            // The region covers the whole plane, one layer deep, and lineSize gives the source's
            // row step.
            const size_t region[3] = {size_t(plane->GetWidth()), rows, 1};
            res = compute->CopyPlaneFromHost(source, origin, region, lineSize, plane, false);
            if (res != amf::AMF_OK) {
                Log(LOG_WARNING, "[Store] Unable to copy plane %u with OpenCL, error %s (code %d)",
                    index, ResultText(res).c_str(), res);
                return false;
            }
            continue;
        }
        auto *destination = static_cast<uint8_t *>(plane->GetNative());
        const size_t pitch = size_t(plane->GetHPitch());
        // Each row copies the smallest of the frame's line size, the plane's pitch and the plane's
        // pixel bytes. Example: a 1920-wide one-byte plane with pitch 2048 and lineSize 1920
        // copies 1920 bytes per row, leaving the last 128 bytes of each surface row as they were.
        const size_t bytes = FrameTiming::RowCopyBytes(
            lineSize, pitch, size_t(plane->GetWidth()) * size_t(plane->GetPixelSizeInBytes()));
        for (size_t row = 0; row < rows; ++row)
            std::memcpy(destination + row * pitch, source + row * lineSize, bytes);
    }

    if (openclSubmission) {
        res = compute->FinishQueue();
        if (res != amf::AMF_OK) {
            Log(LOG_WARNING, "[Store] Failed to finish OpenCL queue, error %s (code %d)",
                ResultText(res).c_str(), res);
            return false;
        }
        if (syncPoint)
            syncPoint->Wait();
    }
    // Both paths end by moving the surface into memoryType, the memory the converter is fed from.
    res = surface->Convert(memoryType);
    if (res != amf::AMF_OK) {
        Log(LOG_WARNING, "[Store] Conversion of Surface failed, error %s (code %d)",
            ResultText(res).c_str(), res);
        return false;
    }

    // Timestamps come from the frame number, not from the raw pts, which
    // libobs steps by the frame rate's denominator.
    const int64_t frameIndex = FrameTiming::FrameIndex(frame->pts, fpsDenominator);
    // Example at 30000/1001 with frameDuration 333666.67: pts 3003 gives frame 3, timestamp
    // 1001000, and duration 1001000 − 667333 = 333667.
    const int64_t timestamp = FrameTiming::RuntimeTimestamp(frameIndex, frameDuration);
    const int64_t duration = FrameTiming::RuntimeDuration(frameIndex, frameDuration);
    surface->SetPts(timestamp);
    surface->SetDuration(duration);
    // The surface's own pts is now in runtime units. The libobs pts rides along as a property, and
    // EncodeLoad hands it back as the packet's pts.
    surface->SetProperty(PropertyPts, amf::AMFVariant(int64_t(frame->pts)));

    const char *type = ApplyPictureType(surface, frameIndex);

    // The stamp is taken after the conversion, so T_Store covers the plane copies and the
    // conversion.
    Stamp(surface, StampStore, TimeStore, start);
    if (debug)
        Log(LOG_DEBUG, "EncodeStore: PTS(%8lld) DTS(%8lld) TS(%16lld) Duration(%16lld) Type(%s)",
            (long long)frame->pts, (long long)frame->pts, (long long)timestamp,
            (long long)duration, type);
    return true;
}

bool Encoder::EncodeConvert(amf::AMFSurface *surface, amf::AMFDataPtr &converted)
{
    const int64_t start = FrameTiming::SteadyNanoseconds();
    amf::AMF_RESULT res = amf::AMF_OK;
    // With OpenCL conversion, the surface is moved to OpenCL for the converter and back to
    // memoryType once the converter's output has been taken.
    if (openclConversion) {
        res = surface->Convert(amf::AMF_MEMORY_OPENCL);
        if (res != amf::AMF_OK) {
            Log(LOG_WARNING, "[Convert] Conversion of Surface to OpenCL failed, error %s (code %d)",
                ResultText(res).c_str(), res);
            return false;
        }
    }
    // The converter is used synchronously: each submit must yield an output at once. A missing
    // output counts as failure even when res is AMF_OK, which the log then shows.
    res = converter->SubmitInput(surface);
    if (res != amf::AMF_OK) {
        Log(LOG_WARNING, "[Convert] Submit to converter failed, error %s (code %d)",
            ResultText(res).c_str(), res);
        return false;
    }
    res = converter->QueryOutput(&converted);
    if (res != amf::AMF_OK || !converted) {
        Log(LOG_WARNING, "[Convert] Querying output from converter failed, error %s (code %d)",
            ResultText(res).c_str(), res);
        return false;
    }
    if (openclConversion) {
        res = surface->Convert(memoryType);
        if (res != amf::AMF_OK) {
            Log(LOG_WARNING, "[Convert] Conversion of Surface failed, error %s (code %d)",
                ResultText(res).c_str(), res);
            return false;
        }
    }
    // The converter copied the surface's properties when it took it: the
    // stamp goes on its output too, so that it reaches the packet.
    Stamp(surface, StampConvert, TimeConvert, start);
    Stamp(converted, StampConvert, TimeConvert, start);
    return true;
}

// Submits the converted data and, once in the query phase, fetches at most one packet, polling
// every pollInterval until PollTimeLimit runs out. Before the query phase it only submits, so the
// first frames produce no packet. A true result can therefore leave packet null.
bool Encoder::EncodeMain(amf::AMFData *surface, amf::AMFDataPtr &packet)
{
    bool submitted = false;
    bool gotPacket = false;
    const auto deadline = std::chrono::steady_clock::now() + PollTimeLimit;

    // another decides whether the loop goes on after this pass, and it is fixed from the state at
    // the top of the pass. Before the query phase, a surface accepted on pass 1 still leads to a
    // pass 2, which sleeps once and leaves. In the query phase after the first packet, pass
    // maxAttempts + 1 is the last whatever it achieves. Otherwise passes continue until both jobs
    // are done or the deadline passes.
    for (uint64_t attempt = 1;; ++attempt) {
        bool another;
        if (!queryPhase)
            another = !submitted;
        else if (initialFrameReceived && attempt > maxAttempts)
            another = false;
        else
            another = !(submitted && gotPacket);

        // A stopped worker ends the frame at once, checked on every pass.
        if (WorkerFailed())
            return false;

        if (!submitted) {
            // With workers, submitting means parking the surface in the submit slot, and false
            // means the slot still holds an earlier surface. Without workers, AMF_INPUT_FULL just
            // means trying again on the next pass.
            if (multiThreading) {
                submitted = SubmitToWorker(surface);
            } else {
                const amf::AMF_RESULT res = SubmitToEncoder(surface);
                if (res == amf::AMF_OK) {
                    submitted = true;
                } else if (res != amf::AMF_INPUT_FULL) {
                    Log(LOG_ERROR, "[Main] Submitting Surface failed, error %s (code %d)",
                        ResultText(res).c_str(), res);
                    return false;
                }
            }
        }

        if (queryPhase && !gotPacket) {
            if (multiThreading) {
                gotPacket = CollectFromWorker(packet);
            } else {
                // AMF_OK sets initialFrameReceived for good. AMF_REPEAT means no packet yet, and
                // the next pass asks again.
                const amf::AMF_RESULT res = QueryEncoder(packet);
                if (res == amf::AMF_OK) {
                    gotPacket = initialFrameReceived = true;
                } else if (res == amf::AMF_NEED_MORE_INPUT) {
                    // Before the first packet the encoder may hold frames it
                    // cannot finish yet: this frame is done.
                    if (!initialFrameReceived)
                        gotPacket = true;
                } else if (res != amf::AMF_REPEAT) {
                    Log(LOG_ERROR, "[Main] Retrieving Packet failed, error %s (code %d)",
                        ResultText(res).c_str(), res);
                    return false;
                }
            }
        }

        // The loop sleeps only while something is still undone, so a pass that has finished both
        // jobs does not wait.
        if (!(submitted && gotPacket))
            std::this_thread::sleep_for(pollInterval);
        if (!another)
            break;
        // The deadline is checked after the pass's work, so the last pass before it still counts.
        // On timeout the frame is dropped and Encode returns false.
        if (std::chrono::steady_clock::now() >= deadline) {
            Log(LOG_ERROR,
                "[Main] The encoder gave %s within %lld ms, the frame is dropped.",
                submitted ? "no packet" : "no room for the frame",
                (long long)PollTimeLimit.count());
            return false;
        }
    }

    // Leaving the loop unsubmitted happens only when the attempts run out in the query phase. The
    // frame is lost, but a packet fetched meanwhile still goes on to EncodeLoad.
    if (!submitted)
        Log(LOG_WARNING, "Input Queue is full, encoder is overloaded!");
    if (!initialFrameReceived)
        Log(LOG_DEBUG, "Waiting for initial frame...");
    else if (!packet)
        Log(LOG_WARNING, "No output Packet, encoder is overloaded!");
    // The query phase begins once submittedCount reaches queueSize + streamBFrameDelay: with a
    // queue of 8 and a delay of 2, the call that sees the tenth accepted surface turns it on.
    // Nothing in this file sets it back.
    if (submittedCount >= queueSize + streamBFrameDelay)
        queryPhase = true;
    return true;
}

bool Encoder::SubmitToWorker(amf::AMFData *surface)
{
    // The slot holds at most one surface. The notify wakes a worker waiting for data whether or
    // not this surface was taken.
    std::lock_guard<std::mutex> lock(submitWorker->mutex);
    const bool taken = !submitWorker->data;
    if (taken)
        submitWorker->data = surface;
    submitWorker->condition.notify_all();
    return taken;
}

bool Encoder::CollectFromWorker(amf::AMFDataPtr &packet)
{
    // needsInput is read and cleared under the slot's lock, so each AMF_NEED_MORE_INPUT report is
    // seen by only one call. A waiting packet is moved out, which empties the slot for the
    // worker's next query. With no packet waiting, one request is left pending; it is raised from
    // 0 to 1, never added to.
    std::lock_guard<std::mutex> lock(queryWorker->mutex);
    const bool needsInput = queryWorker->needsInput;
    queryWorker->needsInput = false;
    if (queryWorker->data) {
        packet = std::move(queryWorker->data);
        initialFrameReceived = true;
        return true;
    }
    if (queryWorker->requests == 0)
        queryWorker->requests = 1;
    queryWorker->condition.notify_all();
    // As without workers: before the first packet an encoder that wants
    // more input ends the wait of this frame.
    return needsInput && !initialFrameReceived;
}

bool Encoder::WorkerFailed() const
{
    // The submit worker is checked first, and only the first failed worker found is logged.
    for (const auto *worker : {submitWorker.get(), queryWorker.get()}) {
        if (worker && worker->Failed()) {
            Log(LOG_ERROR, "The %s worker has stopped (%s), the frame is dropped.",
                worker->Name().c_str(), worker->Error().c_str());
            return true;
        }
    }
    return false;
}

amf::AMF_RESULT Encoder::SubmitToEncoder(amf::AMFData *surface)
{
    // The submit stamp is set on every try, including ones that come back AMF_INPUT_FULL, so
    // QueryEncoder measures from the last try. This runs on the encoding thread or on the submit
    // worker.
    surface->SetProperty(StampSubmit, amf::AMFVariant(FrameTiming::SteadyNanoseconds()));
    const amf::AMF_RESULT res = encoder->SubmitInput(surface);
    if (debug)
        Log(LOG_WARNING, "[Main/Submit] SubmitInput returned %s (code %d).",
            ResultText(res).c_str(), res);
    if (res == amf::AMF_OK) {
        // submittedCount counts only accepted surfaces, which is what EncodeMain's threshold
        // compares.
        ++submittedCount;
    } else if (res == amf::AMF_INPUT_FULL) {
        // The first time the queue is found full outside the query phase.
        if (!queryPhase.exchange(true))
            Log(LOG_ERROR, "Queue Size is too large, starting to query for packets...");
    }
    return res;
}

amf::AMF_RESULT Encoder::QueryEncoder(amf::AMFDataPtr &packet)
{
    amf::AMF_RESULT res = encoder->QueryOutput(&packet);
    if (debug)
        Log(LOG_WARNING, "[Main/Query] QueryOutput returned %s (code %d).",
            ResultText(res).c_str(), res);
    // AMF_OK with a null packet becomes AMF_UNEXPECTED, so both callers treat it as an error
    // instead of dereferencing nothing.
    if (res == amf::AMF_OK && !packet)
        res = amf::AMF_UNEXPECTED;
    if (res == amf::AMF_OK) {
        const int64_t now = FrameTiming::SteadyNanoseconds();
        packet->SetProperty(StampQuery, amf::AMFVariant(now));
        // T_Main is the query time minus the submit stamp read back from the packet. That stamp is
        // present only if the encoder carried the surface's properties over.
        packet->SetProperty(TimeMain, amf::AMFVariant(now - ReadInt(packet, StampSubmit)));
    }
    return res;
}

void Encoder::PollPause(WorkerSlot &slot, std::unique_lock<std::mutex> &lock) const
{
    // Waiting on the condition lets go of the slot meanwhile: a worker that
    // kept it while polling would lock the encoding thread out for as long
    // as the runtime answers "not yet".
    slot.condition.wait_for(lock, pollInterval, [&] { return slot.shutdown; });
}

void Encoder::SubmitWorkerMain()
{
    WorkerSlot &slot = *submitWorker;
    // The slot's mutex is held for the whole loop except inside waits, so SubmitToEncoder runs
    // with it held and SubmitToWorker blocks meanwhile. On shutdown an empty slot ends the loop,
    // but a surface still in the slot is submitted first.
    std::unique_lock<std::mutex> lock(slot.mutex);
    for (;;) {
        slot.condition.wait(lock, [&] { return slot.shutdown || slot.data; });
        if (!slot.data)
            return;

        // End of stream only comes between Stop's drain and the workers'
        // end: no error.
        const amf::AMF_RESULT res = SubmitToEncoder(slot.data);
        // Release empties the slot, so the next SubmitToWorker can place a surface. AMF_INPUT_FULL
        // keeps the surface for another try after the pause. Any other error marks the slot
        // failed, which WorkerFailed then reports to the encoding thread.
        if (res == amf::AMF_OK) {
            slot.data.Release();
        } else if (res != amf::AMF_INPUT_FULL && res != amf::AMF_EOF) {
            const std::string error = Format("Submitting Surface failed, error %s (code %d)",
                                             ResultText(res).c_str(), res);
            Log(LOG_ERROR, "%s", error.c_str());
            slot.Fail(error);
            return;
        }
        PollPause(slot, lock);
    }
}

void Encoder::QueryWorkerMain()
{
    WorkerSlot &slot = *queryWorker;
    std::unique_lock<std::mutex> lock(slot.mutex);
    for (;;) {
        // The worker queries only on request. Each stored packet uses up one request, and an
        // uncollected packet blocks further queries, so at most one packet waits in the slot.
        // Shutdown ends the loop even with requests pending.
        slot.condition.wait(lock, [&] { return slot.shutdown || slot.requests > 0; });
        if (slot.shutdown)
            return;

        if (!slot.data) {
            amf::AMFDataPtr packet;
            const amf::AMF_RESULT res = QueryEncoder(packet);
            if (res == amf::AMF_OK) {
                slot.data = std::move(packet);
                --slot.requests;
            } else if (res == amf::AMF_REPEAT) {
                // No packet yet: the request stays pending and the query repeats after the pause.
                slot.condition.notify_all();
            } else if (res == amf::AMF_EOF) {
                // Drained by Stop: nothing more will come.
            } else if (res == amf::AMF_NEED_MORE_INPUT) {
                // The flag is left for CollectFromWorker to read. The submit slot's mutex is taken
                // inside this slot's own, in that order, and its condition is notified only when
                // it holds a surface.
                slot.needsInput = true;
                std::lock_guard<std::mutex> submitLock(submitWorker->mutex);
                if (submitWorker->data)
                    submitWorker->condition.notify_all();
            } else {
                const std::string error = Format("Retrieving Packet failed, error %s (code %d)",
                                                 ResultText(res).c_str(), res);
                Log(LOG_ERROR, "%s", error.c_str());
                slot.Fail(error);
                return;
            }
        }
        PollPause(slot, lock);
    }
}

bool Encoder::EncodeLoad(amf::AMFData *packet, encoder_packet *obsPacket, bool *received)
{
    *received = false;
    // No packet: the frame was taken and this call returns nothing, which is not an error.
    if (!packet)
        return true;

    const int64_t start = FrameTiming::SteadyNanoseconds();
    // Asks the packet for its buffer interface; output that is not a buffer leaves buffer null.
    amf::AMFBufferPtr buffer(amf::AMFDataPtr{packet});
    if (!buffer) {
        Log(LOG_ERROR, "[Load] The encoder's output is not a buffer.");
        return false;
    }
    obsPacket->type = OBS_ENCODER_VIDEO;
    // Example for the dts: packet timestamp 1001000, frameDuration 333666.67, a delay of 1 and
    // denominator 1001 give (3 − 1) × 1001 = 2002.
    obsPacket->pts = ReadInt(packet, PropertyPts);
    obsPacket->dts = FrameTiming::DecodeTimestamp(packet->GetPts(), frameDuration, streamBFrameDelay,
                                                  fpsDenominator);
    ClassifyPacket(packet, obsPacket);

    const size_t size = buffer->GetSize();
    // The packet buffer only grows, always to a power of two: from empty, a 5000-byte packet makes
    // it 8192 bytes. obsPacket->data points into it, so it holds only until the next EncodeLoad.
    const size_t capacity = FrameTiming::GrownBufferSize(packetBuffer.size(), size);
    if (capacity != packetBuffer.size())
        packetBuffer.resize(capacity);
    if (size)
        std::memcpy(packetBuffer.data(), buffer->GetNative(), size);
    obsPacket->data = packetBuffer.data();
    obsPacket->size = size;

    const int64_t mainTime = ReadInt(packet, TimeMain);
    if (debug) {
        Log(LOG_DEBUG,
            "EncodeLoad: PTS(%8llu) DTS(%8llu) TS(%16llu) Duration(%16llu) Size(%16llu) Type(%s)",
            (unsigned long long)obsPacket->pts, (unsigned long long)obsPacket->dts,
            (unsigned long long)packet->GetPts(), (unsigned long long)packet->GetDuration(),
            (unsigned long long)size, PacketTypeName(codec, packet));
        Log(LOG_DEBUG,
            "   Timings: Allocate(%8llu ns) Store(%8llu ns) Convert(%8llu ns) Main(%8llu ns) "
            "Load(%8llu ns)",
            (unsigned long long)ReadInt(packet, TimeAllocate),
            (unsigned long long)ReadInt(packet, TimeStore),
            (unsigned long long)ReadInt(packet, TimeConvert), (unsigned long long)mainTime,
            (unsigned long long)(FrameTiming::SteadyNanoseconds() - start));
    }
    // initialLatency is taken from the first packet's T_Main and logged once. A reading of 0
    // leaves it at zero, so the next packet tries again.
    if (initialLatency.count() == 0) {
        initialLatency = std::chrono::nanoseconds(mainTime);
        Log(LOG_INFO, "Initial Frame Latency is %llu nanoseconds.",
            (unsigned long long)mainTime);
    }
    *received = true;
    return true;
}

bool Encoder::GetExtraData(uint8_t **data, size_t *size)
{
    // Returns false when the runtime has no extra data or it is not a buffer. Otherwise the bytes
    // are copied into extraDataBuffer, and *data stays valid until the next call replaces them.
    if (!context || !encoder)
        throw std::logic_error("Called while not initialized.");
    const amf::AMFVariant value = ReadExtraData();
    if (!value.ToInterface())
        return false;
    amf::AMFBufferPtr buffer(amf::AMFInterfacePtr{value.ToInterface()});
    if (!buffer)
        return false;
    const auto *bytes = static_cast<const uint8_t *>(buffer->GetNative());
    extraDataBuffer.assign(bytes, bytes + buffer->GetSize());
    *data = extraDataBuffer.data();
    *size = extraDataBuffer.size();
    return true;
}

} // namespace AMD
} // namespace Plugin
