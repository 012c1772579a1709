/*
 * Moves files from the flat basic directory into the profile and scene-collection directories,
 * using userpaths for the locations and the libobs platform calls for the file operations. Each
 * function returns at its first failure and keeps whatever it had already created or moved.
 */
#include "layoutmigration.h"

#include "base/userpaths.h"

#include <util/platform.h>

#include <string>
#include <cstring>
#include <strings.h>

namespace layoutmigration {

namespace {

bool exists(const std::string &path)
{
    // An empty path means the location could not be resolved, and it counts as missing, so no
    // migration runs against it.
    return !path.empty() && os_file_exists(path.c_str());
}

const char *fileName(const char *path)
{
    const char *slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

} // namespace

void migrateProfiles(const char *profileName)
{
    const std::string basic = userpaths::configPath(userpaths::basicDir);
    const std::string profiles = userpaths::configPath(userpaths::profilesDir);
    // An existing profiles directory means the migration already happened, so the move runs only
    // once.
    if (!exists(basic) || profiles.empty() || exists(profiles))
        return;

    if (os_mkdir(profiles.c_str()) == MKDIR_ERROR)
        return;
    const std::string target = profiles + "/" + profileName;
    if (os_mkdir(target.c_str()) == MKDIR_ERROR)
        return;

    os_glob_t *glob = nullptr;
    const std::string pattern = basic + "/*.*";
    // The "*.*" pattern matches only names that contain a dot.
    if (os_glob(pattern.c_str(), 0, &glob) != 0)
        return;
    for (size_t i = 0; i < glob->gl_pathc; i++) {
        const os_globent &entry = glob->gl_pathv[i];
        if (entry.directory)
            continue;
        const char *name = fileName(entry.path);
        // The comparison ignores case, so "Scenes.JSON" is skipped too; migrateSceneCollection
        // handles that file. A failed rename is ignored and leaves the file in place.
        if (strcasecmp(name, "scenes.json") == 0)
            continue;
        const std::string destination = target + "/" + name;
        os_rename(entry.path, destination.c_str());
    }
    os_globfree(glob);
}

void migrateSceneCollection(const char *profileName)
{
    const std::string basic = userpaths::configPath(userpaths::basicDir);
    const std::string scenes = userpaths::configPath(userpaths::scenesDir);
    if (!exists(basic) || scenes.empty() || exists(scenes))
        return;

    if (os_mkdir(scenes.c_str()) == MKDIR_ERROR)
        return;
    const std::string source = basic + "/scenes.json";
    // For example, the profile name "Untitled" becomes scenes/Untitled.json.
    const std::string destination = scenes + "/" + profileName + ".json";
    os_rename(source.c_str(), destination.c_str());
}

} // namespace layoutmigration
