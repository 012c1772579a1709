#pragma once

// The colour converter component ("AMFVideoConverter") on libswscale.
// Input NV12, YUV420P, YUY2, BGRA, RGBA or GRAY8 (the format given to
// Init); output NV12 or YUV420P ("OutputFormat") at the input's size or
// "OutputSize". RGB and grey input becomes YUV by "ColorProfile" (601, 709,
// 2020) in partial range, or full range with "FullRange"; YUV input keeps
// its values (an exact repack; scaled by libswscale for another output
// size).
// "ColorTransferChar" is recorded only. The output carries the input's
// properties, pts and duration. Conversion happens in SubmitInput; one
// output waits at a time (AMF_INPUT_FULL until it is collected).

#include "describedproperties.h"
#include "runtimecontext.h"

#include <mutex>

struct SwsContext;

namespace vcert {

class ColorConverter : public DescribedStorageImpl<amf::AMFComponent> {
public:
    explicit ColorConverter(RuntimeContext *context);
    ~ColorConverter() override;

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
    // What the scaler was made for.
    struct ScalerSetup {
        int srcFormat = -1, srcWidth = 0, srcHeight = 0;
        int dstFormat = -1, dstWidth = 0, dstHeight = 0;
        int profile = -1;
        bool fullRange = false;
        bool operator==(const ScalerSetup &o) const
        {
            return srcFormat == o.srcFormat && srcWidth == o.srcWidth &&
                   srcHeight == o.srcHeight && dstFormat == o.dstFormat &&
                   dstWidth == o.dstWidth && dstHeight == o.dstHeight && profile == o.profile &&
                   fullRange == o.fullRange;
        }
    };

    amf::AMF_RESULT convert(amf::AMFSurface *input, amf::AMFSurface **output);
    bool prepareScaler(const ScalerSetup &setup);
    void releaseScaler();

    amf::AMFInterfacePtr_T<RuntimeContext> context;
    std::mutex mutex;
    bool initialised = false;
    bool draining = false;
    amf::AMF_SURFACE_FORMAT inputFormat = amf::AMF_SURFACE_UNKNOWN;
    amf::AMFSurfacePtr waiting;
    SwsContext *scaler = nullptr;
    ScalerSetup applied;
};

} // namespace vcert
