// vce-encoder-test64: checks in a process of its own that the runtime can
// be used, so that a fault in it cannot take libobs down. Loads the runtime
// named by VCE_ENCODER_RUNTIME (a full path), then encodes a few frames
// with each codec on every AMD adapter. Writes what it does to standard
// output. Exit status:
//   0    the runtime is usable (a codec a device does not offer is fine)
//   1    the runtime could not be loaded or initialised
//   2    some encode test failed
//   124  the watchdog ended a test that took too long
// The watchdog gives loading the runtime and each adapter's test a limit
// of their own (6000 ms; VCE_ENCODER_TEST_WATCHDOG_MS changes it). Adapters
// of the same device (vendor, device, subsystem and revision) are tested
// once: the runtime does the same on each.

#include "codectest.h"
#include "watchdog.h"

#include "devices/drm.h"
#include "runtime/amf.h"
#include "selftest/runtimetestprogram.h"

#include <util/base.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <string>

using namespace Plugin;
using namespace Plugin::AMD;

namespace {

constexpr long DefaultWatchdogMs = 6000;

// The loader and the device layer log through libobs: their lines (info
// and above) go to our output like ours, which the module logs at error
// level.
void PrintLogLine(int level, const char *format, va_list args, void *)
{
    if (level > LOG_INFO)
        return;
    std::fputs("AMF Test: ", stdout);
    std::vfprintf(stdout, format, args);
    std::fputc('\n', stdout);
}

std::chrono::milliseconds WatchdogLimit()
{
    const char *text = std::getenv("VCE_ENCODER_TEST_WATCHDOG_MS");
    const long value = text ? std::strtol(text, nullptr, 10) : 0;
    return std::chrono::milliseconds(value > 0 ? value : DefaultWatchdogMs);
}

// The device an adapter is one of, as "vendor:device:subsystem:revision";
// empty when the device layer does not know it.
std::string DeviceModel(const API::DRM &api, const API::Adapter &adapter)
{
    const API::DrmDevice *device = api.FindDevice(adapter);
    if (!device)
        return std::string();
    return std::to_string(device->vendor) + ":" + std::to_string(device->device) + ":" +
           std::to_string(device->subsystem) + ":" + std::to_string(device->revision);
}

// Every codec on every device; false when some test failed.
bool TestAdapters(AMF &runtime, Watchdog &watchdog)
{
    auto api = std::make_shared<API::DRM>();
    const std::vector<API::Adapter> adapters = api->EnumerateAdapters();
    std::printf("AMF Test: %zu adapter(s) found.\n", adapters.size());
    bool passed = true;
    std::map<std::string, std::string> testedModels; // model -> the adapter tested
    for (const API::Adapter &adapter : adapters) {
        const std::string model = DeviceModel(*api, adapter);
        const auto tested = model.empty() ? testedModels.end() : testedModels.find(model);
        if (tested != testedModels.end()) {
            std::printf("AMF Test: Adapter '%s': the same device as '%s', tested once.\n",
                        adapter.Name.c_str(), tested->second.c_str());
            continue;
        }
        if (!model.empty())
            testedModels[model] = adapter.Name;
        watchdog.Rearm();
        std::printf("AMF Test: Adapter '%s':\n", adapter.Name.c_str());
        std::shared_ptr<API::Instance> instance;
        try {
            instance = api->CreateInstance(adapter);
        } catch (const std::exception &error) {
            std::printf("AMF Test:   FAILED: %s\n", error.what());
            passed = false;
            continue;
        }
        const int fd = static_cast<API::DRMInstance *>(instance->GetContext())->GetFileDescriptor();
        CodecTest test(runtime.GetFactory(), runtime.GetTrace(), fd);
        for (const Codec codec : {Codec::AVC, Codec::HEVC}) {
            const CodecTestResult result = test.Run(codec);
            const char *verdict = result.verdict == CodecTestResult::Verdict::Passed ? "passed"
                                  : result.verdict == CodecTestResult::Verdict::NotSupported
                                      ? "not supported"
                                      : "FAILED";
            std::printf("AMF Test:   %s: %s (%s)\n", CodecToString(codec), verdict,
                        result.detail.c_str());
            std::fflush(stdout);
            if (result.verdict == CodecTestResult::Verdict::Failed)
                passed = false;
        }
    }
    return passed;
}

} // namespace

int main()
{
    // Line by line, so that what was written survives the watchdog.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    base_set_log_handler(PrintLogLine, nullptr);
    Watchdog watchdog(WatchdogLimit(), TestProgramTimedOut);

    const char *runtimePath = std::getenv(TestProgramRuntimeVariable);
    if (!runtimePath || runtimePath[0] != '/') {
        std::printf("AMF Test: %s must name the runtime library by its full path.\n",
                    TestProgramRuntimeVariable);
        return TestProgramRuntimeFailed;
    }
    try {
        AMF::CreateInstance(runtimePath);
    } catch (const std::exception &error) {
        std::printf("AMF Test: Loading the runtime failed: %s\n", error.what());
        return TestProgramRuntimeFailed;
    }

    bool passed = false;
    try {
        passed = TestAdapters(*AMF::GetInstance(), watchdog);
    } catch (const std::exception &error) {
        std::printf("AMF Test: FAILED: %s\n", error.what());
    }
    AMF::DestroyInstance();
    std::printf("AMF Test: %s.\n", passed ? "done, the runtime is usable" : "FAILED");
    return passed ? TestProgramUsable : TestProgramEncodeFailed;
}
