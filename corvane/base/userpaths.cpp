/*
 * Builds user and data paths. configPath asks libobs for a path below its configuration root,
 * profilePath builds on it from the global configuration's Basic/ProfileDir, and the
 * data-directory functions use Qt's per-user data location.
 */
#include "userpaths.h"

#include <QDir>
#include <QStandardPaths>

#include <util/base.h>
#include <util/bmem.h>
#include <util/config-file.h>
#include <util/platform.h>

namespace userpaths {

std::string configPath(const char *name)
{
    char *path = os_get_config_path_ptr(name);
    if (!path)
        return {};
    // Copied before bfree releases libobs's buffer.
    std::string result(path);
    bfree(path);
    return result;
}

std::string dataFilePath(const char *name)
{
    static const char *const bases[] = {"data/obs-studio/",
                                        "../../data/obs-studio/"};
    for (const char *base : bases) {
        std::string attempt = std::string(base) + name;
        // Every attempt is logged at debug level, whether it is found or not.
        blog(LOG_DEBUG, "Attempted path: %s", attempt.c_str());
        if (os_file_exists(attempt.c_str()))
            return attempt;
    }
    return {};
}

std::string profilePath(config_t *globalConfig, const char *file)
{
    const char *profileDir =
        config_get_string(globalConfig, "Basic", "ProfileDir");
    if (!profileDir)
        return {};
    std::string profiles = configPath(profilesDir);
    if (profiles.empty())
        return {};
    std::string path = profiles + "/" + profileDir;
    // A null or empty file leaves the profile directory itself as the result.
    if (file && *file)
        path += std::string("/") + file;
    return path;
}

QString dataDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/lumora");
}

QString defaultMediaDirectory()
{
    const QString base = dataDirectory();
    // Creates only the lumora folder; serverFiles itself is not made here.
    QDir().mkpath(base);
    return base + QStringLiteral("/serverFiles");
}

} // namespace userpaths
