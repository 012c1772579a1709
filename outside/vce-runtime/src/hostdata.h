#pragma once

// What host surfaces and buffers share: free properties, pts, duration and
// the memory-type tag, checked against the owning context's MemoryDomain
// (no domain: host memory only).

#include "memorydomain.h"
#include "propertystore.h"

#include <memory>

namespace vcert {

template <class Interface> class HostData : public PropertyStorageImpl<Interface> {
public:
    amf::AMF_MEMORY_TYPE GetMemoryType() const override { return memoryType; }
    amf::AMF_RESULT Convert(amf::AMF_MEMORY_TYPE type) override
    {
        amf::AMF_RESULT allowed = memoryAllowed(domain.get(), type);
        if (allowed == amf::AMF_OK)
            memoryType = type;
        return allowed;
    }
    void SetPts(amf::amf_pts value) override { pts = value; }
    amf::amf_pts GetPts() const override { return pts; }
    void SetDuration(amf::amf_pts value) override { duration = value; }
    amf::amf_pts GetDuration() const override { return duration; }

protected:
    HostData(std::shared_ptr<const MemoryDomain> domain, amf::AMF_MEMORY_TYPE type)
        : domain(std::move(domain)), memoryType(type)
    {
    }

    const std::shared_ptr<const MemoryDomain> domain;

private:
    std::atomic<amf::AMF_MEMORY_TYPE> memoryType;
    std::atomic<amf::amf_pts> pts{0}, duration{0};
};

} // namespace vcert
