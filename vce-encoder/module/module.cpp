// libobs entry points of the vce-encoder module and its text lookup.

#include "base/pluginlog.h"
#include "module/modulelifecycle.h"

#include <obs-module.h>
#include <util/bmem.h>
#include <util/platform.h>

#include <vceruntime/amffactory.h>

#include <memory>
#include <string>

namespace {

// libobs names a module's files the way its module path was given, which
// is relative to the program's working folder in the program itself; the
// runtime and the test program need full paths.
std::string AbsolutePath(const char *path)
{
    std::unique_ptr<char, decltype(&bfree)> absolute(os_get_abs_path_ptr(path), &bfree);
    return absolute ? std::string(absolute.get()) : std::string(path);
}

// The runtime is installed beside the module and loaded from there only.
std::string RuntimeLibraryPath()
{
    const std::string binary = obs_get_module_binary_path(obs_current_module());
    const size_t slash = binary.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : binary.substr(0, slash);
    return AbsolutePath((folder + "/" + AMF_STANDIN_LIBRARY_NAME).c_str());
}

std::string TestProgramPath()
{
    std::unique_ptr<char, decltype(&bfree)> found(
        obs_find_module_file(obs_current_module(), "vce-encoder-test64"), &bfree);
    return found ? AbsolutePath(found.get()) : std::string();
}

} // namespace

extern "C" {

// obs_module_set_pointer, obs_current_module and obs_module_ver (the libobs
// API version the module is built against).
OBS_DECLARE_MODULE()

// obs_module_text, obs_module_get_string, obs_module_set_locale and
// obs_module_free_locale: en-US when a text is missing in the locale, the
// key itself when en-US lacks it too.
OBS_MODULE_USE_DEFAULT_LOCALE("vce-encoder", "en-US")

// The module's name and description stay readable without its data folder.
static const char *ModuleText(const char *key)
{
    const char *text = nullptr;
    return obs_module_get_string(key, &text) ? text : "AMD AMF Encoders";
}

MODULE_EXPORT const char *obs_module_name(void)
{
    return ModuleText("Module.Name");
}

MODULE_EXPORT const char *obs_module_description(void)
{
    return ModuleText("Module.Description");
}

MODULE_EXPORT const char *obs_module_author(void)
{
    return "Tarnwell";
}

MODULE_EXPORT bool obs_module_load(void)
{
    PLOG_DEBUG("<%s> Loading...", "obs_module_load");
    if (!Plugin::AMD::StartModule({RuntimeLibraryPath(), TestProgramPath()}))
        return false;
    PLOG_DEBUG("<%s> Loaded.", "obs_module_load");
    return true;
}

MODULE_EXPORT void obs_module_unload(void)
{
    Plugin::AMD::StopModule();
}

} // extern "C"
