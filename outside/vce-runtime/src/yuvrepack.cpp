/*
 * Copies a picture between YUV layouts of the same size without changing any sample, except where
 * YUY2's extra chroma rows are averaged. view() gets each plane's base pointer and pitch, and
 * repackYuv then runs two passes: luma at full size, then chroma at half width and half height. In
 * each pass, the source and target formats decide whether rows are copied whole, interleaved,
 * de-interleaved or averaged.
 */
#include "yuvrepack.h"

#include <algorithm>
#include <cstring>

namespace vcert {

using namespace amf;

namespace {

// One plane's base pointer and its row pitch in bytes. row() multiplies in size_t, so r times
// pitch cannot overflow int on large planes.
struct PlaneView {
    uint8_t *data = nullptr;
    int pitch = 0;
    uint8_t *row(int r) const { return data + size_t(r) * size_t(pitch); }
};

PlaneView view(AMFSurface *surface, amf_uint32 index)
{
    // A plane the format lacks gives an empty view with null data. Such a view is only read in
    // branches for formats that have that plane: src2 only for YUV420P input, dst2 only for
    // YUV420P output.
    AMFPlane *plane = surface->GetPlaneAt(index);
    if (!plane)
        return {};
    return {static_cast<uint8_t *>(plane->GetNative()), plane->GetHPitch()};
}

// These are the two layouts repackYuv can write.
bool isOutput(AMF_SURFACE_FORMAT format)
{
    return format == AMF_SURFACE_NV12 || format == AMF_SURFACE_YUV420P;
}

} // namespace

bool canRepack(AMF_SURFACE_FORMAT from, AMF_SURFACE_FORMAT to)
{
    // YUY2 is accepted only as a source, never as a target.
    return (isOutput(from) || from == AMF_SURFACE_YUY2) && isOutput(to);
}

bool repackYuv(AMFSurface *from, AMFSurface *to)
{
    const AMF_SURFACE_FORMAT in = from->GetFormat(), out = to->GetFormat();
    if (!canRepack(in, out))
        return false;
    // The size comes from the source luma plane; the target is taken to have the same size.
    const int width = from->GetPlaneAt(0)->GetWidth(), height = from->GetPlaneAt(0)->GetHeight();
    // Rounds up for odd sizes: a width of 70 gives 35, and a width of 71 gives 36.
    const int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
    const PlaneView src0 = view(from, 0), src1 = view(from, 1), src2 = view(from, 2);
    const PlaneView dst0 = view(to, 0), dst1 = view(to, 1), dst2 = view(to, 2);

    for (int r = 0; r < height; ++r) {
        // YUY2 keeps luma in the even bytes of each packed row, so output x reads byte 2x. Planar
        // luma is copied width bytes per row, leaving any pitch padding untouched.
        if (in == AMF_SURFACE_YUY2) {
            const uint8_t *s = src0.row(r);
            uint8_t *d = dst0.row(r);
            for (int x = 0; x < width; ++x)
                d[x] = s[2 * x];
        } else {
            std::memcpy(dst0.row(r), src0.row(r), size_t(width));
        }
    }

    for (int r = 0; r < chromaHeight; ++r) {
        uint8_t *du = dst1.row(r);
        // NV12 interleaves U and V in plane 1, so V starts one byte after U and both advance by 2.
        // YUV420P has separate U and V planes with a step of 1.
        uint8_t *dv = out == AMF_SURFACE_NV12 ? dst1.row(r) + 1 : dst2.row(r);
        const int step = out == AMF_SURFACE_NV12 ? 2 : 1;
        if (in == AMF_SURFACE_YUY2) {
            // YUY2 stores a U and V pair after each two luma samples (Y U Y V), so U is at byte
            // 4x+1 and V at byte 4x+3. Rows 2r and 2r+1 are averaged, rounding up: 100 and 101
            // give (100+101+1)/2 = 101. With an odd height the last row is paired with itself; for
            // a height of 21, chroma row 10 uses row 20 twice.
            const uint8_t *a = src0.row(2 * r);
            const uint8_t *b = src0.row(std::min(2 * r + 1, height - 1));
            for (int x = 0; x < chromaWidth; ++x) {
                du[x * step] = uint8_t((a[4 * x + 1] + b[4 * x + 1] + 1) / 2);
                dv[x * step] = uint8_t((a[4 * x + 3] + b[4 * x + 3] + 1) / 2);
            }
        } else if (in == out) {
            // An NV12 chroma row holds chromaWidth U and V pairs, so it is twice as many bytes as
            // one YUV420P chroma plane row.
            std::memcpy(dst1.row(r), src1.row(r), size_t(chromaWidth) * (in == AMF_SURFACE_NV12 ? 2 : 1));
            if (in == AMF_SURFACE_YUV420P)
                std::memcpy(dst2.row(r), src2.row(r), size_t(chromaWidth));
        } else {
            // NV12 to YUV420P, or the reverse: the interleaved plane is split apart or built up
            // one sample at a time.
            const bool nv12In = in == AMF_SURFACE_NV12;
            const uint8_t *su = src1.row(r);
            const uint8_t *sv = nv12In ? src1.row(r) + 1 : src2.row(r);
            const int inStep = nv12In ? 2 : 1;
            for (int x = 0; x < chromaWidth; ++x) {
                du[x * step] = su[x * inStep];
                dv[x * step] = sv[x * inStep];
            }
        }
    }
    return true;
}

} // namespace vcert
