#pragma once

// Which memory types the data of one context may be moved to. The context
// and every surface and buffer it made share one MemoryDomain, so a context
// that loses its device stops its data from moving to device memory.
//
// All data lives in host memory in this runtime; device memory is a tag
// that says the data is meant for the context's device.

#include <vceruntime/amfcore.h>

#include <atomic>

namespace vcert {

class MemoryDomain {
public:
    void setDeviceBound(bool bound) { device = bound; }
    bool deviceBound() const { return device; }

    // AMF_OK when data may live in that memory type.
    amf::AMF_RESULT allows(amf::AMF_MEMORY_TYPE type) const
    {
        switch (type) {
        case amf::AMF_MEMORY_HOST:
            return amf::AMF_OK;
        case amf::AMF_MEMORY_DRM:
            return device ? amf::AMF_OK : amf::AMF_NOT_INITIALIZED;
        case amf::AMF_MEMORY_DX9:
        case amf::AMF_MEMORY_DX11:
        case amf::AMF_MEMORY_OPENCL:
            return amf::AMF_NOT_SUPPORTED;
        default:
            return amf::AMF_INVALID_ARG;
        }
    }

private:
    std::atomic<bool> device{false};
};

// As MemoryDomain::allows; data without a domain lives in host memory only.
inline amf::AMF_RESULT memoryAllowed(const MemoryDomain *domain, amf::AMF_MEMORY_TYPE type)
{
    if (domain)
        return domain->allows(type);
    return type == amf::AMF_MEMORY_HOST ? amf::AMF_OK : amf::AMF_NOT_SUPPORTED;
}

} // namespace vcert
