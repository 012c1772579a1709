/*
 * open writes the fixture text and opens it as the kept configuration, while reread opens a
 * separate ConfigFile from disk each time, so tests can compare what was saved.
 */
#include "inifile.h"

#include "textfiles.h"

bool IniFile::open(const std::string &content)
{
    writeTextFile(filePath, content);
    return file.Open(filePath.c_str(), CONFIG_OPEN_ALWAYS) == CONFIG_SUCCESS;
}

ConfigFile IniFile::reread() const
{
    ConfigFile disk;
    disk.Open(filePath.c_str(), CONFIG_OPEN_EXISTING);
    return disk;
}
