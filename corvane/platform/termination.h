#pragma once

// Turns the operator's Ctrl+C and the system's SIGTERM into an ordinary
// request on the application thread.

#include <functional>

class QObject;

namespace termination {

// From now on SIGINT and SIGTERM call handler on context's thread (from the
// event loop, never inside the signal handler), once. A further signal a
// second and a half or more after the first ends the process the usual way
// (for a shut-down that hangs); signals arriving together count as one.
void onRequest(QObject *context, std::function<void()> handler);

} // namespace termination
