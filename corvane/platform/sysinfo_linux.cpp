/*
 * Reads operating system, display adapter, processor and memory facts from os-release, procfs,
 * sysfs and pci.ids files under a root path, leaving a field empty or zero when its file is
 * missing or unparsable. Each reader opens its own files, and read runs the four in turn; PciNames
 * keeps one id list open and rescans it for every adapter, and only readOperatingSystem calls
 * uname, and only for "/".
 */
#include "sysinfo.h"

#include <sys/utsname.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace sysinfo {
namespace {

std::string trim(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// A missing or unreadable file gives an empty string, which callers treat as absent.
std::string firstLine(const fs::path &file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return trim(line);
}

// stoull with base 16 accepts the "0x" prefix sysfs writes, so "0x030000" gives 0x30000; empty or
// non-numeric text gives 0.
uint64_t hexValue(const std::string &text)
{
    try {
        return std::stoull(text, nullptr, 16);
    } catch (...) {
        return 0;
    }
}

// os-release values may be quoted with single or double quotes and use
// backslash escapes inside double quotes.
std::string osReleaseValue(const std::string &raw)
{
    std::string value = trim(raw);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
        && value.back() == value.front()) {
        const char quote = value.front();
        std::string unquoted;
        // Inside double quotes a backslash is dropped and the next character kept, so "a\"b"
        // yields a"b; a backslash just before the closing quote is kept.
        for (size_t i = 1; i + 1 < value.size(); ++i) {
            if (quote == '"' && value[i] == '\\' && i + 2 < value.size())
                ++i;
            unquoted += value[i];
        }
        return unquoted;
    }
    return value;
}

// The first of the two files that opens decides, even without PRETTY_NAME; then the last NAME line
// seen is returned, or an empty string.
std::string prettyName(const fs::path &root)
{
    for (const char *candidate : {"etc/os-release", "usr/lib/os-release"}) {
        std::ifstream in(root / candidate);
        if (!in)
            continue;
        std::string line, name;
        while (std::getline(in, line)) {
            if (line.rfind("PRETTY_NAME=", 0) == 0)
                return osReleaseValue(line.substr(12));
            if (line.rfind("NAME=", 0) == 0)
                name = osReleaseValue(line.substr(5));
        }
        return name;
    }
    return std::string();
}

// Names of PCI vendors and devices from the system's id list, when present.
class PciNames {
public:
    explicit PciNames(const fs::path &root)
    {
        for (const char *candidate :
             {"usr/share/misc/pci.ids", "usr/share/hwdata/pci.ids", "usr/share/pci.ids"}) {
            file.open(root / candidate);
            if (file)
                break;
            // Resets the failed stream's state so the next open can succeed.
            file.clear();
        }
    }

