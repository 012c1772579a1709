// ndi-sender: publishes the picture and sound of a source on this machine
// and as an SRT stream on the network.
#include "ndisender.h"

#include "busfaultguard.h"

OBS_DECLARE_MODULE()
OBS_MODULE_USE_DEFAULT_LOCALE("ndi-sender", "en-US")

MODULE_EXPORT const char *obs_module_description(void)
{
    return "Publishes a source on this machine and as an SRT stream";
}

bool obs_module_load(void)
{
    registerNdiFilter();
    return true;
}

void obs_module_unload(void)
{
    frameshare::releaseBusFaultGuard();
}
