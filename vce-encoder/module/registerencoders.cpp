#include "module/registerencoders.h"

#include "base/pluginlog.h"
#include "capabilities/capabilitymanager.h"

namespace Plugin::AMD {

void RegisterEncoders()
{
    CapabilityManager *capabilities = CapabilityManager::Instance();
    const bool avc = capabilities && capabilities->IsCodecSupported(Codec::AVC);
    const bool hevc = capabilities && capabilities->IsCodecSupported(Codec::HEVC);
    if (!avc && !hevc)
        PLOG_INFO("No adapter supports %s or %s: not supported, no encoder is registered.",
                  CodecToString(Codec::AVC), CodecToString(Codec::HEVC));
}

} // namespace Plugin::AMD
