#pragma once

// The runtime's debug switches. Both are recorded only: this runtime has
// no asserts to raise and no performance counters to collect.

#include <vceruntime/amftrace.h>

#include <atomic>

namespace vcert {

class RuntimeDebug : public amf::AMFDebug {
public:
    static RuntimeDebug &instance();

    void EnablePerformanceMonitor(bool enable) override { performanceMonitor = enable; }
    bool PerformanceMonitorEnabled() override { return performanceMonitor; }
    void AssertsEnable(bool enable) override { asserts = enable; }
    bool AssertsEnabled() override { return asserts; }

private:
    std::atomic<bool> performanceMonitor{false};
    std::atomic<bool> asserts{false};
};

} // namespace vcert
