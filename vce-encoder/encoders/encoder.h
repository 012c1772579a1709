#pragma once

// One hardware encoding context: a runtime context bound to a device of the
// chosen API and adapter, a colour converter and an encoder component of the
// chosen codec. Construction makes all three (nothing is initialised for a
// picture size yet); destruction terminates them in reverse order.
//
// The codec classes derive from it, add their properties and implement the
// codec hooks. Start/Encode/Stop run the pipeline (encoderpipeline.cpp):
// each libobs frame is copied into a surface, converted to NV12, submitted
// to the encoder and at most one packet comes back per frame. The encoder
// is first filled with queue size + B-frame delay frames without querying;
// afterwards every frame submits one surface and collects one packet. With
// multi-threading a submit and a query worker do the runtime calls.
// Every log line of an instance starts with "<Id: n>"; ids count from 1 per
// process.

#include "devices/api.h"
#include "encoders/encodertypes.h"

#include <vceruntime/amffactory.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct encoder_frame;
struct encoder_packet;

namespace Plugin {
namespace AMD {

class AMF;
class WorkerSlot;

class Encoder {
public:
    // Raises std::runtime_error (or the device layer's errors) with the
    // reason when any of the three cannot be made. OpenCL is asked for with
    // the two OpenCL flags; when the runtime cannot give it the encoder
    // works without it (warning, flags cleared).
    Encoder(Codec codec, std::shared_ptr<API::IAPI> videoAPI, const API::Adapter &videoAdapter,
            bool useOpenCLSubmission, bool useOpenCLConversion, ColorFormat colorFormat,
            ColorSpace colorSpace, bool fullRangeColor, bool multiThreading, uint64_t queueSize);
    virtual ~Encoder();

    Encoder(const Encoder &) = delete;
    Encoder &operator=(const Encoder &) = delete;

    uint64_t GetUniqueId() const { return id; }
    Codec GetCodec() const { return codec; }
    ColorFormat GetColorFormat() const { return colorFormat; }
    ColorSpace GetColorSpace() const { return colorSpace; }
    bool IsFullRangeColor() const { return fullRange; }
    bool IsOpenCLAvailable() const { return openclAvailable; }
    bool IsOpenCLSubmission() const { return openclSubmission; }
    bool IsOpenCLConversion() const { return openclConversion; }
    bool IsMultiThreaded() const { return multiThreading; }
    uint64_t GetQueueSize() const { return queueSize; }
    std::shared_ptr<API::IAPI> GetVideoAPI() const { return api; }
    API::Adapter GetVideoAdapter() const { return adapter; }
    bool IsStarted() const { return started; }
    amf::AMF_MEMORY_TYPE GetMemoryType() const { return memoryType; }

    // Per-encoder debug logging; also switches the runtime's detailed trace
    // (global: the last call of any encoder wins).
    void SetDebug(bool enable);
    bool IsDebug() const { return debug; }

    // The libobs format and range this encoder wants its frames in.
    // Raises std::logic_error "Called while not initialized." without
    // components.
    void GetVideoInfo(video_scale_info *info) const;

    // Recomputes the frame duration from fpsNumerator / fpsDenominator and
    // resets the polling interval.
    void UpdateFrameTiming();

    // Initialises converter and encoder for the current resolution and
    // starts the workers. Raises std::runtime_error with the runtime's
    // reason, std::logic_error when already started.
    void Start();
    // Drains and flushes converter and encoder and stops the workers.
    // Raises std::logic_error "Can't stop an encoder that isn't running!".
    void Stop();
    // One libobs frame in, at most one packet out (received tells). The
    // packet's bytes stay valid until the next Encode. False is an encoding
    // error, already logged; false at once when not started.
    bool Encode(encoder_frame *frame, encoder_packet *packet, bool *received);
    // The codec header (parameter sets); false when the encoder has none.
    // Raises std::logic_error "Called while not initialized." without
    // components.
    bool GetExtraData(uint8_t **data, size_t *size);

    // How long a frame may wait for the encoder (for a free submit slot or
    // for its first packet) before it fails.
    static constexpr std::chrono::milliseconds PollTimeLimit{2000};

protected:
    // "<Id: n> " + the text, at most 1023 bytes, logged as "[AMF] %s".
    void Log(int level, const char *format, ...) const __attribute__((format(printf, 3, 4)));
    // "<Id: n> " + the text, for exception messages.
    std::string Describe(const char *format, ...) const __attribute__((format(printf, 2, 3)));
    // The runtime's text for a result code, for "error %s (code %d)".
    std::string ResultText(amf::AMF_RESULT result) const;

