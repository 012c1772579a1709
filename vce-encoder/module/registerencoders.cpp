/*
 * Registers each codec's libobs encoder only when the capability manager reports that codec
 * supported.
 */
#include "module/registerencoders.h"

#include "base/pluginlog.h"
#include "binding/h264interface.h"
#include "binding/h265interface.h"
#include "capabilities/capabilitymanager.h"

namespace Plugin::AMD {

namespace {

template<typename Interface>
void RegisterWhenSupported(CapabilityManager *capabilities)
{
    // Without a capability manager instance, neither codec is registered and each codec gets the
    // warning.
    if (capabilities && capabilities->IsCodecSupported(Interface::Codec))
        Interface::Register();
    else
        PLOG_WARNING("[%s] Not supported by any GPU, disabling...",
                     CodecToString(Interface::Codec));
}

} // namespace

void RegisterEncoders()
{
    CapabilityManager *capabilities = CapabilityManager::Instance();
    RegisterWhenSupported<Interface::H264Interface>(capabilities);
    RegisterWhenSupported<Interface::H265Interface>(capabilities);
}

} // namespace Plugin::AMD
