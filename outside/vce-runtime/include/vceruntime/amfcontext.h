#pragma once

// The device context: binds the runtime to one graphics device and
// allocates surfaces and buffers.

#include "amfcompute.h"
#include "amfdata.h"

namespace amf {

class AMFContext : public AMFPropertyStorage {
public:
    static constexpr const char *InterfaceName = "AMFContext";

    // Binds the context to a DRM render node opened by the caller (the fd
    // stays the caller's and must stay open while the context lives).
    // AMF_INVALID_ARG for a descriptor that is not open, AMF_NO_DEVICE for
    // one that is neither a character device nor a simulated device (a
    // regular file: see the runtime's README), AMF_ALREADY_INITIALIZED when
    // bound before.
    virtual AMF_RESULT InitDRM(int renderNodeFd) = 0;
    // Always AMF_NOT_SUPPORTED: this runtime has no compute device.
    virtual AMF_RESULT InitOpenCL(void *commandQueue = nullptr) = 0;
    // Always AMF_NOT_SUPPORTED, see InitOpenCL.
    virtual AMF_RESULT GetCompute(AMF_MEMORY_TYPE type, AMFCompute **compute) = 0;
    // Unbinds the device; components made on the context stop working.
    virtual AMF_RESULT Terminate() = 0;

    // Surfaces of the formats NV12, BGRA, RGBA, GRAY8, YUV420P and YUY2;
    // AMF_INVALID_FORMAT for others, AMF_INVALID_ARG for a size below 1x1.
    // Memory types other than host need a bound device (AMF_NOT_INITIALIZED).
    virtual AMF_RESULT AllocSurface(AMF_MEMORY_TYPE type, AMF_SURFACE_FORMAT format,
                                    amf_int32 width, amf_int32 height,
                                    AMFSurface **surface) = 0;
    virtual AMF_RESULT AllocBuffer(AMF_MEMORY_TYPE type, size_t size, AMFBuffer **buffer) = 0;
};

typedef AMFInterfacePtr_T<AMFContext> AMFContextPtr;

} // namespace amf
