#pragma once

// Turns the operator's Ctrl+C and the system's SIGTERM into an ordinary
// request on the application thread.

#include <functional>

class QObject;

namespace termination {

// From now on SIGINT and SIGTERM call handler on context's thread (from the
// event loop, never inside the signal handler). A second signal of the same
// kind ends the process the usual way.
void onRequest(QObject *context, std::function<void()> handler);

} // namespace termination
