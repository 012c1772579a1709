/*
 * Creates host-memory buffers backed by a byte vector. Each buffer carries a memory-type tag that
 * is checked against a MemoryDomain when the buffer is made.
 */
#include "hostbuffer.h"

#include <cstring>
#include <new>
#include <stdexcept>

namespace vcert {

using namespace amf;

HostBuffer::HostBuffer(std::shared_ptr<const MemoryDomain> domain, AMF_MEMORY_TYPE type)
    : HostData(std::move(domain), type)
{
}

AMF_RESULT HostBuffer::create(std::shared_ptr<const MemoryDomain> domain, AMF_MEMORY_TYPE type,
                              size_t size, AMFBuffer **out)
{
    // *out is cleared before any check, so every failure leaves the caller with null.
    if (!out)
        return AMF_INVALID_POINTER;
    *out = nullptr;
    AMF_RESULT allowed = memoryAllowed(domain.get(), type);
    if (allowed != AMF_OK)
        return allowed;
    // The new object starts with one reference; if SetSize fails, Release drops that reference and
    // deletes the buffer.
    HostBuffer *buffer = new HostBuffer(std::move(domain), type);
    AMF_RESULT sized = buffer->SetSize(size);
    if (sized != AMF_OK) {
        buffer->Release();
        return sized;
    }
    *out = buffer;
    return AMF_OK;
}

AMFBufferPtr HostBuffer::copyOf(const void *data, size_t size)
{
    AMFBufferPtr buffer;
    // With no domain only host memory is allowed. If creation fails the returned pointer is empty,
    // and null data leaves the bytes zero.
    if (create(nullptr, AMF_MEMORY_HOST, size, &buffer) == AMF_OK && size && data)
        std::memcpy(buffer->GetNative(), data, size);
    return buffer;
}

AMF_RESULT HostBuffer::SetSize(size_t size)
{
    try {
        // Both allocation failure and a size beyond the vector's maximum are reported as
        // AMF_OUT_OF_MEMORY.
        bytes.resize(size, 0);
    } catch (const std::bad_alloc &) {
        return AMF_OUT_OF_MEMORY;
    } catch (const std::length_error &) {
        return AMF_OUT_OF_MEMORY;
    }
    return AMF_OK;
}

} // namespace vcert
