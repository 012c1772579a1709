#pragma once

// Compute (OpenCL) transfers. This runtime has no compute device:
// AMFContext::InitOpenCL answers AMF_NOT_SUPPORTED and no AMFCompute object
// is ever handed out. The interface exists so that callers can keep their
// compute path behind that answer.

#include "amfdata.h"

namespace amf {

class AMFComputeSyncPoint : public AMFInterface {
public:
    static constexpr const char *InterfaceName = "AMFComputeSyncPoint";
    virtual bool IsCompleted() = 0;
    virtual void Wait() = 0;
};

class AMFCompute : public AMFInterface {
public:
    static constexpr const char *InterfaceName = "AMFCompute";
    virtual AMF_RESULT PutSyncPoint(AMFComputeSyncPoint **syncPoint) = 0;
    virtual AMF_RESULT FinishQueue() = 0;
    // Copies a host picture (origin and region in pixels, rows of hostPitch
    // bytes) into a plane of a compute surface.
    virtual AMF_RESULT CopyPlaneFromHost(const void *source, const size_t origin[3],
                                         const size_t region[3], size_t hostPitch,
                                         AMFPlane *destination, bool blocking) = 0;
};

typedef AMFInterfacePtr_T<AMFComputeSyncPoint> AMFComputeSyncPointPtr;
typedef AMFInterfacePtr_T<AMFCompute> AMFComputePtr;

} // namespace amf
