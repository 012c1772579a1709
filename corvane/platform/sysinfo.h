#pragma once

// What this machine is made of, read from the files the kernel exposes.
// Everything is read below a root directory so that a copy of those files
// (a fixture tree) stands in for the machine.

#include <cstdint>
#include <string>
#include <vector>

namespace sysinfo {

struct OperatingSystem {
    std::string prettyName;    // PRETTY_NAME of os-release
    std::string kernelType;    // "Linux"
    std::string kernelRelease; // "6.1.0-18-amd64"
    std::string architecture;  // "x86_64"
};

struct DisplayAdapter {
    std::string slot;     // PCI address, "0000:03:00.0"
    uint16_t vendorId = 0;
    uint16_t deviceId = 0;
    std::string vendor;   // name from the PCI id list, empty when unknown
    std::string device;   // name from the PCI id list, empty when unknown
    std::string driver;   // kernel driver bound to it, empty when none
    std::string driverVersion; // the driver module's version where it states one
    uint64_t videoMemoryBytes = 0; // 0 when the driver does not tell
};

struct Processor {
    std::string model;
    int cores = 0;
    int logicalProcessors = 0;
};

struct Memory {
    bool known = false;
    uint64_t totalPhysical = 0;
    uint64_t availablePhysical = 0;
    uint64_t totalVirtual = 0;
    uint64_t availableVirtual = 0;
};

struct Facts {
    OperatingSystem os;
    std::vector<DisplayAdapter> adapters; // PCI display class (0x03), by address
    std::vector<Processor> processors;    // one per physical package
    Memory memory;
};

// Reads the facts below root ("/" for this machine). Files that are missing
// leave their part empty. Kernel release and architecture fall back to
// uname() only when root is "/".
Facts read(const std::string &root = "/");

OperatingSystem readOperatingSystem(const std::string &root = "/");
std::vector<DisplayAdapter> readDisplayAdapters(const std::string &root = "/");
std::vector<Processor> readProcessors(const std::string &root = "/");
Memory readMemory(const std::string &root = "/");

} // namespace sysinfo
