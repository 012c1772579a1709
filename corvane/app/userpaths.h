#pragma once

// Paths of the program's user tree and data files.
//
// The configuration root is libobs's user configuration path
// (~/.config on Linux); every user file lives below "lumora/" there.

#include <string>

struct config_data;
typedef struct config_data config_t;

namespace userpaths {

// Full path of name below the configuration root, or "" when it cannot be
// produced.
std::string configPath(const char *name);

// Finds "data/obs-studio/" + name, then "../../data/obs-studio/" + name,
// both relative to the current directory (the program's own directory).
// Returns "" when neither exists.
std::string dataFilePath(const char *name);

// "<root>/lumora/basic/profiles/<ProfileDir>[/<file>]". Returns "" when the
// global configuration has no Basic/ProfileDir.
std::string profilePath(config_t *globalConfig, const char *file = "");

} // namespace userpaths
