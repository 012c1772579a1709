#pragma once

// Starting the program when the operator's desktop session starts.

#include <QString>

namespace autostart {

// Registers (enabled) or removes the program's start with the session.
// Returns false when the registration could not be written or removed.
bool apply(bool enabled);
// The same for another program file (the entry starts program).
bool apply(bool enabled, const QString &program);
bool isEnabled();

// Where the registration lives.
QString entryPath();

// The value of the entry's Exec key that starts program without
// arguments: quoted as one argument, then written as a desktop-entry
// string, so that every character of the path survives.
QString execValue(const QString &program);

} // namespace autostart
