/*
 * Keeps one process-wide CapabilityManager behind instanceMutex. Initialize builds it once, and
 * its constructor probes AVC and HEVC on each adapter of each enumerated API, recording success in
 * capabilityMap. Instance hands out a raw pointer, and Finalize destroys the manager, after which
 * earlier pointers must not be used. The Is* queries read the map under mapMutex. A probe succeeds
 * when it returns and fails when it throws a std::exception.
 */
#include "capabilities/capabilitymanager.h"

#include "base/pluginlog.h"
#include "encoders/encoderh264.h"
#include "encoders/encoderh265.h"
#include "runtime/amf.h"

namespace Plugin {
namespace AMD {

namespace {

std::mutex instanceMutex;
std::unique_ptr<CapabilityManager> instance;

const char *SupportText(bool supported)
{
    return supported ? "Supported" : "Not Supported";
}

} // namespace

void CapabilityManager::Initialize()
{
    // ConstructTestEncoder is the default probe; tests pass their own to Initialize.
    Initialize(&CapabilityManager::ConstructTestEncoder);
}

void CapabilityManager::Initialize(EncoderProbe probe)
{
    std::lock_guard<std::mutex> lock(instanceMutex);
    // A second Initialize keeps the first manager and ignores its probe. All tests run under
    // instanceMutex, so a concurrent Instance call waits until they finish.
    if (!instance)
        instance.reset(new CapabilityManager(probe));
}

CapabilityManager *CapabilityManager::Instance()
{
    std::lock_guard<std::mutex> lock(instanceMutex);
    return instance.get();
}

void CapabilityManager::Finalize()
{
    std::lock_guard<std::mutex> lock(instanceMutex);
    instance.reset();
}

void CapabilityManager::ConstructTestEncoder(Codec codec, std::shared_ptr<API::IAPI> api,
                                             const API::Adapter &adapter)
{
    switch (codec) {
    case Codec::AVC: {
        // Constructed only to learn whether construction throws; leaving the block destroys it.
        EncoderH264 encoder(std::move(api), adapter, false, false, ColorFormat::NV12,
                            ColorSpace::BT709, false, false, 0);
        break;
    }
    case Codec::HEVC: {
        EncoderH265 encoder(std::move(api), adapter, false, false, ColorFormat::NV12,
                            ColorSpace::BT709, false, false, 0);
        break;
    }
    default: {
        // No parameter layer of its own: the component alone.
        Encoder encoder(codec, std::move(api), adapter, false, false, ColorFormat::NV12,
                        ColorSpace::BT709, false, false, 0);
        break;
    }
    }
}

CapabilityManager::CapabilityManager(const EncoderProbe &probe)
{
    // Debug tracing is switched off before probing when the runtime is available; probing goes
    // ahead without it.
    if (AMF *amf = AMF::GetInstance())
        amf->SetDebugTrace(false);

    for (const std::shared_ptr<API::IAPI> &api : API::EnumerateAPIs()) {
        const std::string apiName = api->GetName();
        PLOG_DEBUG("[Capability Manager] Testing %s API...", apiName.c_str());
        for (const API::Adapter &adapter : api->EnumerateAdapters()) {
            // Both codecs are tested on every adapter. Only AVC and HEVC are recorded, so other
            // codecs read as unsupported.
            const bool avc = Test(probe, Codec::AVC, api, adapter);
            const bool hevc = Test(probe, Codec::HEVC, api, adapter);
            capabilityMap[Key(api->GetType(), adapter, Codec::AVC)] = avc;
            capabilityMap[Key(api->GetType(), adapter, Codec::HEVC)] = hevc;
            PLOG_INFO("[Capability Manager] Testing %s Adapter '%s':\n  %s: %s\n  %s: %s\n",
                      apiName.c_str(), adapter.Name.c_str(), CodecToString(Codec::AVC),
                      SupportText(avc), CodecToString(Codec::HEVC), SupportText(hevc));
        }
    }
}

bool CapabilityManager::Test(const EncoderProbe &probe, Codec codec,
                             const std::shared_ptr<API::IAPI> &api, const API::Adapter &adapter)
{
    try {
        // Only std::exception is caught; any other exception leaves the constructor and
        // Initialize.
        probe(codec, api, adapter);
        return true;
    } catch (const std::exception &error) {
        PLOG_DEBUG("[Capability Manager] Testing %s Adapter '%s' with codec %s failed, reason: %s",
                   api->GetName().c_str(), adapter.Name.c_str(), CodecToString(codec),
                   error.what());
        return false;
    }
}

bool CapabilityManager::IsCodecSupported(Codec codec)
{
    std::lock_guard<std::mutex> lock(mapMutex);
    for (const auto &entry : capabilityMap) {
        // One true entry for the codec on any API or adapter is enough; an empty map gives false.
        if (std::get<Codec>(entry.first) == codec && entry.second)
            return true;
    }
    return false;
}

bool CapabilityManager::IsCodecSupportedByAPI(Codec codec, API::Type type)
{
    std::lock_guard<std::mutex> lock(mapMutex);
    for (const auto &entry : capabilityMap) {
        // Matches on API type and codec only, so any adapter of that API counts.
        if (std::get<API::Type>(entry.first) == type && std::get<Codec>(entry.first) == codec &&
            entry.second)
            return true;
    }
    return false;
}

bool CapabilityManager::IsCodecSupportedByAPIAdapter(Codec codec, API::Type type,
                                                     API::Adapter adapter)
{
    std::lock_guard<std::mutex> lock(mapMutex);
    // operator[] adds a never-tested key as unsupported.
    return capabilityMap[Key(type, adapter, codec)];
}

} // namespace AMD
} // namespace Plugin
