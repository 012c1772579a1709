/*
 * Swaps HOME for a temporary directory and clears the XDG config and data overrides, saving the
 * old values so the destructor can restore them.
 */
#include "temphome.h"

TempHome::TempHome()
    : oldHome(qgetenv("HOME")),
      oldConfigHome(qgetenv("XDG_CONFIG_HOME")),
      oldDataHome(qgetenv("XDG_DATA_HOME"))
{
    qputenv("HOME", dir.path().toUtf8());
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
}

TempHome::~TempHome()
{
    qputenv("HOME", oldHome);
    // An override that was empty or unset before stays unset.
    if (!oldConfigHome.isEmpty())
        qputenv("XDG_CONFIG_HOME", oldConfigHome);
    if (!oldDataHome.isEmpty())
        qputenv("XDG_DATA_HOME", oldDataHome);
}

std::string TempHome::configPath(const std::string &relative) const
{
    return dir.path().toStdString() + "/.config/" + relative;
}
