#pragma once

// Settings saved by older versions of the module name their values by older
// keys. Their "Version" (packed like the runtime's versions, 16 bits per
// part: 1.4.3.5 is 0x0001000400030005) says which; afterwards "Version" is
// 1, so a settings object is migrated once.

#include <obs-module.h>

#include <cstdint>

namespace Plugin {
namespace Interface {

constexpr uint64_t PackedVersion(uint16_t major, uint16_t minor, uint16_t patch, uint16_t build)
{
    return (uint64_t(major) << 48) | (uint64_t(minor) << 32) | (uint64_t(patch) << 16) | build;
}

// The version of settings already migrated (and of new ones).
constexpr uint64_t CurrentSettingsVersion = 1;

void MigrateH264Settings(obs_data_t *settings);
void MigrateH265Settings(obs_data_t *settings);

} // namespace Interface
} // namespace Plugin
