#pragma once

// Opens a libobs configuration file, creating it when missing.
//
// libobs reads whatever the path names; a directory (or a device) in place
// of the file makes it allocate garbage sizes and abort. Such a path is
// refused here as an ordinary open failure.

#include <string>

#include <util/util.hpp>

bool openConfigFile(ConfigFile &config, const std::string &path);
