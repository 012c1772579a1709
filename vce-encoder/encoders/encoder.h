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
#include "encoders/parametertypes.h"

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
struct CodecProperties;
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

    // ---- Parameters -------------------------------------------------------
    // Caps: what the hardware allows (a list, or minimum and maximum);
    // Set/Get (or Is): the component's property. Failures raise
    // std::runtime_error with the codec's message; values outside an
    // enumeration raise "Invalid Parameter". The codec classes implement
    // them; on the base they raise std::logic_error.
    virtual std::vector<Usage> CapsUsage();
    virtual void SetUsage(Usage v);
    virtual Usage GetUsage();

    virtual std::vector<QualityPreset> CapsQualityPreset();
    virtual void SetQualityPreset(QualityPreset v);
    virtual QualityPreset GetQualityPreset();

    virtual std::pair<Size, Size> CapsResolution();
    virtual void SetResolution(Size v);
    virtual Size GetResolution();

    virtual void SetAspectRatio(Ratio v);
    virtual Ratio GetAspectRatio();

    // Also stores the rate and updates the frame timing.
    virtual void SetFrameRate(Rate v);
    virtual Rate GetFrameRate();

    virtual std::vector<Profile> CapsProfile();
    virtual void SetProfile(Profile v);
    virtual Profile GetProfile();

    virtual std::vector<ProfileLevel> CapsProfileLevel();
    // Automatic picks the level from the size and rate; a level the
    // hardware does not list is raised to the next listed one.
    virtual void SetProfileLevel(ProfileLevel v, Size resolution, Rate frameRate);
    virtual void SetProfileLevel(ProfileLevel v);
    virtual ProfileLevel GetProfileLevel();

    virtual std::vector<CodingType> CapsCodingType();
    virtual void SetCodingType(CodingType v);
    virtual CodingType GetCodingType();

    virtual std::pair<uint64_t, uint64_t> CapsMaximumReferenceFrames();
    virtual void SetMaximumReferenceFrames(uint64_t v);
    virtual uint64_t GetMaximumReferenceFrames();

    virtual std::pair<uint64_t, uint64_t> CapsMaximumLongTermReferenceFrames();
    virtual void SetMaximumLongTermReferenceFrames(uint64_t v);
    virtual uint64_t GetMaximumLongTermReferenceFrames();

    virtual std::vector<RateControlMethod> CapsRateControlMethod();
    virtual void SetRateControlMethod(RateControlMethod v);
    virtual RateControlMethod GetRateControlMethod();

    virtual std::vector<PrePassMode> CapsPrePassMode();
    virtual void SetPrePassMode(PrePassMode v);
    virtual PrePassMode GetPrePassMode();

    virtual void SetVarianceBasedAdaptiveQuantizationEnabled(bool v);
    virtual bool IsVarianceBasedAdaptiveQuantizationEnabled();

    virtual void SetFrameSkippingEnabled(bool v);
    virtual bool IsFrameSkippingEnabled();
    virtual void SetFrameSkippingPeriod(uint32_t period);
    virtual uint32_t GetFrameSkippingPeriod();
    // true: keep every Nth frame; false: skip every Nth frame.
    virtual void SetFrameSkippingBehaviour(bool keepsNth);
    virtual bool GetFrameSkippingBehaviour();

    virtual void SetEnforceHRDEnabled(bool v);
    virtual bool IsEnforceHRDEnabled();

    virtual void SetFillerDataEnabled(bool v);
    virtual bool IsFillerDataEnabled();

    virtual std::pair<uint64_t, uint64_t> CapsTargetBitrate();
    virtual void SetTargetBitrate(uint64_t v);
    virtual uint64_t GetTargetBitrate();

    virtual std::pair<uint64_t, uint64_t> CapsPeakBitrate();
    virtual void SetPeakBitrate(uint64_t v);
    virtual uint64_t GetPeakBitrate();

    virtual std::pair<uint8_t, uint8_t> CapsIFrameQP();
    virtual void SetIFrameQP(uint8_t v);
    virtual uint8_t GetIFrameQP();

    virtual std::pair<uint8_t, uint8_t> CapsPFrameQP();
    virtual void SetPFrameQP(uint8_t v);
    virtual uint8_t GetPFrameQP();

    virtual void SetMaximumAccessUnitSize(uint32_t v);
    virtual uint32_t GetMaximumAccessUnitSize();

    virtual std::pair<uint64_t, uint64_t> CapsVBVBufferSize();
    virtual void SetVBVBufferSize(uint64_t v);
    virtual uint64_t GetVBVBufferSize();

    // Fraction 0 ... 1.
    virtual void SetVBVBufferInitialFullness(double v);
    virtual float GetInitialVBVBufferFullness();

    // Frames for H.264, GOPs for H.265; also kept in idrPeriod.
    virtual void SetIDRPeriod(uint32_t v);
    virtual uint32_t GetIDRPeriod();

    // Forced picture-type periods in frames, 0 = off.
    virtual void SetIFramePeriod(uint32_t v);
    virtual uint32_t GetIFramePeriod();
    virtual void SetPFramePeriod(uint32_t v);
    virtual uint32_t GetPFramePeriod();
    virtual void SetBFramePeriod(uint32_t v);
    virtual uint32_t GetBFramePeriod();

    virtual void SetGOPAlignmentEnabled(bool v);
    virtual bool IsGOPAlignmentEnabled();

    virtual void SetDeblockingFilterEnabled(bool v);
    virtual bool IsDeblockingFilterEnabled();

    virtual void SetMotionEstimationQuarterPixelEnabled(bool v);
    virtual bool IsMotionEstimationQuarterPixelEnabled();
    virtual void SetMotionEstimationHalfPixelEnabled(bool v);
    virtual bool IsMotionEstimationHalfPixelEnabled();

    // ---- Codec hooks of the pipeline --------------------------------------
    // The parameter log (info level), after Start. Nothing on the base.
    virtual void LogParameters();
    // Keyframe flag and priority from the packet's output data type.
    // Nothing on the base.
    virtual void ClassifyPacket(amf::AMFData *packet, encoder_packet *obsPacket);
    // The codec's extra-data property ("ExtraData"/"HevcExtraData"); empty
    // when the component has none yet.
    virtual amf::AMFVariant ReadExtraData();
    // Decides the picture type of frame index n, sets "ForcePictureType" on
    // the surface unless automatic, and returns the type's name for the log.
    // Encoding thread only. Always automatic on the base.
    virtual const char *ApplyPictureType(amf::AMFSurface *surface, int64_t frameIndex);

    // Sizes the VBV buffer from 0 (the largest the hardware allows) over
    // 0.5 (one second of bitrate) to 1 (one frame's worth).
    void SetVBVBufferStrictness(double strictness);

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
    // How many polls, a millisecond apart, a frame waits for its packet (or
    // a free slot) once packets flow, before it goes on without: 16, so that
    // libobs's video thread keeps its pace. Tests that check which frame
    // gives which packet raise it, so that a busy machine cannot decide.
    void SetPollAttempts(uint64_t attempts) { maxAttempts = attempts; }

