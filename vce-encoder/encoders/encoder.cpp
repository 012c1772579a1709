/*
 * Builds one hardware encoding context. The constructor takes a process-wide id and creates the
 * device instance, then the runtime context, its DRM binding, optional OpenCL, the colour
 * converter and the encoder component, in that order. If any of those steps throws, it releases
 * everything already made. The destructor stops the workers before releasing components, context,
 * instance and API. Log and Describe prefix their texts with the instance id.
 */
#include "encoders/encoder.h"
#include "encoders/workerslot.h"

#include "base/pluginlog.h"
#include "base/widetext.h"
#include "devices/drm.h"
#include "runtime/amf.h"

#include <cmath>
#include <cstdio>
#include <mutex>
#include <stdexcept>

namespace Plugin {
namespace AMD {

namespace {

// A mutex-guarded counter, so encoders built on different threads still get distinct ids; the
// first is 1.
uint64_t NextUniqueId()
{
    static std::mutex mutex;
    static uint64_t last = 0;
    std::lock_guard<std::mutex> lock(mutex);
    return ++last;
}

} // namespace

Encoder::Encoder(Codec codec, std::shared_ptr<API::IAPI> videoAPI,
                 const API::Adapter &videoAdapter, bool useOpenCLSubmission,
                 bool useOpenCLConversion, ColorFormat colorFormat, ColorSpace colorSpace,
                 bool fullRangeColor, bool multiThreading, uint64_t queueSize)
    : openclSubmission(useOpenCLSubmission), openclConversion(useOpenCLConversion),
      id(NextUniqueId()), codec(codec), colorFormat(colorFormat), colorSpace(colorSpace),
      fullRange(fullRangeColor), queueSize(queueSize), multiThreading(multiThreading)
{
    surfaceFormat = ColorFormatToAMF(colorFormat);

    if (!videoAPI)
        throw std::invalid_argument("api");
    api = std::move(videoAPI);
    adapter = videoAdapter;
    // Created outside the try: if this throws, no runtime object exists yet to release.
    instance = api->CreateInstance(adapter);

    try {
        CreateContext();
        BindDevice();
        InitOpenCL();
        CreateConverter();
        CreateEncoderComponent();
    } catch (...) {
        // Partial construction is handled because ReleaseRuntimeObjects checks encoder, converter
        // and context before terminating them, so only what was already made is touched.
        ReleaseRuntimeObjects();
        throw;
    }
    Log(LOG_DEBUG, "Initialized.");
}

Encoder::~Encoder()
{
    // An encoder destroyed while running still ends its workers first.
    StopWorkers();
    // The context is released before the device instance and API it was bound to.
    ReleaseRuntimeObjects();
    instance.reset();
    api.reset();
    Log(LOG_DEBUG, "Finalized.");
    // Swapping with an empty vector frees the capacity, which clear() would keep.
    std::vector<uint8_t>().swap(packetBuffer);
    std::vector<uint8_t>().swap(extraDataBuffer);
}

void Encoder::CreateContext()
{
    amfRuntime = AMF::GetInstance();
    if (!amfRuntime)
        throw std::runtime_error(Describe("The AMF runtime is not loaded."));
    amfRuntime->SetDebugTrace(false);
    factory = amfRuntime->GetFactory();
    const amf::AMF_RESULT res = factory->CreateContext(&context);
    if (res != amf::AMF_OK)
        throw std::runtime_error(Describe("Creating a AMF Context failed, error %s (code %d).",
                                          ResultText(res).c_str(), res));
}

void Encoder::BindDevice()
{
    amf::AMF_RESULT res = amf::AMF_NOT_SUPPORTED;
    // Only a DRM API whose instance is a DRMInstance binds; anything else leaves res at
    // AMF_NOT_SUPPORTED and construction fails.
    auto *drm = dynamic_cast<API::DRMInstance *>(instance.get());
    if (api->GetType() == API::Type::DRM && drm) {
        memoryType = amf::AMF_MEMORY_DRM;
        res = context->InitDRM(drm->GetFileDescriptor());
    }
    if (res != amf::AMF_OK)
        throw std::runtime_error(Describe(
            "Initializing %s API with Adapter '%s' failed, error %s (code %d).",
            api->GetName().c_str(), adapter.Name.c_str(), ResultText(res).c_str(), res));
}

void Encoder::InitOpenCL()
{
    // When neither use is requested, OpenCL stays uninitialised and openclAvailable stays false.
    if (!openclSubmission && !openclConversion)
        return;
    amf::AMF_RESULT res = context->InitOpenCL();
    if (res != amf::AMF_OK) {
        Log(LOG_WARNING, "Initialising OpenCL failed, error %s (code %d)", ResultText(res).c_str(),
            res);
        // OpenCL is optional: a failure only warns and turns both uses off.
        openclAvailable = openclSubmission = openclConversion = false;
        return;
    }
    openclAvailable = true;
    res = context->GetCompute(amf::AMF_MEMORY_OPENCL, &compute);
    if (res != amf::AMF_OK) {
        Log(LOG_WARNING, "Retrieving Compute object failed, error %s (code %d)",
            ResultText(res).c_str(), res);
        // openclAvailable stays true here, since the context did initialise OpenCL, but without a
        // compute object neither use is enabled.
        openclSubmission = openclConversion = false;
    }
}

void Encoder::CreateConverter()
{
    amf::AMF_RESULT res = factory->CreateComponent(context, AMFVideoConverter, &converter);
    if (res != amf::AMF_OK)
        throw std::runtime_error(Describe("Creating frame converter component failed, error %s (code %d)",
                                          ResultText(res).c_str(), res));

    // Required converter settings, applied in order; the first one the converter rejects throws
    // with that entry's message, naming the result code.
    const struct {
        const wchar_t *name;
        amf::AMFVariant value;
        const char *failure;
    } settings[] = {
        {AMF_VIDEO_CONVERTER_MEMORY_TYPE, amf::AMFVariant(int(amf::AMF_MEMORY_UNKNOWN)),
         "Unable to set converter memory type, error %s (code %d)"},
        {AMF_VIDEO_CONVERTER_OUTPUT_FORMAT, amf::AMFVariant(int(amf::AMF_SURFACE_NV12)),
         "Unable to set converter output format, error %s (code %d)"},
        {AMF_VIDEO_CONVERTER_COLOR_PROFILE, amf::AMFVariant(int(ColorSpaceToAMFConverter(colorSpace))),
         "Unable to set converter color profile, error %s (code %d)"},
    };
    for (const auto &setting : settings) {
        res = converter->SetProperty(setting.name, setting.value);
        if (res != amf::AMF_OK)
            throw std::runtime_error(Describe(setting.failure, ResultText(res).c_str(), res));
    }

    // Without the transfer characteristic the converter still works.
    res = converter->SetProperty(AMF_VIDEO_CONVERTER_TRANSFER_CHARACTERISTIC,
                                 amf::AMFVariant(int(ColorSpaceToTransferCharacteristic(colorSpace))));
    if (res != amf::AMF_OK)
        Log(LOG_WARNING, "Unable to set converter transfer characteristic, error %s (code %d)",
            ResultText(res).c_str(), res);
}

void Encoder::CreateEncoderComponent()
{
    const amf::AMF_RESULT res = factory->CreateComponent(context, CodecToAMF(codec), &encoder);
    if (res != amf::AMF_OK)
        throw std::runtime_error(Describe("Unable to create %s encoder, error %s (code %d)",
                                          CodecToString(codec), ResultText(res).c_str(), res));
}

// Components go first and the context last, since both components were created from it; each is
// terminated before its reference is released.
void Encoder::ReleaseRuntimeObjects()
{
    if (encoder) {
        encoder->Terminate();
        encoder.Release();
    }
    if (converter) {
        converter->Terminate();
        converter.Release();
    }
    compute.Release();
    if (context) {
        context->Terminate();
        context.Release();
    }
}

void Encoder::SetDebug(bool enable)
{
    debug = enable;
    if (amfRuntime)
        amfRuntime->SetDebugTrace(enable);
}

void Encoder::GetVideoInfo(video_scale_info *info) const
{
    // Guards against use without the components that construction creates.
    if (!context || !encoder)
        throw std::logic_error("Called while not initialized.");
    info->format = ColorFormatToOBS(colorFormat);
    info->range = fullRange ? VIDEO_RANGE_FULL : VIDEO_RANGE_PARTIAL;
}

void Encoder::UpdateFrameTiming()
{
    // Each timing update restarts polling at one millisecond, even when no frame rate is set yet.
    pollInterval = std::chrono::milliseconds(1);
    if (fpsNumerator == 0) {
        // No frame rate yet: no duration rather than an infinite one.
        frameSeconds = frameDuration = 0;
        frameDurationRounded = 0;
        return;
    }
    // Example: 30000/1001 gives frameSeconds 1001/30000 ≈ 0.0333667 and frameDuration 333666.67 in
    // 100 ns units, which rounds to 333667.
    frameSeconds = double(fpsDenominator) / double(fpsNumerator);
    frameDuration = frameSeconds * 10000000.0;
    frameDurationRounded = uint64_t(std::llround(frameDuration));
}

void Encoder::Log(int level, const char *format, ...) const
{
    char buffer[1024];
    // prefix is the count of bytes written, for example 8 for "<Id: 1> ", so the message continues
    // right after it and is cut to fit the remaining space with its terminator.
    const int prefix =
        std::snprintf(buffer, sizeof(buffer), "<Id: %llu> ", static_cast<unsigned long long>(id));
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer + prefix, sizeof(buffer) - size_t(prefix), format, args);
    va_end(args);
    // The finished text goes in as an argument, so any % in it is not read as a format.
    blog(level, "[AMF] %s", buffer);
}

std::string Encoder::Describe(const char *format, ...) const
{
    va_list args;
    va_start(args, format);
    // The arguments are consumed before va_end; the id prefix is added afterwards.
    const std::string text = FormatV(format, args);
    va_end(args);
    return Format("<Id: %llu> ", static_cast<unsigned long long>(id)) + text;
}

std::string Encoder::ResultText(amf::AMF_RESULT result) const
{
    amf::AMFTrace *trace = amfRuntime ? amfRuntime->GetTrace() : nullptr;
    // Without a loaded runtime or its trace object, the text is "Unknown".
    return trace ? ToUtf8(trace->GetResultText(result)) : std::string("Unknown");
}

} // namespace AMD
} // namespace Plugin
