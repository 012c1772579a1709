#pragma once

// A picture in host memory: one plane per component group of its format,
// rows padded to a pitch that is a multiple of 64 bytes. The memory type is
// a tag checked against the owning context's MemoryDomain.

#include "hostdata.h"

#include <memory>
#include <vector>

namespace vcert {

class HostPlane : public amf::AMFPlane {
public:
    HostPlane(uint8_t *data, amf::amf_int32 pixelSize, amf::amf_int32 width,
              amf::amf_int32 height, amf::amf_int32 pitch);
    ~HostPlane() override = default;

    void *GetNative() override { return data; }
    amf::amf_int32 GetPixelSizeInBytes() const override { return pixelSize; }
    amf::amf_int32 GetWidth() const override { return width; }
    amf::amf_int32 GetHeight() const override { return height; }
    amf::amf_int32 GetHPitch() const override { return pitch; }
    amf::amf_int32 GetVPitch() const override { return height; }

private:
    uint8_t *data;
    amf::amf_int32 pixelSize, width, height, pitch;
};

class HostSurface : public HostData<amf::AMFSurface> {
public:
    static constexpr amf::amf_int32 MaxSide = 16384;
    static constexpr amf::amf_int32 PitchAlignment = 64;

    // NV12, YUV420P, YUY2, BGRA, RGBA and GRAY8.
    static bool formatSupported(amf::AMF_SURFACE_FORMAT format);
    // Planes of a surface of that format (0 for formats not supported).
    static amf::amf_uint32 planeCount(amf::AMF_SURFACE_FORMAT format);
    // AMF_INVALID_FORMAT, AMF_INVALID_ARG (a side below 1 or above MaxSide)
    // or the domain's answer for the memory type; domain may be null
    // (host memory only).
    static amf::AMF_RESULT create(std::shared_ptr<const MemoryDomain> domain,
                                  amf::AMF_MEMORY_TYPE type, amf::AMF_SURFACE_FORMAT format,
                                  amf::amf_int32 width, amf::amf_int32 height,
                                  amf::AMFSurface **out);

    amf::AMF_DATA_TYPE GetDataType() const override { return amf::AMF_DATA_SURFACE; }

    amf::AMF_SURFACE_FORMAT GetFormat() const override { return format; }
    amf::amf_uint32 GetPlanesCount() const override { return amf::amf_uint32(planes.size()); }
    amf::AMFPlane *GetPlaneAt(amf::amf_uint32 index) override;

private:
    struct FreeDeleter {
        void operator()(uint8_t *p) const;
    };

    HostSurface(std::shared_ptr<const MemoryDomain> domain, amf::AMF_MEMORY_TYPE type,
                amf::AMF_SURFACE_FORMAT format, amf::amf_int32 width, amf::amf_int32 height);

    const amf::AMF_SURFACE_FORMAT format;
    std::unique_ptr<uint8_t, FreeDeleter> memory;
    std::vector<HostPlane> planes;
};

} // namespace vcert
