#pragma once

// Defaults and migrations of the profile's engine settings ("basic.ini").

#include <string>

struct config_data;
typedef struct config_data config_t;

namespace basicconfig {

struct DefaultsContext {
    double devicePixelRatio = 1.0;  // of the main window
    bool pre19Defaults = false;     // global General/Pre19Defaults
    bool pre24_1Defaults = false;   // global General/Pre24.1Defaults
    std::string monitoringDeviceName; // engine text of the default device
    std::string mediaPath;          // default download cache
    std::string videosPath;         // the user's video folder
};

// Rewrites keys of older profile files into their current form; saves when
// anything changed. Returns whether the file changed.
bool migrate(config_t *basic, bool pre24_1Defaults);

// Sets every default of the profile. A missing canvas or output size is
// written as user values (and saved), so the file always holds them.
void setDefaults(config_t *basic, const DefaultsContext &context);

bool save(config_t *basic);

} // namespace basicconfig
