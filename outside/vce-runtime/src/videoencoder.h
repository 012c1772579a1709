#pragma once

// An encoder component (H.264 or H.265, see VideoEncoderCodec) that works
// asynchronously like a hardware encoder: SubmitInput queues a surface,
// one worker thread per component feeds the libavcodec session and queues
// the packets, QueryOutput collects them.
//
// QueryOutput answers, in this order: a packet (AMF_OK); AMF_FAIL once
// the encoder failed; AMF_EOF when drained and all collected; AMF_REPEAT
// while submitted surfaces are being worked on; AMF_NEED_MORE_INPUT when
// nothing submitted can give a packet before more input comes (the
// encoder holds pictures for its reordering or look-ahead).
//
// A packet carries every property of its surface, that surface's
// duration, the output data type and, as pts, the pts of the surface
// submitted in the same position (the n-th packet gets the n-th submitted
// pts): packets come in decoding order, so their pts never go back even
// with B-pictures. The surface's own timing travels in its properties.
//
// Once the context has let its device go, SubmitInput answers
// AMF_NO_DEVICE.
//
// Properties are read at Init. Changed later, the bitrates, the VBV size
// and the constant QPs apply from the next picture on where the library can
// change them while running (libx264 without HRD signalling); otherwise
// from the next picture that starts a GOP (an IDR picture by the keyframe
// interval or forced; the next picture at all without a keyframe interval):
// the stream so far is finished and the library opened again with the new
// rate, the rest of its settings kept, and that picture is the new stream's
// IDR, led by its parameter sets. Everything else waits for the next Init,
// ReInit or Flush.
//
// At most 16 packets wait to be collected; the worker then takes no more
// surfaces, so an input queue that is not emptied fills up and SubmitInput
// answers AMF_INPUT_FULL.

#include "avencodersession.h"
#include "faulthooks.h"
#include "runtimecontext.h"
#include "videoencodercodec.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace vcert {

class VideoEncoder : public DescribedStorageImpl<amf::AMFComponent> {
public:
    static constexpr size_t DefaultInputQueue = 16;
    static constexpr size_t OutputQueue = 16;

    VideoEncoder(RuntimeContext *context, const VideoEncoderCodec &codec);
    ~VideoEncoder() override;

    amf::AMF_RESULT Init(amf::AMF_SURFACE_FORMAT format, amf::amf_int32 width,
                         amf::amf_int32 height) override;
    amf::AMF_RESULT ReInit(amf::amf_int32 width, amf::amf_int32 height) override;
    amf::AMF_RESULT Terminate() override;
    amf::AMF_RESULT Drain() override;
    amf::AMF_RESULT Flush() override;
    amf::AMF_RESULT SubmitInput(amf::AMFData *input) override;
    amf::AMF_RESULT QueryOutput(amf::AMFData **output) override;
    amf::AMFContext *GetContext() override { return context; }

private:
    void propertyChanged(const wchar_t *name) override;

    void run();
    bool hasWork() const;
    EncoderSettings currentSettings() const;
    // Outside the lock: encodes one surface (or finishes the stream when
    // surface is null) into packets.
    std::vector<EncodedPacket> encode(const amf::AMFSurfacePtr &surface, int64_t sequence,
                                      std::string *error);
    // Outside the lock: when a new rate waits and this picture starts a
    // GOP, finishes the stream into packets and opens the library again
    // with the new rate.
    void restartForRate(ForcedPicture type, std::vector<EncodedPacket> *packets,
                        std::string *error);
    // Outside the lock: every packet the library gives now, after a send
    // that answered res; the last answer.
    int receiveAll(int res, std::vector<EncodedPacket> *packets, std::string *error);
    // Outside the lock: what the library holds, into packets.
    void finishStream(std::vector<EncodedPacket> *packets, std::string *error);
    amf::AMFBufferPtr packetFor(const EncodedPacket &packet);
    void stopWorker();
    size_t inputCapacity() const;

    amf::AMFInterfacePtr_T<RuntimeContext> context;
    const VideoEncoderCodec &codec;
    AvEncoderSession session; // the worker's, and Init's before the worker runs
    // The worker's: rate-control values the library could not take while
    // running, for the next GOP.
    bool rateWaiting = false;
    EncoderSettings waitingRate;

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::thread worker;
    bool initialised = false;
    amf::amf_int32 width = 0, height = 0;
    FaultHooks hooks;
    size_t capacity = DefaultInputQueue;

    std::deque<amf::AMFSurfacePtr> input;
    std::deque<amf::AMFDataPtr> output;
    std::map<int64_t, amf::AMFSurfacePtr> inWork; // by sequence number
    std::deque<amf::amf_pts> submittedPts;        // pts in submission order
    int64_t nextSequence = 0;
    uint64_t generation = 0; // raised by Flush: older work is dropped
    bool busy = false;
    bool stopping = false;
    bool reopenNeeded = false;
    bool settingsChanged = false;
    bool drainRequested = false;
    bool drained = false;
    std::string failure;
    uint64_t accepted = 0;
    uint64_t delivered = 0;
};

} // namespace vcert
