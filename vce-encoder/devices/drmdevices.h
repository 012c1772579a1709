#pragma once

// The AMD graphics devices that the kernel's DRM drivers list in sysfs.
//
// Every <root>/sys/class/drm/card* entry (connector entries, whose names
// have a '-', are skipped) is read through its device folder: vendor,
// device, subsystem_device and revision (hex text such as "0x1002"), the
// PCI slot from uevent (PCI_SLOT_NAME=0000:03:00.0), the optional "label"
// and the render node from device/drm/renderD*. Several cards on one slot
// give one device; only vendor 0x1002 is kept, and only devices with a
// render node (the runtime is bound to one). A root without sys/class/drm
// gives an empty list. The attributes are read as sysfstext.h reads them:
// regular files only, at most 4 KiB each, never waiting; an entry that is a
// FIFO, a device or a link to one reads as missing.

#include "devices/api.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Plugin {
namespace API {

constexpr uint32_t AmdVendorId = 0x1002;

struct DrmDevice {
    Adapter adapter;       // id and display name, see below
    std::string slot;      // PCI slot, "0000:03:00.0"
    uint32_t vendor = 0;
    uint32_t device = 0;
    uint32_t subsystem = 0;
    uint32_t revision = 0;
    std::string renderNode; // "<root>/dev/dri/renderD128"
};

// The root that sysfs and /dev are looked up below: VCE_ENCODER_SYSFS_ROOT
// when set (logged once at info level), else "/".
std::string SysfsRoot();

// The AMD devices below root, in slot order.
//
// Display name: "<label> (VEN_%04x/DEV_%04x/SUB_%04x/REV_%04x)", with
// the device's "label" text when it has one, else
// "AMD Radeon Graphics [<slot>]" (the slot tells two equal cards apart).
// Id: the PCI address as domain << 16 | bus << 8 | device << 3 | function
// in the low half, 0 in the high half; stable for a card in its slot.
std::vector<DrmDevice> ScanDrmDevices(const std::string &root);

// The adapters of ScanDrmDevices(root).
std::vector<Adapter> ListDrmAdapters(const std::string &root);

} // namespace API
} // namespace Plugin
