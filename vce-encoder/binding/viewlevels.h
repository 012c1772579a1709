#pragma once

// Which properties each "View" level shows. A property hidden by the view
// loses its stored value, so it works with its default again.

#include "binding/settingskeys.h"

#include <obs-module.h>

namespace Plugin {
namespace Interface {

// Shows or hides the property (when it exists); hiding removes the stored
// value of its key.
void ShowSetting(obs_properties_t *props, obs_data_t *settings, const char *key, bool shown);

// Every setting of the codec with a view level in the parameter table:
// shown when the view is at least its level.
void ApplyViewLevels(obs_properties_t *props, obs_data_t *settings, AMD::Codec codec,
                     ViewLevel view);

// "View" of the settings.
ViewLevel CurrentView(obs_data_t *settings);

} // namespace Interface
} // namespace Plugin
