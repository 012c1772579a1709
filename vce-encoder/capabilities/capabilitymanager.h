#pragma once

// Which codecs work on which API and adapter. At module load the manager
// constructs a test encoder of each codec on every adapter of every API
// and keeps whether that worked; encoder registration and the settings
// dialog ask it afterwards. The answers never change during a run.

#include "devices/api.h"
#include "encoders/encodertypes.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace Plugin {
namespace AMD {

class CapabilityManager {
public:
    // Constructs (and at once discards) an encoder of the codec on the API's
    // adapter; raises when that is not possible.
    using EncoderProbe =
        std::function<void(Codec, std::shared_ptr<API::IAPI>, const API::Adapter &)>;

    // Runs the tests once; later calls keep the first results. Standard
    // exceptions of a test only mark its codec unsupported; anything else
    // (and errors outside the per-codec tests) propagates.
    static void Initialize();
    static void Initialize(EncoderProbe probe);
    // Null before Initialize and after Finalize.
    static CapabilityManager *Instance();
    static void Finalize();

    // The default probe: the codec's encoder (EncoderH264 or EncoderH265;
    // the bare component for others) with NV12, BT709, partial range, no
    // OpenCL, no multi-threading and queue size 0.
    static void ConstructTestEncoder(Codec codec, std::shared_ptr<API::IAPI> api,
                                     const API::Adapter &adapter);

    // Some adapter of some API supports the codec.
    bool IsCodecSupported(Codec codec);
    // Some adapter of the API supports it.
    bool IsCodecSupportedByAPI(Codec codec, API::Type type);
    // The test's result; a combination that was never tested is not
    // supported.
    bool IsCodecSupportedByAPIAdapter(Codec codec, API::Type type, API::Adapter adapter);

    CapabilityManager(const CapabilityManager &) = delete;
    CapabilityManager &operator=(const CapabilityManager &) = delete;

private:
    explicit CapabilityManager(const EncoderProbe &probe);

    bool Test(const EncoderProbe &probe, Codec codec, const std::shared_ptr<API::IAPI> &api,
              const API::Adapter &adapter);

    using Key = std::tuple<API::Type, API::Adapter, Codec>;
    // Queries may come from any thread and a never-tested key is added as
    // unsupported, so the map has its own lock.
    std::mutex mapMutex;
    std::map<Key, bool> capabilityMap;
};

} // namespace AMD
} // namespace Plugin
