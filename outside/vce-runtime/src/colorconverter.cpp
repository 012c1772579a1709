/*
 * Converts AMF surfaces, one picture at a time, into an NV12 or YUV420P surface of a chosen size
 * and memory type. SubmitInput converts synchronously under the mutex and parks the result in
 * waiting; QueryOutput hands it over, and until then further input gets AMF_INPUT_FULL. Drain
 * turns an empty query into AMF_EOF, while Flush, Init, ReInit and Terminate drop any held output.
 * Same-size conversions that the repacker supports copy planes directly. The others go through a
 * libswscale context cached by its ScalerSetup and rebuilt when any field of that setup changes.
 */
#include "colorconverter.h"
#include "hostsurface.h"
#include "runtimetrace.h"
#include "yuvrepack.h"

#include <vceruntime/amfcomponents.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace vcert {

using namespace amf;

namespace {

constexpr const wchar_t *Scope = L"VideoConverter";

// Each table ends with a zero value and a null name.
const AMFEnumDescriptionEntry MemoryTypes[] = {
    {AMF_MEMORY_UNKNOWN, L"As the input"},
    {AMF_MEMORY_HOST, L"Host"},
    {AMF_MEMORY_DRM, L"DRM"},
    {0, nullptr},
};

const AMFEnumDescriptionEntry OutputFormats[] = {
    {AMF_SURFACE_NV12, L"NV12"},
    {AMF_SURFACE_YUV420P, L"YUV420P"},
    {0, nullptr},
};

const AMFEnumDescriptionEntry ColorProfiles[] = {
    {AMF_VIDEO_CONVERTER_COLOR_PROFILE_601, L"BT.601"},
    {AMF_VIDEO_CONVERTER_COLOR_PROFILE_709, L"BT.709"},
    {AMF_VIDEO_CONVERTER_COLOR_PROFILE_2020, L"BT.2020"},
    {0, nullptr},
};

const AMFEnumDescriptionEntry TransferCharacteristics[] = {
    {AMF_COLOR_TRANSFER_CHARACTERISTIC_BT709, L"BT.709"},
    {AMF_COLOR_TRANSFER_CHARACTERISTIC_SMPTE170M, L"SMPTE 170M"},
    {AMF_COLOR_TRANSFER_CHARACTERISTIC_IEC61966_2_1, L"sRGB"},
    {AMF_COLOR_TRANSFER_CHARACTERISTIC_BT2020_10, L"BT.2020 10-bit"},
    {0, nullptr},
};

// Formats without a mapping give AV_PIX_FMT_NONE, which Init rejects.
AVPixelFormat pixelFormat(AMF_SURFACE_FORMAT format)
{
    switch (format) {
    case AMF_SURFACE_NV12: return AV_PIX_FMT_NV12;
    case AMF_SURFACE_YUV420P: return AV_PIX_FMT_YUV420P;
    case AMF_SURFACE_YUY2: return AV_PIX_FMT_YUYV422;
    case AMF_SURFACE_BGRA: return AV_PIX_FMT_BGRA;
    case AMF_SURFACE_RGBA: return AV_PIX_FMT_RGBA;
    case AMF_SURFACE_GRAY8: return AV_PIX_FMT_GRAY8;
    default: return AV_PIX_FMT_NONE;
    }
}

// prepareScaler keeps the range of YUV input; every other format is treated as RGB or grey.
bool isYuv(AMF_SURFACE_FORMAT format)
{
    return format == AMF_SURFACE_NV12 || format == AMF_SURFACE_YUV420P ||
           format == AMF_SURFACE_YUY2;
}

// Any profile other than 601 and 2020 uses the BT.709 coefficients, matching the property's
// default.
const int *coefficients(amf_int64 profile)
{
    switch (profile) {
    case AMF_VIDEO_CONVERTER_COLOR_PROFILE_601: return sws_getCoefficients(SWS_CS_ITU601);
    case AMF_VIDEO_CONVERTER_COLOR_PROFILE_2020: return sws_getCoefficients(SWS_CS_BT2020);
    default: return sws_getCoefficients(SWS_CS_ITU709);
    }
}

} // namespace

