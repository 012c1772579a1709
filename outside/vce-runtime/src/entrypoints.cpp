// The library's exported entry points (the only exported symbols).
#include "runtimefactory.h"

// extern "C" keeps the names unmangled, and default visibility exports them from the shared
// library.
#define VCE_RUNTIME_EXPORT extern "C" __attribute__((visibility("default")))

VCE_RUNTIME_EXPORT const char VCERuntimeProductVersion[] = "1.4.30.0 (stand-in on FFmpeg)";

VCE_RUNTIME_EXPORT amf::AMF_RESULT AMFQueryVersion(amf::amf_uint64 *version)
{
    if (!version)
        return amf::AMF_INVALID_POINTER;
    *version = amf::AMF_FULL_VERSION;
    return amf::AMF_OK;
}

VCE_RUNTIME_EXPORT amf::AMF_RESULT AMFInit(amf::amf_uint64 version, amf::AMFFactory **factory)
{
    if (!factory)
        return amf::AMF_INVALID_POINTER;
    *factory = nullptr;
    // A caller built against a newer interface is refused, while older versions are accepted.
    if (version > amf::AMF_FULL_VERSION)
        return amf::AMF_NOT_SUPPORTED;
    *factory = &vcert::RuntimeFactory::instance();
    return amf::AMF_OK;
}
