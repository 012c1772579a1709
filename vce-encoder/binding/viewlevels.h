#pragma once

// Which properties each "View" level shows. A property hidden by the view
// loses its stored value, so it works with its default again.

#include "binding/settingskeys.h"

#include <obs-module.h>

#include <cstdint>
#include <vector>

namespace Plugin {
namespace Interface {

struct ViewLevelEntry {
    const char *key;
    ViewLevel level; // the lowest level that shows the property
};

// In dialog order; may name keys without a property (they are skipped).
const std::vector<ViewLevelEntry> &H264ViewLevels();
const std::vector<ViewLevelEntry> &H265ViewLevels();

// Shows or hides the property (when it exists); hiding removes the stored
// value of its key.
void ShowSetting(obs_properties_t *props, obs_data_t *settings, const char *key, bool shown);

// Every entry of the table: shown when the view is at least its level.
void ApplyViewLevels(obs_properties_t *props, obs_data_t *settings,
                     const std::vector<ViewLevelEntry> &table, ViewLevel view);

// "View" of the settings.
ViewLevel CurrentView(obs_data_t *settings);

} // namespace Interface
} // namespace Plugin
