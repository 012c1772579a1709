#pragma once

#include <QString>

struct config_data;
typedef struct config_data config_t;

namespace mediadirectory {

// The folder that holds the downloaded server files: the profile's
// General/MediaPath, or, when that is empty or inside "Program Files",
// <per-user data>/corvane/serverFiles, which is then written back. The
// folder is created when missing.
QString settle(config_t *basicConfig);

} // namespace mediadirectory
