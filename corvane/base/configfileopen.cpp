/*
 * Refuses an empty path or an existing non-regular file, then has libobs open the path, creating a
 * missing file.
 */
#include "configfileopen.h"

#include <sys/stat.h>

bool openConfigFile(ConfigFile &config, const std::string &path)
{
    if (path.empty())
        return false;
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return false;
    return config.Open(path.c_str(), CONFIG_OPEN_ALWAYS) == CONFIG_SUCCESS;
}
