#pragma once

// Settings saved by older versions of the module name their values by older
// keys (the parameter table's legacy and renamed names). Their "Version"
// (PackedVersion) says which; afterwards "Version" is 1, so a settings
// object is migrated once.

#include "encoders/parametertable.h"

#include <obs-module.h>

#include <cstdint>

namespace Plugin {
namespace Interface {

using AMD::PackedVersion;

// The version of settings already migrated (and of new ones).
constexpr uint64_t CurrentSettingsVersion = 1;

void MigrateH264Settings(obs_data_t *settings);
void MigrateH265Settings(obs_data_t *settings);

} // namespace Interface
} // namespace Plugin
