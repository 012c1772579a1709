// The device context: binding a render node (real, simulated, refused),
// surfaces and buffers it allocates, and memory types.
#include "runtimecontext.h"

#include "testsupport/textfiles.h"

#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace amf;
using vcert::DeviceKind;
using vcert::RuntimeContext;

namespace {

AMFInterfacePtr_T<RuntimeContext> newContext()
{
    AMFInterfacePtr_T<RuntimeContext> context;
    // The new context goes straight into a smart pointer, so each call gives the test a context of
    // its own.
    context.Attach(new RuntimeContext);
    return context;
}

} // namespace

TEST(RuntimeContextTest, InitDrmTellsRealSimulatedAndRefusedDevices)
{
    QTemporaryDir dir;
    struct Case {
        const char *name;
        // deviceText is rewritten into the same renderD128 file for every case that has it.
        const char *deviceText; // a regular file with this text; null: see path
        const char *path;       // opened as it is when deviceText is null
        bool closeFirst;
        AMF_RESULT expected;
        DeviceKind kind;
        bool h264, h265;
    };
    // A regular file is treated as a simulated device whose codecs key lists what it can encode. A
    // missing key means both codecs, and an empty list means none. Lines starting with # are
    // skipped, and spaces, letter case and empty items in the list are ignored. A character device
    // such as /dev/null counts as real and can encode both.
    const Case cases[] = {
        {"codec list", "codecs=h264\n", nullptr, false, AMF_OK, DeviceKind::Simulated, true, false},
        {"no codec key", "vendor=0x1002\n", nullptr, false, AMF_OK, DeviceKind::Simulated, true, true},
        {"empty list", "codecs=\n", nullptr, false, AMF_OK, DeviceKind::Simulated, false, false},
        {"spaces, case, comments", "# codecs=h264\n codecs = H265 ,, h264 \n", nullptr, false,
         AMF_OK, DeviceKind::Simulated, true, true},
        {"character device", nullptr, "/dev/null", false, AMF_OK, DeviceKind::Real, true, true},
        {"directory", nullptr, "", false, AMF_NO_DEVICE, DeviceKind::None, false, false},
        {"closed descriptor", "codecs=h264\n", nullptr, true, AMF_INVALID_ARG, DeviceKind::None,
         false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = c.path ? std::string(c.path) : dir.filePath("renderD128").toStdString();
        // An empty path stands for the temporary directory itself: it opens read-only but is
        // refused with AMF_NO_DEVICE.
        if (c.path && !*c.path)
            path = dir.path().toStdString();
        if (c.deviceText)
            writeTextFile(path, c.deviceText);
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // Closing after a successful open hands InitDRM a descriptor number that no longer refers
        // to anything, giving AMF_INVALID_ARG.
        if (c.closeFirst)
            close(fd);

        auto context = newContext();
        EXPECT_EQ(context->InitDRM(fd), c.expected);
        EXPECT_EQ(context->deviceKind(), c.kind);
        EXPECT_EQ(context->deviceCanEncode(RuntimeContext::CodecH264), c.h264);
        EXPECT_EQ(context->deviceCanEncode(RuntimeContext::CodecH265), c.h265);
        // Only a real device reports its path; a simulated or refused one reports an empty string.
        EXPECT_EQ(context->devicePath(), c.kind == DeviceKind::Real ? path : std::string());
        if (c.expected == AMF_OK) {
            // the caller's file offset is left alone
            EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0);
            // A bound context refuses a second bind. Terminate then returns it to no device and no
            // codecs.
            EXPECT_EQ(context->InitDRM(fd), AMF_ALREADY_INITIALIZED);
            EXPECT_EQ(context->Terminate(), AMF_OK);
            EXPECT_EQ(context->deviceKind(), DeviceKind::None);
            EXPECT_FALSE(context->deviceCanEncode(RuntimeContext::CodecH264));
        }
        if (!c.closeFirst)
            close(fd);
    }
    EXPECT_EQ(newContext()->InitDRM(-1), AMF_INVALID_ARG);
    EXPECT_EQ(newContext()->InitOpenCL(nullptr), AMF_NOT_SUPPORTED);
    // Non-null garbage is written first, so the check sees that GetCompute writes nullptr on
    // refusal.
    AMFCompute *compute = reinterpret_cast<AMFCompute *>(1);
    EXPECT_EQ(newContext()->GetCompute(AMF_MEMORY_OPENCL, &compute), AMF_NOT_SUPPORTED);
    EXPECT_EQ(compute, nullptr);
}

