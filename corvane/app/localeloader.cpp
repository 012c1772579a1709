/*
 * Resolves the interface language from the global configuration and builds a text lookup. The
 * en-US texts form the base layer, and the chosen language's file is added over them.
 */
#include "localeloader.h"

#include "base/startuperror.h"
#include "base/userpaths.h"

#include <util/base.h>
#include <util/config-file.h>
#include <util/profiler.hpp>
#include <util/text-lookup.h>

#include <strings.h>

namespace {
const char *const baseLanguage = "en-US";
}

std::string configuredLanguage(config_t *globalConfig)
{
    // Only a user value counts here, and a null or empty string falls back to en-US.
    if (config_has_user_value(globalConfig, "General", "Language")) {
        const char *lang =
            config_get_string(globalConfig, "General", "Language");
        if (lang && *lang)
            return lang;
    }
    return baseLanguage;
}

LoadedLocale loadLocale(config_t *globalConfig)
{
    ProfileScope("OBSApp::InitLocale");

    LoadedLocale result;
    result.language = configuredLanguage(globalConfig);

    std::string basePath = userpaths::dataFilePath("locale/en-US.ini");
    if (basePath.empty())
        throw StartupError("Failed to load locale");
    result.lookup = text_lookup_create(basePath.c_str());
    if (!result.lookup)
        throw StartupError("Failed to load locale");

    // Returns early only when en-US was configured explicitly; the comparison ignores case, so
    // "EN-us" also matches.
    const bool configuredIsBase =
        config_has_user_value(globalConfig, "General", "Language") &&
        strcasecmp(result.language.c_str(), baseLanguage) == 0;
    if (configuredIsBase)
        return result;

    std::string relative = "locale/" + result.language + ".ini";
    std::string path = userpaths::dataFilePath(relative.c_str());
    // These failures are only logged; the result still carries the base lookup, which the caller
    // owns.
    if (path.empty())
        blog(LOG_ERROR, "Could not find locale file '%s'", relative.c_str());
    else if (!text_lookup_add(result.lookup, path.c_str()))
        blog(LOG_ERROR, "Failed to add locale file '%s'", relative.c_str());
    return result;
}
