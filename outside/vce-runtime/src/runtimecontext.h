#pragma once

// The device context. InitDRM binds it to a render node that the caller
// opened:
//   - a character device is a real device; its path (for VA-API) is read
//     from /proc/self/fd;
//   - a regular file is a simulated device (test fixtures): its text holds
//     key=value lines, "codecs=h264,h265" lists what it can encode (no key:
//     both; an empty value: none). '#' starts a comment line.
//   - anything else is not a device (AMF_NO_DEVICE).
// Surfaces and buffers live in host memory; "device memory" is a tag that
// needs a bound device (see MemoryDomain).

#include "memorydomain.h"
#include "propertystore.h"

#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace vcert {

enum class DeviceKind { None, Real, Simulated };

// What a simulated device's text says it can encode.
std::set<std::string> parseSimulatedCodecs(const std::string &text);

class RuntimeContext : public PropertyStorageImpl<amf::AMFContext> {
public:
    static constexpr const char *CodecH264 = "h264";
    static constexpr const char *CodecH265 = "h265";

    RuntimeContext();

    amf::AMF_RESULT InitDRM(int renderNodeFd) override;
    amf::AMF_RESULT InitOpenCL(void *commandQueue) override;
    amf::AMF_RESULT GetCompute(amf::AMF_MEMORY_TYPE type, amf::AMFCompute **compute) override;
    amf::AMF_RESULT Terminate() override;
    // AMF_MEMORY_UNKNOWN allocates in host memory.
    amf::AMF_RESULT AllocSurface(amf::AMF_MEMORY_TYPE type, amf::AMF_SURFACE_FORMAT format,
                                 amf::amf_int32 width, amf::amf_int32 height,
                                 amf::AMFSurface **surface) override;
    amf::AMF_RESULT AllocBuffer(amf::AMF_MEMORY_TYPE type, size_t size,
                                amf::AMFBuffer **buffer) override;

    DeviceKind deviceKind() const;
    // The render node's path of a real device ("" otherwise).
    std::string devicePath() const;
    // A real device may encode anything (the encoder finds out); a simulated
    // one what its codec list says; no device nothing. codec: CodecH264...
    bool deviceCanEncode(const std::string &codec) const;
    // The memory domain shared with this context's surfaces and buffers.
    std::shared_ptr<const MemoryDomain> memoryDomain() const { return domain; }

private:
    mutable std::mutex mutex;
    std::shared_ptr<MemoryDomain> domain;
    DeviceKind kind = DeviceKind::None;
    std::string path;
    std::set<std::string> codecs;
};

} // namespace vcert
