#pragma once

// Starting the program when the operator's desktop session starts.

#include <QString>

namespace autostart {

// Registers (enabled) or removes the program's start with the session.
// Returns false when the registration could not be written or removed.
bool apply(bool enabled);
bool isEnabled();

// Where the registration lives.
QString entryPath();

} // namespace autostart
