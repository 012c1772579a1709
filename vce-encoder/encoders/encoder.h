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
#include "encoders/parametertable.h"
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

    // ---- Parameters by table row (parametertable.h) --------------------
    // The runtime property of the id for this codec. member names the
    // caller in failure messages (std::runtime_error with the codec's
    // texts); a codec without the property raises std::logic_error.
    void SetNumber(Parameter id, int64_t value, const char *member);
    int64_t GetNumber(Parameter id, const char *member) const;
    std::pair<int64_t, int64_t> CapsNumber(Parameter id, const char *member) const;
    void SetSwitch(Parameter id, bool value, const char *member);
    bool GetSwitch(Parameter id, const char *member) const;
    // Our value, mapped to the component's; text names it in failures.
    void SetEnumeration(Parameter id, int64_t ours, const char *text, const char *member);
    int64_t GetEnumeration(Parameter id, const char *member) const;
    // The component's values we have a name for, in the component's order.
    std::vector<int64_t> CapsEnumeration(Parameter id, const char *member) const;

    // ---- Parameters -------------------------------------------------------
    // Caps: what the hardware allows (a list, or minimum and maximum);
    // Set/Get (or Is): the component's property. Values outside an
    // enumeration raise "Invalid Parameter".
    std::vector<Usage> CapsUsage() { return Listed<Usage>(Parameter::Usage, __func__); }
    void SetUsage(Usage v)
    {
        SetEnumeration(Parameter::Usage, int64_t(v), UsageToString(v), __func__);
    }
    Usage GetUsage() { return Usage(GetEnumeration(Parameter::Usage, __func__)); }

    std::vector<QualityPreset> CapsQualityPreset()
    {
        return Listed<QualityPreset>(Parameter::QualityPreset, __func__);
    }
    void SetQualityPreset(QualityPreset v)
    {
        SetEnumeration(Parameter::QualityPreset, int64_t(v), QualityPresetToString(v), __func__);
    }
    QualityPreset GetQualityPreset()
    {
        return QualityPreset(GetEnumeration(Parameter::QualityPreset, __func__));
    }

    std::pair<Size, Size> CapsResolution();
    void SetResolution(Size v);
    Size GetResolution();

    void SetAspectRatio(Ratio v);
    Ratio GetAspectRatio();

    // Also stores the rate and updates the frame timing.
    void SetFrameRate(Rate v);
    Rate GetFrameRate();

    std::vector<Profile> CapsProfile() { return Listed<Profile>(Parameter::Profile, __func__); }
    void SetProfile(Profile v)
    {
        SetEnumeration(Parameter::Profile, int64_t(v), ProfileToString(v), __func__);
    }
    Profile GetProfile() { return Profile(GetEnumeration(Parameter::Profile, __func__)); }

    std::vector<ProfileLevel> CapsProfileLevel();
    // Automatic picks the level from the size and rate; a level the
    // hardware does not list is raised to the next listed one.
    void SetProfileLevel(ProfileLevel v, Size resolution, Rate frameRate);
    void SetProfileLevel(ProfileLevel v);
    ProfileLevel GetProfileLevel()
    {
        return ProfileLevel(GetNumber(Parameter::ProfileLevel, __func__));
    }

    std::vector<CodingType> CapsCodingType()
    {
        return Listed<CodingType>(Parameter::CodingType, __func__);
    }
    void SetCodingType(CodingType v)
    {
        SetEnumeration(Parameter::CodingType, int64_t(v), CodingTypeToString(v), __func__);
    }
    CodingType GetCodingType();

    std::pair<uint64_t, uint64_t> CapsMaximumReferenceFrames()
    {
        return CapsAs<uint64_t>(Parameter::MaximumReferenceFrames, __func__);
    }
    void SetMaximumReferenceFrames(uint64_t v)
    {
        SetNumber(Parameter::MaximumReferenceFrames, int64_t(v), __func__);
    }
    uint64_t GetMaximumReferenceFrames()
    {
        return uint64_t(GetNumber(Parameter::MaximumReferenceFrames, __func__));
    }

    std::pair<uint64_t, uint64_t> CapsMaximumLongTermReferenceFrames()
    {
        return CapsAs<uint64_t>(Parameter::MaximumLongTermReferenceFrames, __func__);
    }
    void SetMaximumLongTermReferenceFrames(uint64_t v)
    {
        SetNumber(Parameter::MaximumLongTermReferenceFrames, int64_t(v), __func__);
    }
    uint64_t GetMaximumLongTermReferenceFrames()
    {
        return uint64_t(GetNumber(Parameter::MaximumLongTermReferenceFrames, __func__));
    }

    std::vector<RateControlMethod> CapsRateControlMethod()
    {
        return Listed<RateControlMethod>(Parameter::RateControlMethod, __func__);
    }
    void SetRateControlMethod(RateControlMethod v)
    {
        SetEnumeration(Parameter::RateControlMethod, int64_t(v), RateControlMethodToString(v),
                       __func__);
    }
    RateControlMethod GetRateControlMethod()
    {
        return RateControlMethod(GetEnumeration(Parameter::RateControlMethod, __func__));
    }

    virtual std::vector<PrePassMode> CapsPrePassMode()
    {
        return Listed<PrePassMode>(Parameter::PrePassMode, __func__);
    }
    virtual void SetPrePassMode(PrePassMode v)
    {
        SetEnumeration(Parameter::PrePassMode, int64_t(v), PrePassModeToString(v), __func__);
    }
    virtual PrePassMode GetPrePassMode();

    void SetVarianceBasedAdaptiveQuantizationEnabled(bool v)
    {
        SetSwitch(Parameter::VarianceBasedAdaptiveQuantization, v, __func__);
    }
    bool IsVarianceBasedAdaptiveQuantizationEnabled()
    {
        return GetSwitch(Parameter::VarianceBasedAdaptiveQuantization, __func__);
    }

    void SetFrameSkippingEnabled(bool v) { SetSwitch(Parameter::FrameSkipping, v, __func__); }
    bool IsFrameSkippingEnabled() { return GetSwitch(Parameter::FrameSkipping, __func__); }
    // Frames; kept here for the picture-type decision.
    void SetFrameSkippingPeriod(uint32_t period) { skipPeriod = period; }
    uint32_t GetFrameSkippingPeriod() { return skipPeriod; }
    // true: keep every Nth frame; false: skip every Nth frame.
    void SetFrameSkippingBehaviour(bool keepsNth) { skipKeepsNth = keepsNth; }
    bool GetFrameSkippingBehaviour() { return skipKeepsNth; }

    void SetEnforceHRDEnabled(bool v) { SetSwitch(Parameter::EnforceHRD, v, __func__); }
    bool IsEnforceHRDEnabled() { return GetSwitch(Parameter::EnforceHRD, __func__); }

    void SetFillerDataEnabled(bool v) { SetSwitch(Parameter::FillerData, v, __func__); }
    bool IsFillerDataEnabled() { return GetSwitch(Parameter::FillerData, __func__); }

    std::pair<uint64_t, uint64_t> CapsTargetBitrate()
    {
        return CapsAs<uint64_t>(Parameter::TargetBitrate, __func__);
    }
    void SetTargetBitrate(uint64_t v) { SetNumber(Parameter::TargetBitrate, int64_t(v), __func__); }
    uint64_t GetTargetBitrate() { return uint64_t(GetNumber(Parameter::TargetBitrate, __func__)); }

    std::pair<uint64_t, uint64_t> CapsPeakBitrate()
    {
        return CapsAs<uint64_t>(Parameter::PeakBitrate, __func__);
    }
    void SetPeakBitrate(uint64_t v) { SetNumber(Parameter::PeakBitrate, int64_t(v), __func__); }
    uint64_t GetPeakBitrate() { return uint64_t(GetNumber(Parameter::PeakBitrate, __func__)); }

    std::pair<uint8_t, uint8_t> CapsIFrameQP()
    {
        return CapsAs<uint8_t>(Parameter::IFrameQP, __func__);
    }
    void SetIFrameQP(uint8_t v) { SetNumber(Parameter::IFrameQP, v, __func__); }
    uint8_t GetIFrameQP() { return uint8_t(GetNumber(Parameter::IFrameQP, __func__)); }

    std::pair<uint8_t, uint8_t> CapsPFrameQP()
    {
        return CapsAs<uint8_t>(Parameter::PFrameQP, __func__);
    }
    void SetPFrameQP(uint8_t v) { SetNumber(Parameter::PFrameQP, v, __func__); }
    uint8_t GetPFrameQP() { return uint8_t(GetNumber(Parameter::PFrameQP, __func__)); }

    void SetMaximumAccessUnitSize(uint32_t v)
    {
        SetNumber(Parameter::MaximumAccessUnitSize, v, __func__);
    }
    uint32_t GetMaximumAccessUnitSize()
    {
        return uint32_t(GetNumber(Parameter::MaximumAccessUnitSize, __func__));
    }

    std::pair<uint64_t, uint64_t> CapsVBVBufferSize()
    {
        return CapsAs<uint64_t>(Parameter::VBVBufferSize, __func__);
    }
    void SetVBVBufferSize(uint64_t v) { SetNumber(Parameter::VBVBufferSize, int64_t(v), __func__); }
    uint64_t GetVBVBufferSize() { return uint64_t(GetNumber(Parameter::VBVBufferSize, __func__)); }

    // Fraction 0 ... 1.
    void SetVBVBufferInitialFullness(double v);
    float GetInitialVBVBufferFullness();

    // Frames for H.264, GOPs for H.265; also kept in idrPeriod.
    void SetIDRPeriod(uint32_t v);
    uint32_t GetIDRPeriod();

    // Forced picture-type periods in frames, 0 = off.
    void SetIFramePeriod(uint32_t v) { iPeriod = v; }
    uint32_t GetIFramePeriod() { return iPeriod; }
    void SetPFramePeriod(uint32_t v) { pPeriod = v; }
    uint32_t GetPFramePeriod() { return pPeriod; }
    void SetBFramePeriod(uint32_t v) { bPeriod = v; }
    uint32_t GetBFramePeriod() { return bPeriod; }

    void SetGOPAlignmentEnabled(bool v) { SetSwitch(Parameter::GOPAlignment, v, __func__); }
    bool IsGOPAlignmentEnabled() { return GetSwitch(Parameter::GOPAlignment, __func__); }

    void SetDeblockingFilterEnabled(bool v) { SetSwitch(Parameter::DeblockingFilter, v, __func__); }
    bool IsDeblockingFilterEnabled() { return GetSwitch(Parameter::DeblockingFilter, __func__); }

    void SetMotionEstimationQuarterPixelEnabled(bool v)
    {
        SetSwitch(Parameter::QuarterPixel, v, __func__);
    }
    bool IsMotionEstimationQuarterPixelEnabled()
    {
        return GetSwitch(Parameter::QuarterPixel, __func__);
    }
    void SetMotionEstimationHalfPixelEnabled(bool v)
    {
        SetSwitch(Parameter::HalfPixel, v, __func__);
    }
    bool IsMotionEstimationHalfPixelEnabled() { return GetSwitch(Parameter::HalfPixel, __func__); }

    // The parameter log (info level) from the table's log lines; nothing
    // on an encoder without a codec.
    void LogParameters();

    // ---- Codec hooks of the pipeline --------------------------------------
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

    // The codec's part of construction: its texts, usage Transcoding and
    // the colour range (a failure to set it is only a warning).
    void InitializeCodec(const CodecProperties &codecProperties, bool fullRangeColor);

    // Access to the component's parameters. member is the function's name
    // for the messages ("SetUsage"); they raise std::runtime_error with the
    // codec's texts.
    const CodecProperties &Properties(const char *member) const;
    const wchar_t *PropertyName(Parameter id, const char *member) const;
    const amf::AMFPropertyInfo &PropertyInfo(const wchar_t *name, const char *member) const;
    // The values of an enumerated property; minimum and maximum of a range.
    std::vector<int64_t> EnumerationValues(const wchar_t *name, const char *member) const;
    std::pair<amf::AMFVariant, amf::AMFVariant> PropertyRange(const wchar_t *name,
                                                              const char *member) const;
    // valueText names the value in the failure message; modeWording says
    // "Failed to set mode to" instead of "Failed to set to".
    void SetParameter(const wchar_t *name, const amf::AMFVariant &value, const char *member,
                      const std::string &valueText, bool modeWording = false);
    // A null member words the failure "Unable to retrieve value".
    amf::AMFVariant GetParameter(const wchar_t *name, const char *member) const;
    // One line of the parameter log: "[AMF] <tag><Id: n> <text>".
    void LogParameter(const char *format, ...) const __attribute__((format(printf, 2, 3)));

    template <class T> std::vector<T> Listed(Parameter id, const char *member) const
    {
        std::vector<T> list;
        for (int64_t value : CapsEnumeration(id, member))
            list.push_back(T(value));
        return list;
    }
    template <class T> std::pair<T, T> CapsAs(Parameter id, const char *member) const
    {
        const std::pair<int64_t, int64_t> range = CapsNumber(id, member);
        return {T(range.first), T(range.second)};
    }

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