    // Looks the pair up; the list is sorted by vendor, devices indented by
    // one tab below their vendor.
    void lookUp(uint16_t vendorId, uint16_t deviceId, std::string &vendor, std::string &device)
    {
        if (!file.is_open())
            return;
        // The stream is shared by every lookup, so each call clears the end-of-file state of the
        // last scan and rewinds.
        file.clear();
        file.seekg(0);
        char vendorKey[8], deviceKey[8];
        // Four lowercase hex digits and two spaces, as pci.ids writes ids: vendor 0x10de gives
        // "10de  "; seven characters plus the terminator fit.
        snprintf(vendorKey, sizeof vendorKey, "%04x  ", vendorId);
        snprintf(deviceKey, sizeof deviceKey, "%04x  ", deviceId);
        std::string line;
        bool inVendor = false;
        while (std::getline(file, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            if (line[0] != '\t') {
                // A top-level line after the matched vendor ends its device list and the "C "
                // class section ends the vendors; an id not found leaves its output untouched.
                if (inVendor || line.rfind("C ", 0) == 0)
                    return;
                if (line.rfind(vendorKey, 0) == 0) {
                    vendor = trim(line.substr(6));
                    inVendor = true;
                }
            } else if (inVendor && line.size() > 1 && line[1] != '\t'
                       && line.compare(1, 6, deviceKey) == 0) {
                device = trim(line.substr(7));
                return;
            }
        }
    }

private:
    std::ifstream file;
};

// The driver's own figure for the memory on the card, where it gives one.
uint64_t videoMemoryOf(const fs::path &device)
{
    // amdgpu and radeon with the DRM memory counters
    const std::string amd = firstLine(device / "mem_info_vram_total");
    // Text stoull rejects is swallowed and reported as 0.
    if (!amd.empty()) {
        try {
            return std::stoull(amd);
        } catch (...) {
        }
    }
    return 0;
}

} // namespace

OperatingSystem readOperatingSystem(const std::string &rootText)
{
    const fs::path root(rootText);
    OperatingSystem os;
    os.prettyName = prettyName(root);
    os.kernelType = firstLine(root / "proc/sys/kernel/ostype");
    os.kernelRelease = firstLine(root / "proc/sys/kernel/osrelease");
    os.architecture = firstLine(root / "proc/sys/kernel/arch");
    // Each uname value fills only a field whose proc file was missing or empty.
    if (fs::path(rootText) == fs::path("/")) {
        struct utsname names {};
        if (uname(&names) == 0) {
            if (os.kernelType.empty())
                os.kernelType = names.sysname;
            if (os.kernelRelease.empty())
                os.kernelRelease = names.release;
            if (os.architecture.empty())
                os.architecture = names.machine;
        }
    }
    return os;
}

std::vector<DisplayAdapter> readDisplayAdapters(const std::string &rootText)
{
    const fs::path root(rootText);
    std::vector<DisplayAdapter> adapters;
    std::error_code error;
    fs::directory_iterator entries(root / "sys/bus/pci/devices", error);
    if (error)
        return adapters;
    PciNames names(root);
    for (const auto &entry : entries) {
        const fs::path device = entry.path();
        const uint64_t pciClass = hexValue(firstLine(device / "class"));
        // The class file holds the 24-bit class code, e.g. 0x030000; shifting by 16 keeps the base
        // class, 0x03 being display, and an unreadable class gives 0 and skips the device.
        if ((pciClass >> 16) != 0x03)
            continue;
        DisplayAdapter adapter;
        adapter.slot = device.filename().string();
        adapter.vendorId = uint16_t(hexValue(firstLine(device / "vendor")));
        adapter.deviceId = uint16_t(hexValue(firstLine(device / "device")));
        names.lookUp(adapter.vendorId, adapter.deviceId, adapter.vendor, adapter.device);
        // The symlink's last component names the bound driver; with none bound the read fails and
        // driver stays empty.
        const fs::path driverLink = fs::read_symlink(device / "driver", error);
        if (!error) {
            adapter.driver = driverLink.filename().string();
            adapter.driverVersion = firstLine(root / "sys/module" / adapter.driver / "version");
        }
        // The error code is reused for the next device, so a failed read must not carry over.
        error.clear();
        adapter.videoMemoryBytes = videoMemoryOf(device);
        adapters.push_back(adapter);
    }
    // Directory order is unspecified, so adapters are sorted by PCI address.
    std::sort(adapters.begin(), adapters.end(),
              [](const DisplayAdapter &a, const DisplayAdapter &b) { return a.slot < b.slot; });
    return adapters;
}

std::vector<Processor> readProcessors(const std::string &rootText)
{
    std::ifstream in(fs::path(rootText) / "proc/cpuinfo");
    // One block per logical processor, separated by empty lines.
    struct Package {
        std::string model;
        int cores = 0;
        int logical = 0;
    };
    std::map<int, Package> packages;
    std::string line, model, fallbackModel;
    int physicalId = 0, cores = 0;
    bool inBlock = false;
    // First model seen for a package wins, each block adds one logical processor and a positive
    // cpu cores sets the count; values then reset, so a block without physical id lands in package
    // 0.
    auto endBlock = [&]() {
        if (!inBlock)
            return;
        Package &package = packages[physicalId];
        if (package.model.empty())
            package.model = model.empty() ? fallbackModel : model;
        package.logical += 1;
        if (cores > 0)
            package.cores = cores;
        model.clear();
        physicalId = 0;
        cores = 0;
        inBlock = false;
    };
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) {
            if (trim(line).empty())
                endBlock();
            continue;
        }
        const std::string key = trim(line.substr(0, colon));
        const std::string value = trim(line.substr(colon + 1));
        if (key == "processor") {
            // Also closes the previous block when blocks are not separated by blank lines.
            endBlock();
            inBlock = true;
        } else if (key == "model name") {
            model = value;
        } else if (key == "Hardware" || key == "cpu model" || key == "uarch") {
            fallbackModel = value;
        } else if (key == "physical id") {
            physicalId = std::atoi(value.c_str());
        } else if (key == "cpu cores") {
            cores = std::atoi(value.c_str());
        }
    }
    // Closes a last block not followed by a blank line; a missing file leaves no packages and an
    // empty result.
    endBlock();
    std::vector<Processor> processors;
    // Eight blocks with physical id 0 and cpu cores 4 give one Processor with 4 cores and 8
    // logical processors.
    for (const auto &[id, package] : packages) {
        Processor processor;
        processor.model = package.model;
        processor.logicalProcessors = package.logical;
        // Without a core count (virtual machines, some ARM kernels) each
        // logical processor is counted as a core.
        processor.cores = package.cores > 0 ? package.cores : package.logical;
        processors.push_back(processor);
    }
    return processors;
}

Memory readMemory(const std::string &rootText)
{
    Memory memory;
    std::ifstream in(fs::path(rootText) / "proc/meminfo");
    std::string key, rest;
    uint64_t kb = 0;
    uint64_t memTotal = 0, memAvailable = 0, swapTotal = 0, swapFree = 0;
    bool haveTotal = false, haveAvailable = false;
    while (in >> key >> kb) {
        // Drops the rest of the line, such as " kB", before the next key is read.
        std::getline(in, rest);
        if (key == "MemTotal:") {
            // Values are in kB: MemTotal 16384000 gives 16777216000 bytes.
            memTotal = kb * 1024;
            haveTotal = true;
        } else if (key == "MemAvailable:") {
            memAvailable = kb * 1024;
            haveAvailable = true;
        } else if (key == "SwapTotal:") {
            swapTotal = kb * 1024;
        } else if (key == "SwapFree:") {
            swapFree = kb * 1024;
        }
    }
    // Without MemTotal, as with a missing file, known stays false and all figures stay 0.
    if (!haveTotal)
        return memory;
    memory.known = true;
    memory.totalPhysical = memTotal;
    // Without MemAvailable the available physical figure is 0, so available virtual is just
    // SwapFree.
    memory.availablePhysical = haveAvailable ? memAvailable : 0;
    memory.totalVirtual = memTotal + swapTotal;
    memory.availableVirtual = memory.availablePhysical + swapFree;
    return memory;
}

Facts read(const std::string &root)
{
    Facts facts;
    facts.os = readOperatingSystem(root);
    facts.adapters = readDisplayAdapters(root);
    facts.processors = readProcessors(root);
    facts.memory = readMemory(root);
    return facts;
}

} // namespace sysinfo