// convert reads these properties again for every surface, so a change takes effect with the next
// submission.
ColorConverter::ColorConverter(RuntimeContext *owner) : context(owner)
{
    properties.declareEnum(AMF_VIDEO_CONVERTER_MEMORY_TYPE, AMF_MEMORY_UNKNOWN, MemoryTypes,
                           L"Memory type of the output; unknown: as the input");
    properties.declareEnum(AMF_VIDEO_CONVERTER_OUTPUT_FORMAT, AMF_SURFACE_NV12, OutputFormats,
                           L"Format of the output");
    properties.declareSize(AMF_VIDEO_CONVERTER_OUTPUT_SIZE, AMFConstructSize(0, 0),
                           AMFConstructSize(0, 0),
                           AMFConstructSize(HostSurface::MaxSide, HostSurface::MaxSide),
                           L"Size of the output; 0x0: the input's size");
    properties.declareEnum(AMF_VIDEO_CONVERTER_COLOR_PROFILE,
                           AMF_VIDEO_CONVERTER_COLOR_PROFILE_709, ColorProfiles,
                           L"Matrix for RGB and grey input");
    properties.declareEnum(AMF_VIDEO_CONVERTER_TRANSFER_CHARACTERISTIC,
                           AMF_COLOR_TRANSFER_CHARACTERISTIC_BT709, TransferCharacteristics,
                           L"Transfer characteristic; recorded only, no effect in this runtime");
    properties.declareBool(AMF_VIDEO_CONVERTER_FULL_RANGE, false,
                           L"RGB and grey input gives full-range YUV");
}

ColorConverter::~ColorConverter()
{
    releaseScaler();
}

// Resetting applied to a default setup makes the next prepareScaler build a new context.
void ColorConverter::releaseScaler()
{
    sws_freeContext(scaler);
    scaler = nullptr;
    applied = ScalerSetup();
}

// Width and height are only checked; each conversion takes its size from the input surface's first
// plane.
AMF_RESULT ColorConverter::Init(AMF_SURFACE_FORMAT format, amf_int32 width, amf_int32 height)
{
    if (pixelFormat(format) == AV_PIX_FMT_NONE)
        return AMF_INVALID_FORMAT;
    if (width < 1 || height < 1)
        return AMF_INVALID_ARG;
    std::lock_guard<std::mutex> lock(mutex);
    inputFormat = format;
    initialised = true;
    draining = false;
    waiting.Release();
    return AMF_OK;
}

// Keeps the format set by Init; like Init, it drops a held output and leaves drain mode.
AMF_RESULT ColorConverter::ReInit(amf_int32 width, amf_int32 height)
{
    if (width < 1 || height < 1)
        return AMF_INVALID_ARG;
    std::lock_guard<std::mutex> lock(mutex);
    if (!initialised)
        return AMF_NOT_INITIALIZED;
    draining = false;
    waiting.Release();
    return AMF_OK;
}

AMF_RESULT ColorConverter::Terminate()
{
    std::lock_guard<std::mutex> lock(mutex);
    initialised = false;
    draining = false;
    waiting.Release();
    releaseScaler();
    return AMF_OK;
}

// Only marks drain mode. A held output is still returned; after that, queries and new input both
// get AMF_EOF.
AMF_RESULT ColorConverter::Drain()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!initialised)
        return AMF_NOT_INITIALIZED;
    draining = true;
    return AMF_OK;
}

// Drops an uncollected output and leaves drain mode, but keeps the initialisation and the cached
// scaler.
AMF_RESULT ColorConverter::Flush()
{
    std::lock_guard<std::mutex> lock(mutex);
    draining = false;
    waiting.Release();
    return AMF_OK;
}

// The checks run in order: pointer, initialised, draining, held output, then surface type, format
// and plane count. Conversion happens only once all of them pass.
AMF_RESULT ColorConverter::SubmitInput(AMFData *input)
{
    if (!input)
        return AMF_INVALID_POINTER;
    std::lock_guard<std::mutex> lock(mutex);
    if (!initialised)
        return AMF_NOT_INITIALIZED;
    if (draining)
        return AMF_EOF;
    if (waiting)
        return AMF_INPUT_FULL;
    // A data object that is not a surface gives a null pointer here.
    AMFSurfacePtr surface{AMFDataPtr(input)};
    if (!surface)
        return AMF_INVALID_ARG;
    if (surface->GetFormat() != inputFormat)
        return AMF_INVALID_FORMAT;
    if (surface->GetPlanesCount() != HostSurface::planeCount(inputFormat))
        return AMF_INVALID_ARG;
    AMFSurfacePtr output;
    AMF_RESULT result = convert(surface, &output);
    if (result != AMF_OK) {
        runtimeTrace(AMF_TRACE_ERROR, Scope, "Conversion failed: %ls",
                     RuntimeTrace::instance().GetResultText(result));
        return result;
    }
    input->CopyTo(output);
    output->SetPts(input->GetPts());
    output->SetDuration(input->GetDuration());
    // The single slot now holds the output, so SubmitInput returns AMF_INPUT_FULL until
    // QueryOutput takes it.
    waiting = output;
    return AMF_OK;
}

