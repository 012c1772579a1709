#pragma once

// Paths of the program's user tree and data files.
//
// The configuration root is libobs's user configuration path
// (~/.config on Linux); every user file lives below "lumora/" there. The
// per-user data location (~/.local/share) holds the program's own settings
// store and the downloaded server files, below "lumora/" as well.

#include <QString>

#include <string>

struct config_data;
typedef struct config_data config_t;

namespace userpaths {

// Names below the configuration root, for configPath().
constexpr const char *globalConfig = "lumora/global.ini";
constexpr const char *basicDir = "lumora/basic";
constexpr const char *profilesDir = "lumora/basic/profiles";
constexpr const char *scenesDir = "lumora/basic/scenes";
constexpr const char *logsDir = "lumora/logs";
constexpr const char *profilerDataDir = "lumora/profiler_data";
constexpr const char *crashesDir = "lumora/crashes";
// Where libobs modules keep their own files (the web pages' storage).
constexpr const char *moduleConfigDir = "lumora/plugin_config";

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

// "<per-user data>/lumora": the folder of the settings store.
QString dataDirectory();

// "<per-user data>/lumora/serverFiles": where downloaded server files go
// unless the profile names another folder. Creates the data directory it
// lives in (not the folder itself).
QString defaultMediaDirectory();

} // namespace userpaths