protected:
    // "<Id: n> " + the text, at most 1023 bytes, logged as "[AMF] %s".
    void Log(int level, const char *format, ...) const __attribute__((format(printf, 3, 4)));
    // "<Id: n> " + the text, for exception messages.
    std::string Describe(const char *format, ...) const __attribute__((format(printf, 2, 3)));
    // The runtime's text for a result code, for "error %s (code %d)".
    std::string ResultText(amf::AMF_RESULT result) const;
    // Raises std::logic_error naming the member: the codec has no such
    // parameter.
    [[noreturn]] void NotForThisCodec(const char *member) const;

    // Access to the component's parameters for the codec classes. member is
    // the function's name for the messages ("SetUsage"); they raise
    // std::runtime_error with the codec's texts.
    const CodecProperties &Properties(const char *member) const;
    const amf::AMFPropertyInfo &PropertyInfo(const wchar_t *name, const char *member) const;
    // The values of an enumerated property; minimum and maximum of a range.
    std::vector<int64_t> EnumerationValues(const wchar_t *name, const char *member) const;
    std::pair<amf::AMFVariant, amf::AMFVariant> PropertyRange(const wchar_t *name,
                                                              const char *member) const;
    // valueText names the value in the failure message; modeWording says
    // "Failed to set mode to" instead of "Failed to set to".
    void SetParameter(const wchar_t *name, const amf::AMFVariant &value, const char *member,
                      const std::string &valueText, bool modeWording = false);
    void SetSwitch(const wchar_t *name, bool value, const char *member);
    // A null member words the failure "Unable to retrieve value".
    amf::AMFVariant GetParameter(const wchar_t *name, const char *member) const;
    // One line of the parameter log: "[AMF] <tag><Id: n> <text>".
    void LogParameter(const char *format, ...) const __attribute__((format(printf, 2, 3)));

    // The parameter log's parts shared by the codecs, in the log's order;
    // the codec classes print their own lines between them.
    void LogParametersUpToProfile();
    void LogParametersUpToQP();
    void LogParametersUpToPeriods();
    void LogParametersPeriods();
    void LogParametersFilters();

    const CodecProperties *properties = nullptr;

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
    std::atomic<bool> debug{false}; // read by the workers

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
    // The B-picture delay as set; the stream keeps the one it started with
    // (the runtime takes a new pattern only when it starts again).
    std::atomic<uint64_t> bframeDelay{0};
    uint64_t streamBFrameDelay = 0;

    std::chrono::nanoseconds pollInterval{1000000};
    uint64_t maxAttempts = 16;
    std::chrono::nanoseconds initialLatency{0};
    // Written by the submit worker, read by the encoding thread.
    std::atomic<uint64_t> submittedCount{0};
    std::atomic<bool> queryPhase{false};
    bool initialFrameReceived = false;

    // Changed by libobs's settings updates while the encoding thread reads
    // them.
    std::atomic<uint32_t> idrPeriod{0};
    std::atomic<uint32_t> iPeriod{0};
    std::atomic<uint32_t> pPeriod{0};
    std::atomic<uint32_t> bPeriod{0};
    std::atomic<uint32_t> skipPeriod{0};
    std::atomic<bool> skipKeepsNth{false};
    bool multiThreading = false;
    std::unique_ptr<WorkerSlot> submitWorker;
    std::unique_ptr<WorkerSlot> queryWorker;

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
