#pragma once

// UDP ports that this process's own SRT listeners hold, or let go of a
// moment ago: the SRT library closes a listener's socket on a thread of
// its own, up to a few seconds after the listener was closed, unless it was
// the last SRT socket of the process. A listener that finds such a port
// taken waits for its predecessor instead of blaming another program.

namespace ownports
{

// A listener of this process has bound port.
void taken(int port);
// That listener is closed (its socket may linger a while).
void released(int port);
// Whether a listener of this process holds port or let go of it lately.
bool heldHere(int port);

} // namespace ownports
