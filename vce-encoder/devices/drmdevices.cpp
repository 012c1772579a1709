/*
 * Walks <root>/sys/class/drm and reads each card entry's device attributes through ReadSysfsText.
 * It keeps one DrmDevice per PCI slot for AMD devices that have a render node. The helpers turn
 * attribute text into numbers, the slot string into the adapter id and the drm folder into a
 * render node name, and ScanDrmDevices chains them. Results are gathered in a map keyed by slot
 * text, so the list comes out sorted by slot. SysfsRoot picks the root from the environment.
 */
#include "devices/drmdevices.h"

#include "base/pluginlog.h"
#include "devices/sysfstext.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>

namespace fs = std::filesystem;

namespace Plugin {
namespace API {

namespace {

// Keeps only the first line, with trailing carriage returns, spaces and tabs dropped. A missing
// file gives an empty string.
std::string firstLine(const fs::path &file)
{
    const std::string text = ReadSysfsText(file.string());
    std::string line = text.substr(0, text.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    return line;
}

// Hex text as sysfs writes it ("0x1002"); false when the file is missing
// or holds no number.
bool readHex(const fs::path &file, uint32_t &value)
{
    const std::string text = firstLine(file);
    if (text.empty())
        return false;
    // strtoul in base 16 accepts an optional 0x prefix. No digits, or any text after the number,
    // fails the read and leaves value unchanged.
    char *end = nullptr;
    const unsigned long number = std::strtoul(text.c_str(), &end, 16);
    if (end == text.c_str() || *end != '\0')
        return false;
    value = uint32_t(number);
    return true;
}

// Scans uevent line by line for the PCI_SLOT_NAME key. The result is empty when the key or the
// file is missing.
std::string slotFromUevent(const fs::path &file)
{
    static const std::string key = "PCI_SLOT_NAME=";
    std::istringstream in(ReadSysfsText(file.string()));
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, key.size(), key) == 0)
            return line.substr(key.size());
    }
    return std::string();
}

// "dddd:bb:dd.f" as domain << 16 | bus << 8 | device << 3 | function.
bool slotId(const std::string &slot, int32_t &id)
{
    // The trailing %c catches extra text, because sscanf then returns 5; fewer than four fields
    // also fail. Example: "0001:05:1f.7" gives 0x10000 | 0x500 | 0xf8 | 0x7 = 0x105ff, while
    // "garbage" fails.
    unsigned domain = 0, bus = 0, device = 0, function = 0;
    char tail = 0;
    if (std::sscanf(slot.c_str(), "%x:%x:%x.%x%c", &domain, &bus, &device, &function,
                    &tail) != 4 ||
        domain > 0xFFFF || bus > 0xFF || device > 0x1F || function > 0x7)
        return false;
    id = int32_t(uint32_t(domain << 16 | bus << 8 | device << 3 | function));
    return true;
}

// The first render node of the device, in name order.
std::string renderNodeName(const fs::path &deviceFolder)
{
    std::string found;
    std::error_code error;
    // An error opening or stepping through the folder ends the loop quietly, so a device without a
    // drm folder gives an empty name. Names are compared as strings.
    for (fs::directory_iterator it(deviceFolder / "drm", error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, 7, "renderD") == 0 && (found.empty() || name < found))
            found = name;
    }
    return found;
}

// Entries whose names contain a '-' are connectors and are skipped.
bool isCardEntry(const std::string &name)
{
    return name.compare(0, 4, "card") == 0 && name.find('-') == std::string::npos;
}

} // namespace

std::string SysfsRoot()
{
    const char *root = std::getenv("VCE_ENCODER_SYSFS_ROOT");
    if (!root || !*root)
        return "/";
    // The last logged root is kept, so the info line appears only when the variable's value
    // changes, not on every scan. The mutex guards that state.
    static std::mutex mutex;
    static std::string logged;
    std::lock_guard<std::mutex> lock(mutex);
    if (logged != root) {
        logged = root;
        PLOG_INFO("Graphics devices are looked up below '%s' (VCE_ENCODER_SYSFS_ROOT).", root);
    }
    return root;
}

std::vector<DrmDevice> ScanDrmDevices(const std::string &root)
{
    // Keyed by slot text, the map lets a known slot turn later entries away and yields the devices
    // in string order of their slots.
    std::map<std::string, DrmDevice> bySlot;
    const fs::path classFolder = fs::path(root) / "sys/class/drm";
    std::error_code error;
    for (fs::directory_iterator it(classFolder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string card = it->path().filename().string();
        if (!isCardEntry(card))
            continue;
        const fs::path deviceFolder = it->path() / "device";
        DrmDevice device;
        device.slot = slotFromUevent(deviceFolder / "uevent");
        int32_t id = 0;
        // The slot must parse before anything else is read. A card entry on a slot that is already
        // kept is skipped, so the first such entry the directory iterator yields wins.
        if (device.slot.empty() || !slotId(device.slot, id) || bySlot.count(device.slot))
            continue;
        // The vendor attribute is required and must equal AmdVendorId. The other three attributes
        // are optional and stay 0 when missing.
        if (!readHex(deviceFolder / "vendor", device.vendor) || device.vendor != AmdVendorId)
            continue;
        readHex(deviceFolder / "device", device.device);
        readHex(deviceFolder / "subsystem_device", device.subsystem);
        readHex(deviceFolder / "revision", device.revision);
        const std::string node = renderNodeName(deviceFolder);
        if (node.empty()) {
            PLOG_DEBUG("Skipping %s on %s: it has no render node.", card.c_str(),
                       device.slot.c_str());
            continue;
        }
        // The render node is looked up below the same root, so a fixture tree supplies its own
        // dev/dri.
        device.renderNode = (fs::path(root) / "dev/dri" / node).string();

        // A label that is missing, unreadable or blank after trimming counts as absent.
        std::string description = firstLine(deviceFolder / "label");
        if (description.empty())
            description = "AMD Radeon Graphics [" + device.slot + "]";
        // Example: no label, slot 0001:05:1f.7, vendor 0x1002, device 1, subsystem 2 and revision
        // 3 give "AMD Radeon Graphics [0001:05:1f.7] (VEN_1002/DEV_0001/SUB_0002/REV_0003)".
        device.adapter = Adapter(id, 0,
                                 Format("%s (VEN_%04x/DEV_%04x/SUB_%04x/REV_%04x)",
                                        description.c_str(), device.vendor, device.device,
                                        device.subsystem, device.revision));
        bySlot.emplace(device.slot, device);
    }

    std::vector<DrmDevice> devices;
    for (auto &entry : bySlot)
        devices.push_back(std::move(entry.second));
    return devices;
}

// Scans again on every call, because nothing is cached.
std::vector<Adapter> ListDrmAdapters(const std::string &root)
{
    std::vector<Adapter> adapters;
    for (const DrmDevice &device : ScanDrmDevices(root))
        adapters.push_back(device.adapter);
    return adapters;
}

} // namespace API
} // namespace Plugin
