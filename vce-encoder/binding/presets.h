#pragma once

// The presets of the H.264 settings ("Preset"): each fixes a group of
// settings and disables their fields while it is chosen. "Reset to
// defaults" is a one-off action instead: every setting but the API and
// adapter returns to its default, and "Preset" goes back to the empty item
// so the user's next edits are kept.

#include "encoders/parametertable.h"

#include <obs-module.h>

namespace Plugin {
namespace Interface {

using H264Preset = AMD::H264Preset; // the presets, in the parameter table's column order

// Applies the chosen "Preset" to the settings and the fields' enabled state.
void ApplyH264Preset(obs_properties_t *props, obs_data_t *settings);

} // namespace Interface
} // namespace Plugin
