/*
 * Implements the Linux DRM API over the devices found by one sysfs scan, taken at construction and
 * not refreshed afterwards. CreateInstance finds a device by id and wraps its render node in a
 * DRMInstance. The instance opens the node on construction, closes it on destruction and holds a
 * shared_ptr to the DRM that made it.
 */
#include "devices/drm.h"

#include "base/pluginlog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace Plugin {
namespace API {

DRM::DRM() : DRM(SysfsRoot()) {}

DRM::DRM(const std::string &root) : devices(ScanDrmDevices(root))
{
    if (devices.empty())
        PLOG_INFO("[Linux DRM] Adapters: none");
    for (const DrmDevice &device : devices) {
        PLOG_INFO("[Linux DRM] Adapter '%s' (id %d:%d, slot %s, render node %s)",
                  device.adapter.Name.c_str(), device.adapter.idLow, device.adapter.idHigh,
                  device.slot.c_str(), device.renderNode.c_str());
    }
}

DRM::~DRM() = default;

std::string DRM::GetName()
{
    return "Linux DRM";
}

Type DRM::GetType()
{
    return Type::DRM;
}

std::vector<Adapter> DRM::EnumerateAdapters()
{
    std::vector<Adapter> adapters;
    for (const DrmDevice &device : devices)
        adapters.push_back(device.adapter);
    return adapters;
}

// Matches on idLow and idHigh only and ignores the adapter's Name, so an adapter carrying another
// name still finds its device.
const DrmDevice *DRM::FindDevice(const Adapter &adapter) const
{
    for (const DrmDevice &device : devices) {
        if (device.adapter.idLow == adapter.idLow && device.adapter.idHigh == adapter.idHigh)
            return &device;
    }
    return nullptr;
}

// weak_from_this() is empty when this DRM is not owned by a shared_ptr, and the instance then
// holds a null API.
std::shared_ptr<Instance> DRM::CreateInstance(Adapter adapter)
{
    const DrmDevice *device = FindDevice(adapter);
    if (!device)
        throw std::invalid_argument("adapter");
    return std::make_shared<DRMInstance>(weak_from_this().lock(), *device);
}

DRMInstance::DRMInstance(std::shared_ptr<DRM> api, const DrmDevice &device)
    : api(std::move(api)), device(device)
{
    // O_CLOEXEC keeps the render node out of child processes. errno is saved before Format and
    // strerror can change it.
    fd = ::open(device.renderNode.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        throw std::runtime_error(
            Format("<Plugin::API::DRMInstance::DRMInstance> Unable to open render node '%s', "
                   "error %s.",
                   device.renderNode.c_str(), std::strerror(error)));
    }
}

DRMInstance::~DRMInstance()
{
    if (fd >= 0)
        ::close(fd);
}

Adapter DRMInstance::GetAdapter()
{
    return device.adapter;
}

void *DRMInstance::GetContext()
{
    return this;
}

int DRMInstance::GetFileDescriptor() const
{
    return fd;
}

const std::string &DRMInstance::GetRenderNodePath() const
{
    return device.renderNode;
}

} // namespace API
} // namespace Plugin
