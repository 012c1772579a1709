/*
 * Lays out host surfaces in memory. planeShapes gives the planes of each format, alignedPitch
 * rounds each row to PitchAlignment, and the constructor allocates one zeroed block and cuts the
 * planes from it in order. create checks the format, size and memory type before constructing,
 * then treats a null block as out of memory.
 */
#include "hostsurface.h"

#include <cstdlib>
#include <cstring>

namespace vcert {

using namespace amf;

namespace {

struct PlaneShape {
    amf_int32 pixelSize, width, height;
};

std::vector<PlaneShape> planeShapes(AMF_SURFACE_FORMAT format, amf_int32 w, amf_int32 h)
{
    // Chroma dimensions are halved and rounded up, so width 5 gives cw 3.
    const amf_int32 cw = (w + 1) / 2, ch = (h + 1) / 2;
    switch (format) {
    case AMF_SURFACE_NV12:
        return {{1, w, h}, {2, cw, ch}};
    case AMF_SURFACE_YUV420P:
        return {{1, w, h}, {1, cw, ch}, {1, cw, ch}};
    case AMF_SURFACE_YUY2:
        return {{2, w, h}};
    case AMF_SURFACE_BGRA:
    case AMF_SURFACE_RGBA:
        return {{4, w, h}};
    case AMF_SURFACE_GRAY8:
        return {{1, w, h}};
    default:
        return {};
    }
}

// For example, RGBA at width 17 takes 68 bytes, padded to 128. YUY2 at width 5 takes 6 pixels x 2
// bytes = 12 bytes, padded to 64.
amf_int32 alignedPitch(const PlaneShape &shape)
{
    // YUY2 stores pixels in pairs: an odd last pixel still takes a pair.
    amf_int32 bytes = shape.pixelSize * (shape.pixelSize == 2 ? (shape.width + 1) / 2 * 2
                                                               : shape.width);
    const amf_int32 a = HostSurface::PitchAlignment;
    return (bytes + a - 1) / a * a;
}

} // namespace

HostPlane::HostPlane(uint8_t *data, amf_int32 pixelSize, amf_int32 width, amf_int32 height,
                     amf_int32 pitch)
    : data(data), pixelSize(pixelSize), width(width), height(height), pitch(pitch)
{
}

void HostSurface::FreeDeleter::operator()(uint8_t *p) const
{
    std::free(p);
}

bool HostSurface::formatSupported(AMF_SURFACE_FORMAT format)
{
    return planeCount(format) != 0;
}

amf_uint32 HostSurface::planeCount(AMF_SURFACE_FORMAT format)
{
    // The 2x2 size is used only to count planes; an unsupported format gives an empty list and so
    // 0.
    return amf_uint32(planeShapes(format, 2, 2).size());
}

AMF_RESULT HostSurface::create(std::shared_ptr<const MemoryDomain> domain, AMF_MEMORY_TYPE type,
                               AMF_SURFACE_FORMAT format, amf_int32 width, amf_int32 height,
                               AMFSurface **out)
{
    if (!out)
        return AMF_INVALID_POINTER;
    *out = nullptr;
    if (!formatSupported(format))
        return AMF_INVALID_FORMAT;
    // Capping each side at MaxSide keeps the pitch arithmetic in amf_int32: for example, RGBA at
    // 16384 pixels is 65536 bytes.
    if (width < 1 || height < 1 || width > MaxSide || height > MaxSide)
        return AMF_INVALID_ARG;
    AMF_RESULT allowed = memoryAllowed(domain.get(), type);
    if (allowed != AMF_OK)
        return allowed;
    // The constructor cannot report failure, so a null block is checked here and the half-built
    // surface is released.
    HostSurface *surface = new HostSurface(std::move(domain), type, format, width, height);
    if (!surface->memory) {
        surface->Release();
        return AMF_OUT_OF_MEMORY;
    }
    *out = surface;
    return AMF_OK;
}

HostSurface::HostSurface(std::shared_ptr<const MemoryDomain> domain, AMF_MEMORY_TYPE type,
                         AMF_SURFACE_FORMAT format, amf_int32 width, amf_int32 height)
    : HostData(std::move(domain), type), format(format)
{
    const std::vector<PlaneShape> shapes = planeShapes(format, width, height);
    size_t total = 0;
    for (const PlaneShape &shape : shapes)
        total += size_t(alignedPitch(shape)) * size_t(shape.height);
    // aligned_alloc needs a size that is a multiple of the alignment. Every pitch is a multiple of
    // 64, so each pitch x height term, and therefore total, is one too.
    memory.reset(static_cast<uint8_t *>(std::aligned_alloc(PitchAlignment, total)));
    if (!memory)
        return;
    std::memset(memory.get(), 0, total);
    uint8_t *next = memory.get();
    for (const PlaneShape &shape : shapes) {
        const amf_int32 pitch = alignedPitch(shape);
        planes.emplace_back(next, shape.pixelSize, shape.width, shape.height, pitch);
        // Planes follow one another in the block. For example, NV12 at 1920x1080 has a luma plane
        // of 1920 x 1080 bytes, followed by a chroma plane with pitch 1920 and 540 rows.
        next += size_t(pitch) * size_t(shape.height);
    }
}

AMFPlane *HostSurface::GetPlaneAt(amf_uint32 index)
{
    // Returns null for an out-of-range index. The planes vector is not changed after construction,
    // so the returned pointer stays valid for the life of the surface.
    return index < planes.size() ? &planes[index] : nullptr;
}

} // namespace vcert
