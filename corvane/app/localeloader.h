#pragma once

// Loads the engine texts: "locale/en-US.ini" first, then the configured
// language's file on top of it.

#include <string>

struct config_data;
typedef struct config_data config_t;
struct text_lookup;
typedef struct text_lookup lookup_t;

struct LoadedLocale {
    std::string language; // "en-US" when none is configured
    lookup_t *lookup = nullptr; // owned by the caller
};

// The configured interface language (General/Language), or "en-US".
std::string configuredLanguage(config_t *globalConfig);

// Throws StartupError("Failed to load locale") when the base file is
// missing or unreadable. A missing or broken file of the configured
// language is only logged.
LoadedLocale loadLocale(config_t *globalConfig);
