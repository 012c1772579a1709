#pragma once

// The web-page module renders pages in helper processes of its page engine.
// Resetting the account's page ends them (they hold the page's storage).

#include <sys/types.h>

#include <vector>

namespace webrenderers {

// The page renderer processes that belong to this program right now.
std::vector<pid_t> ownRenderers();

// Ends every page renderer process that belongs to this program; other
// programs' processes are never touched. No renderer running is fine.
// Returns how many were ended.
int endOwnRenderers();

} // namespace webrenderers
