/*
 * Prepares everything the engine needs before it starts and returns it in an AppInitResult. The
 * user directories come first. Then global.ini is opened, migrated and given defaults, and the
 * locale that config chooses is loaded. Profile defaults are set next, and old layouts are
 * migrated under the localized "Untitled" name before the profile and scene directories are made.
 * A failing step throws StartupError and stops the rest.
 */
#include "appinitializer.h"

#include "globalconfig.h"
#include "layoutmigration.h"
#include "localeloader.h"

#include "base/configfileopen.h"
#include "base/startuperror.h"
#include "base/userpaths.h"

#include <util/platform.h>

namespace {

bool makeDirectories(const char *relative)
{
    const std::string path = userpaths::configPath(relative);
    // Only MKDIR_ERROR or an empty path counts as failure, so a directory that already exists
    // passes.
    return !path.empty() && os_mkdirs(path.c_str()) != MKDIR_ERROR;
}

void createUserDirectories()
{
    static const char *const directories[] = {
        userpaths::basicDir,   userpaths::logsDir,          userpaths::profilerDataDir,
        userpaths::crashesDir, userpaths::moduleConfigDir,
    };
    for (const char *dir : directories) {
        if (!makeDirectories(dir))
            throw StartupError("Failed to create required user directories");
    }
}

ConfigFile openGlobalConfig()
{
    const std::string path = userpaths::configPath(userpaths::globalConfig);
    ConfigFile config;
    if (!openConfigFile(config, path))
        throw StartupError("Failed to initialize global config");

    globalconfig::migrate(config);
    globalconfig::setDefaults(config);
    return config;
}

} // namespace

AppInitResult initializeApplication()
{
    AppInitResult result;

    createUserDirectories();
    ConfigFile opened = openGlobalConfig();
    result.globalConfig.Swap(opened);

    LoadedLocale locale = loadLocale(result.globalConfig);
    result.textLookup.reset(locale.lookup);
    result.language = locale.language;

    globalconfig::setProfileDefaults(result.globalConfig);

    const char *untitled = "Untitled";
    // If the lookup lacks the key, untitled keeps the literal "Untitled" and migration still gets
    // a name.
    text_lookup_getstr(result.textLookup.get(), "Untitled", &untitled);
    layoutmigration::migrateProfiles(untitled);
    layoutmigration::migrateSceneCollection(untitled);

    if (!makeDirectories(userpaths::profilesDir) ||
        !makeDirectories(userpaths::scenesDir))
        throw StartupError("Failed to create profile directories");

    return result;
}