TEST(RuntimeContextTest, SurfacesHavePlanesOfTheirFormatWithPitchesAlignedTo64)
{
    struct PlaneSpec {
        amf_int32 pixelSize, width, height;
    };
    struct Case {
        AMF_SURFACE_FORMAT format;
        // Chroma sizes round up: (101 + 1) / 2 = 51 and (51 + 1) / 2 = 26. The NV12 chroma plane
        // interleaves U and V, giving 2 bytes per pixel. YUY2 packs each pixel in 2 bytes of one
        // plane.
        std::vector<PlaneSpec> planes; // for a 101 x 51 picture
    };
    const Case cases[] = {
        {AMF_SURFACE_NV12, {{1, 101, 51}, {2, 51, 26}}},
        {AMF_SURFACE_YUV420P, {{1, 101, 51}, {1, 51, 26}, {1, 51, 26}}},
        {AMF_SURFACE_YUY2, {{2, 101, 51}}},
        {AMF_SURFACE_BGRA, {{4, 101, 51}}},
        {AMF_SURFACE_RGBA, {{4, 101, 51}}},
        {AMF_SURFACE_GRAY8, {{1, 101, 51}}},
    };
    auto context = newContext();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        AMFSurfacePtr surface;
        ASSERT_EQ(context->AllocSurface(AMF_MEMORY_HOST, c.format, 101, 51, &surface), AMF_OK);
        EXPECT_EQ(surface->GetFormat(), c.format);
        EXPECT_EQ(surface->GetMemoryType(), AMF_MEMORY_HOST);
        ASSERT_EQ(surface->GetPlanesCount(), c.planes.size());
        // An index equal to the plane count yields null.
        EXPECT_EQ(surface->GetPlaneAt(amf_uint32(c.planes.size())), nullptr);
        for (size_t i = 0; i < c.planes.size(); ++i) {
            AMFPlane *plane = surface->GetPlaneAt(amf_uint32(i));
            EXPECT_EQ(plane->GetPixelSizeInBytes(), c.planes[i].pixelSize);
            EXPECT_EQ(plane->GetWidth(), c.planes[i].width);
            EXPECT_EQ(plane->GetHeight(), c.planes[i].height);
            // For the NV12 luma plane, 101 bytes per row need a pitch that is a multiple of 64 and
            // at least 101, so at least 128.
            EXPECT_EQ(plane->GetHPitch() % 64, 0);
            EXPECT_GE(plane->GetHPitch(), c.planes[i].width * c.planes[i].pixelSize);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(plane->GetNative()) % 64, 0u);
            // every row of every plane is writable
            memset(plane->GetNative(), 0xAB, size_t(plane->GetHPitch()) * plane->GetHeight());
        }
    }
    AMFSurfacePtr surface;
    // ARGB is not among the supported formats. A zero width and a height of 100000 are bad
    // arguments, and a null output pointer is refused before anything is allocated.
    EXPECT_EQ(context->AllocSurface(AMF_MEMORY_HOST, AMF_SURFACE_ARGB, 16, 16, &surface),
              AMF_INVALID_FORMAT);
    EXPECT_EQ(context->AllocSurface(AMF_MEMORY_HOST, AMF_SURFACE_NV12, 0, 16, &surface),
              AMF_INVALID_ARG);
    EXPECT_EQ(context->AllocSurface(AMF_MEMORY_HOST, AMF_SURFACE_NV12, 16, 100000, &surface),
              AMF_INVALID_ARG);
    EXPECT_EQ(context->AllocSurface(AMF_MEMORY_HOST, AMF_SURFACE_NV12, 16, 16, nullptr),
              AMF_INVALID_POINTER);
}

TEST(RuntimeContextTest, DeviceMemoryNeedsABoundDevice)
{
    QTemporaryDir dir;
    const std::string node = dir.filePath("renderD128").toStdString();
    writeTextFile(node, "codecs=h264,h265\n");
    auto context = newContext();

    AMFSurfacePtr surface;
    AMFBufferPtr buffer;
    // Device memory is refused while no device is bound, whereas host memory is not.
    EXPECT_EQ(context->AllocSurface(AMF_MEMORY_DRM, AMF_SURFACE_NV12, 64, 64, &surface),
              AMF_NOT_INITIALIZED);
    EXPECT_EQ(context->AllocBuffer(AMF_MEMORY_DRM, 100, &buffer), AMF_NOT_INITIALIZED);
    ASSERT_EQ(context->AllocSurface(AMF_MEMORY_HOST, AMF_SURFACE_NV12, 64, 64, &surface), AMF_OK);
    ASSERT_EQ(context->AllocBuffer(AMF_MEMORY_HOST, 100, &buffer), AMF_OK);
    EXPECT_EQ(buffer->GetSize(), 100u);
    // A refused Convert leaves the surface in host memory.
    EXPECT_EQ(surface->Convert(AMF_MEMORY_DRM), AMF_NOT_INITIALIZED);
    EXPECT_EQ(surface->GetMemoryType(), AMF_MEMORY_HOST);

    int fd = open(node.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(context->InitDRM(fd), AMF_OK);
    // Once a device is bound, the same host surface moves to device memory. DX11 and OpenCL stay
    // unsupported and leave it where it is.
    EXPECT_EQ(surface->Convert(AMF_MEMORY_DRM), AMF_OK);
    EXPECT_EQ(surface->GetMemoryType(), AMF_MEMORY_DRM);
    EXPECT_EQ(buffer->Convert(AMF_MEMORY_DRM), AMF_OK);
    EXPECT_EQ(surface->Convert(AMF_MEMORY_DX11), AMF_NOT_SUPPORTED);
    EXPECT_EQ(surface->Convert(AMF_MEMORY_OPENCL), AMF_NOT_SUPPORTED);
    EXPECT_EQ(surface->GetMemoryType(), AMF_MEMORY_DRM);
    AMFSurfacePtr deviceSurface;
    EXPECT_EQ(context->AllocSurface(AMF_MEMORY_DRM, AMF_SURFACE_BGRA, 64, 64, &deviceSurface),
              AMF_OK);

    // A context that lets its device go takes its data's device memory along.
    context->Terminate();
    // After Terminate the surface can still come back to host memory but cannot return to the
    // device.
    EXPECT_EQ(surface->Convert(AMF_MEMORY_HOST), AMF_OK);
    EXPECT_EQ(surface->Convert(AMF_MEMORY_DRM), AMF_NOT_INITIALIZED);
    // The descriptor is closed only once the test no longer uses the context's device.
    close(fd);
}
