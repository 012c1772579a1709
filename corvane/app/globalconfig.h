#pragma once

// Defaults and migrations of the global configuration "lumora/global.ini".

#include <cstdint>

struct config_data;
typedef struct config_data config_t;

namespace globalconfig {

// libobs-style packed version: major in the top 8 bits, minor in the next 8,
// patch in the low 16.
constexpr uint32_t packVersion(uint32_t major, uint32_t minor, uint32_t patch)
{
    return (major << 24) | (minor << 16) | patch;
}

// Sets the Pre19/Pre21/Pre23/Pre24.1 flags from General/LastVersion (only
// those without a user value), moves the pre-24 hotkey setting, and saves
// the file when anything changed (always when LastVersion is before 24.0.0).
// Returns whether the file was saved.
bool migrate(config_t *config);

// Defaults of the general, window, audio and video sections. They live only
// in memory.
void setDefaults(config_t *config);

// Profile and scene-collection defaults; a configuration without a profile
// gets "Untitled" as user values, which are saved at once.
void setProfileDefaults(config_t *config);

// Saves through a temporary file, as every configuration file is saved.
bool save(config_t *config);

} // namespace globalconfig