    AMF *amfRuntime = nullptr;
    amf::AMFFactory *factory = nullptr;
    amf::AMFContextPtr context;
    amf::AMFComputePtr compute;
    amf::AMFComponentPtr encoder;
    amf::AMFComponentPtr converter;
    amf::AMF_MEMORY_TYPE memoryType = amf::AMF_MEMORY_UNKNOWN;
    amf::AMF_SURFACE_FORMAT surfaceFormat = amf::AMF_SURFACE_UNKNOWN;
    std::shared_ptr<API::IAPI> api;
    API::Adapter adapter{0, 0, "Invalid Device"};
    std::shared_ptr<API::Instance> instance;
    std::vector<uint8_t> packetBuffer;
    std::vector<uint8_t> extraDataBuffer;

    bool started = false;
    bool openclAvailable = false;
    bool openclSubmission = false;
    bool openclConversion = false;
    bool debug = false;

    uint64_t id = 0;
    Codec codec;
    ColorFormat colorFormat;
    ColorSpace colorSpace;
    bool fullRange = false;
    uint64_t queueSize = 0;

    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t fpsNumerator = 0;
    uint32_t fpsDenominator = 0;
    double frameSeconds = 0;
    double frameDuration = 0; // in the runtime's 100 ns units
    uint64_t frameDurationRounded = 0;
    uint64_t bframeDelay = 0;

    std::chrono::nanoseconds pollInterval{1000000};
    uint64_t maxAttempts = 16;
    std::chrono::nanoseconds initialLatency{0};
    // Written by the submit worker, read by the encoding thread.
    std::atomic<uint64_t> submittedCount{0};
    std::atomic<bool> queryPhase{false};
    bool initialFrameReceived = false;

    uint32_t idrPeriod = 0;
    uint32_t iPeriod = 0;
    uint32_t pPeriod = 0;
    uint32_t bPeriod = 0;
    uint32_t skipPeriod = 0;
    bool skipKeepsNth = false;
    bool multiThreading = false;
    std::unique_ptr<WorkerSlot> submitWorker;
    std::unique_ptr<WorkerSlot> queryWorker;

    // Codec hooks, called by the pipeline on the encoding thread (except
    // LogParameters). The base does nothing / has no extra data.
    virtual void LogParameters() {}
    // Keyframe flag and priority of a packet from its output data type.
    virtual void ClassifyPacket(amf::AMFData *packet, encoder_packet *obsPacket);
    // The component's extra-data property; empty when it has none.
    virtual amf::AMFVariant ReadExtraData() { return amf::AMFVariant(); }
    // Forced picture type of frame number frameIndex, set on the surface as
    // "ForcePictureType" when there is one; returns its name for the log.
    virtual const char *ApplyPictureType(amf::AMFSurface *surface, int64_t frameIndex);

private:
    bool EncodeAllocate(amf::AMFSurfacePtr &surface);
    bool EncodeStore(amf::AMFSurface *surface, const encoder_frame *frame);
    bool EncodeConvert(amf::AMFSurface *surface, amf::AMFDataPtr &converted);
    bool EncodeMain(amf::AMFData *surface, amf::AMFDataPtr &packet);
    bool EncodeLoad(amf::AMFData *packet, encoder_packet *obsPacket, bool *received);
    bool SubmitToWorker(amf::AMFData *surface);
    bool CollectFromWorker(amf::AMFDataPtr &packet);
    // Logs and answers true when a worker has ended with an error.
    bool WorkerFailed() const;
    // A worker's pause between two runtime calls.
    void PollPause(WorkerSlot &slot, std::unique_lock<std::mutex> &lock) const;
    void SubmitWorkerMain();
    void QueryWorkerMain();
    // One submission to the encoder component: stamps, debug line, count;
    // input full enters the query phase.
    amf::AMF_RESULT SubmitToEncoder(amf::AMFData *surface);
    // One query of the encoder component: debug line, stamps on a packet.
    amf::AMF_RESULT QueryEncoder(amf::AMFDataPtr &packet);
    void StopWorkers();

    void CreateContext();
    void BindDevice();
    void InitOpenCL();
    void CreateConverter();
    void CreateEncoderComponent();
    // Terminates and releases the components and the context.
    void ReleaseRuntimeObjects();
};

} // namespace AMD
} // namespace Plugin