AMF_RESULT ColorConverter::QueryOutput(AMFData **output)
{
    if (!output)
        return AMF_INVALID_POINTER;
    *output = nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    if (!initialised)
        return AMF_NOT_INITIALIZED;
    if (waiting) {
        *output = waiting.Detach();
        return AMF_OK;
    }
    return draining ? AMF_EOF : AMF_NEED_MORE_INPUT;
}

bool ColorConverter::prepareScaler(const ScalerSetup &setup)
{
    // A cached context is reused only when every setup field equals the applied one.
    if (scaler && setup == applied)
        return true;
    releaseScaler();
    scaler = sws_getContext(setup.srcWidth, setup.srcHeight, AVPixelFormat(setup.srcFormat),
                            setup.dstWidth, setup.dstHeight, AVPixelFormat(setup.dstFormat),
                            SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr,
                            nullptr, nullptr);
    if (!scaler)
        return false;
    const int *table = coefficients(setup.profile);
    // YUV input keeps its values: the same range on both sides.
    const int srcRange = isYuv(inputFormat) ? setup.fullRange : 1;
    // RGB and grey input counts as full range, and the output range follows the property.
    // Brightness 0 with contrast and saturation of 1<<16 (1.0 in 16.16 fixed point) adds no
    // further adjustment.
    sws_setColorspaceDetails(scaler, table, srcRange, table, setup.fullRange, 0, 1 << 16,
                             1 << 16);
    applied = setup;
    return true;
}

AMF_RESULT ColorConverter::convert(AMFSurface *input, AMFSurface **output)
{
    AMFPlane *first = input->GetPlaneAt(0);
    const amf_int32 width = first->GetWidth(), height = first->GetHeight();

    // An output size of 0x0 means the input's own size, so 1920x1080 input stays 1920x1080. An
    // unknown memory type likewise means the input's type.
    AMFSize size = properties.value(AMF_VIDEO_CONVERTER_OUTPUT_SIZE).ToSize();
    if (size.width <= 0 || size.height <= 0)
        size = AMFConstructSize(width, height);
    auto outputFormat =
        AMF_SURFACE_FORMAT(properties.value(AMF_VIDEO_CONVERTER_OUTPUT_FORMAT).ToInt64());
    auto memoryType =
        AMF_MEMORY_TYPE(properties.value(AMF_VIDEO_CONVERTER_MEMORY_TYPE).ToInt64());
    if (memoryType == AMF_MEMORY_UNKNOWN)
        memoryType = input->GetMemoryType();
    AMFSurfacePtr result;
    AMF_RESULT allocated =
        context->AllocSurface(memoryType, outputFormat, size.width, size.height, &result);
    if (allocated != AMF_OK)
        return allocated;

    // Same-size conversions between formats the repacker accepts skip libswscale.
    if (size.width == width && size.height == height && canRepack(inputFormat, outputFormat)) {
        repackYuv(input, result);
        *output = result.Detach();
        return AMF_OK;
    }

    ScalerSetup setup;
    setup.srcFormat = pixelFormat(inputFormat);
    setup.srcWidth = width;
    setup.srcHeight = height;
    setup.dstFormat = pixelFormat(outputFormat);
    setup.dstWidth = size.width;
    setup.dstHeight = size.height;
    setup.profile = int(properties.value(AMF_VIDEO_CONVERTER_COLOR_PROFILE).ToInt64());
    setup.fullRange = properties.value(AMF_VIDEO_CONVERTER_FULL_RANGE).ToBool();
    if (!prepareScaler(setup))
        return AMF_FAIL;

    const uint8_t *src[4] = {};
    int srcStride[4] = {};
    // At most four plane pointers and pitches are passed; unused slots stay null.
    for (amf_uint32 i = 0; i < input->GetPlanesCount() && i < 4; ++i) {
        src[i] = static_cast<const uint8_t *>(input->GetPlaneAt(i)->GetNative());
        srcStride[i] = input->GetPlaneAt(i)->GetHPitch();
    }
    uint8_t *dst[4] = {};
    int dstStride[4] = {};
    for (amf_uint32 i = 0; i < result->GetPlanesCount() && i < 4; ++i) {
        dst[i] = static_cast<uint8_t *>(result->GetPlaneAt(i)->GetNative());
        dstStride[i] = result->GetPlaneAt(i)->GetHPitch();
    }
    // sws_scale returns the number of output rows written. Scaling 1920x1080 to 1280x720 must
    // return 720, and any other count fails; on that return the smart pointer releases the
    // allocated surface.
    if (sws_scale(scaler, src, srcStride, 0, height, dst, dstStride) != size.height)
        return AMF_FAIL;
    *output = result.Detach();
    return AMF_OK;
}

} // namespace vcert
