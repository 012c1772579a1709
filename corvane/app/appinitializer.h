#pragma once

// Prepares the user tree and the global configuration before the engine
// starts: directories, global.ini with its defaults and migrations, the
// engine texts, the profile defaults and the migration of old layouts.

#include <memory>
#include <string>

#include <util/text-lookup.h>
#include <util/util.hpp>

struct TextLookupDeleter {
    void operator()(lookup_t *lookup) const { text_lookup_destroy(lookup); }
};
using TextLookupPtr = std::unique_ptr<lookup_t, TextLookupDeleter>;

struct AppInitResult {
    ConfigFile globalConfig;
    TextLookupPtr textLookup;
    std::string language;
};

// Throws StartupError with the message the operator sees.
AppInitResult initializeApplication();
