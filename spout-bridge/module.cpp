// Module entry points of spout-bridge: registration of the three types and
// the module's text lookup.
#include "spoutbridge.h"

#include "busfaultguard.h"

#include <obs-module.h>

OBS_DECLARE_MODULE()
OBS_MODULE_USE_DEFAULT_LOCALE("spout-bridge", "en-US")
OBS_MODULE_AUTHOR("Quorvex")

MODULE_EXPORT const char *obs_module_name(void)
{
    return "spout-bridge";
}

MODULE_EXPORT const char *obs_module_description(void)
{
    return "Spout input/output for libobs";
}

bool obs_module_load(void)
{
    registerSpoutCapture();
    registerSpoutOutput();
    registerSpoutFilter();
    blog(LOG_INFO, "[win_spout] spout-bridge loaded!");
    return true;
}

void obs_module_unload(void)
{
    frameshare::releaseBusFaultGuard();
    blog(LOG_INFO, "[win_spout] spout-bridge unloaded!");
}
