#pragma once

// The "Linux DRM" API: AMD adapters from sysfs (see drmdevices.h), an
// instance is the adapter's render node opened for the runtime's context
// (AMFContext::InitDRM takes its descriptor).

#include "devices/api.h"
#include "devices/drmdevices.h"

#include <memory>
#include <string>
#include <vector>

namespace Plugin {
namespace API {

class DRM : public IAPI, public std::enable_shared_from_this<DRM> {
public:
    // Scans below SysfsRoot().
    DRM();
    // Scans below root ("/" on a real machine, a fixture tree in tests).
    explicit DRM(const std::string &root);
    ~DRM() override;

    std::string GetName() override; // "Linux DRM"
    Type GetType() override;        // Type::DRM
    std::vector<Adapter> EnumerateAdapters() override;
    std::shared_ptr<Instance> CreateInstance(Adapter adapter) override;

    // The device behind an adapter of this API; null when unknown.
    const DrmDevice *FindDevice(const Adapter &adapter) const;

private:
    std::vector<DrmDevice> devices;
};

class DRMInstance : public Instance {
public:
    // Opens the device's render node read-write; raises std::runtime_error
    // "<Plugin::API::DRMInstance::DRMInstance> Unable to open render node
    // '<path>', error <errno text>." when that fails.
    DRMInstance(std::shared_ptr<DRM> api, const DrmDevice &device);
    ~DRMInstance() override;

    DRMInstance(const DRMInstance &) = delete;
    DRMInstance &operator=(const DRMInstance &) = delete;

    Adapter GetAdapter() override;
    void *GetContext() override; // this
    int GetFileDescriptor() const;
    const std::string &GetRenderNodePath() const;

private:
    std::shared_ptr<DRM> api; // keeps the API alive while the device is
    DrmDevice device;
    int fd = -1;
};

} // namespace API
} // namespace Plugin
