// Module entry points of spout-bridge: registration of the three types and
// the module's text lookup.
#include "spoutbridge.h"

#include "busfaultguard.h"

#include <obs-module.h>
#include <util/text-lookup.h>

namespace {

obs_module_t *moduleHandle = nullptr;
lookup_t *moduleLookup = nullptr;

// libobs API version the module is built for, major << 24 | minor << 16 | patch.
constexpr uint32_t kModuleApiVersion = (27u << 24) | (2u << 16) | 4u;

} // namespace

extern "C" {

// A key without text shows as itself.
const char *obs_module_text(const char *key)
{
    const char *text = key;
    if (moduleLookup)
        text_lookup_getstr(moduleLookup, key, &text);
    return text;
}

MODULE_EXPORT void obs_module_set_pointer(obs_module_t *module)
{
    moduleHandle = module;
}

obs_module_t *obs_current_module(void)
{
    return moduleHandle;
}

MODULE_EXPORT uint32_t obs_module_ver(void)
{
    return kModuleApiVersion;
}

MODULE_EXPORT void obs_module_set_locale(const char *locale)
{
    if (moduleLookup)
        text_lookup_destroy(moduleLookup);
    moduleLookup = obs_module_load_locale(moduleHandle, "en-US", locale);
}

MODULE_EXPORT void obs_module_free_locale(void)
{
    text_lookup_destroy(moduleLookup);
    moduleLookup = nullptr;
}

MODULE_EXPORT bool obs_module_get_string(const char *key, const char **out)
{
    return moduleLookup && text_lookup_getstr(moduleLookup, key, out);
}

MODULE_EXPORT const char *obs_module_name(void)
{
    return "spout-bridge";
}

MODULE_EXPORT const char *obs_module_description(void)
{
    return "Spout input/output for libobs";
}

MODULE_EXPORT const char *obs_module_author(void)
{
    return "Quorvex";
}

MODULE_EXPORT bool obs_module_load(void)
{
    registerSpoutCapture();
    registerSpoutOutput();
    registerSpoutFilter();
    blog(LOG_INFO, "[win_spout] spout-bridge loaded!");
    return true;
}

MODULE_EXPORT void obs_module_unload(void)
{
    frameshare::releaseBusFaultGuard();
    blog(LOG_INFO, "[win_spout] spout-bridge unloaded!");
}

} // extern "C"
