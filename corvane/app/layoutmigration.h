#pragma once

// Moves files of the old single-profile layout (everything directly in
// "lumora/basic") into the profile and scene-collection directories.
// Failures are silent: the old files simply stay where they are.

namespace layoutmigration {

// When "lumora/basic" exists and "lumora/basic/profiles" does not: creates
// the profile directory profileName and moves every file of "lumora/basic"
// except scenes.json into it.
void migrateProfiles(const char *profileName);

// When "lumora/basic" exists and "lumora/basic/scenes" does not: creates it
// and renames "lumora/basic/scenes.json" to "<profileName>.json" there.
void migrateSceneCollection(const char *profileName);

} // namespace layoutmigration
