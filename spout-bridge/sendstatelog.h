#pragma once

// Logging of a sender's state: a change is logged once, so a failure that
// lasts (the name held by another process, a full registry, a folder that
// cannot be used) gives one line, not one a frame.

#include <spoutdx.h>

// Logs the state of spout when it differs from logged, and remembers it.
// failure opens the line of a failing state.
void logSendStateChange(const spoutDX &spout, frameshare::SendState &logged,
                        const char *failure);

// Checks and sets the sender's name; a refused name is logged.
bool applySenderName(spoutDX &spout, const char *name);
