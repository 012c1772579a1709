#pragma once

// Bytes in host memory (packets, extra data). The memory type is a tag
// checked against the owning context's MemoryDomain, as for HostSurface.

#include "hostdata.h"

#include <memory>
#include <vector>

namespace vcert {

class HostBuffer : public HostData<amf::AMFBuffer> {
public:
    // AMF_OUT_OF_MEMORY when the size cannot be had; domain may be null
    // (host memory only).
    static amf::AMF_RESULT create(std::shared_ptr<const MemoryDomain> domain,
                                  amf::AMF_MEMORY_TYPE type, size_t size, amf::AMFBuffer **out);
    // A host buffer holding a copy of the bytes.
    static amf::AMFBufferPtr copyOf(const void *data, size_t size);

    amf::AMF_DATA_TYPE GetDataType() const override { return amf::AMF_DATA_BUFFER; }

    size_t GetSize() const override { return bytes.size(); }
    // Keeps the first bytes; new bytes are zero.
    amf::AMF_RESULT SetSize(size_t size) override;
    void *GetNative() override { return bytes.data(); }

private:
    HostBuffer(std::shared_ptr<const MemoryDomain> domain, amf::AMF_MEMORY_TYPE type);

    std::vector<uint8_t> bytes;
};

} // namespace vcert
