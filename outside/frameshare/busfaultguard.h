#pragma once

// Touching the pages of a shared file that another process has cut short
// raises SIGBUS, which would end this process (inside libobs: the whole
// program). Accesses to mapped shared files run through runGuarded, which
// turns such a fault into a false return instead.

namespace frameshare
{

// Runs work(argument). False when it touched a page beyond the end of a
// mapped file; work then stopped at that access. work must not own objects
// with destructors of their own on its stack (they would be skipped).
bool runGuardedCall(void (*work)(void *), void *argument);

// Puts back the handler that was there before this copy of the library
// installed its own, if its own is still the one installed. A libobs module
// that carries the library calls it when it is unloaded: a handler left
// behind would point into code that is gone.
void releaseBusFaultGuard();

template <typename Work> bool runGuarded(Work &&work)
{
    return runGuardedCall([](void *w) { (*static_cast<Work *>(w))(); }, &work);
}

} // namespace frameshare
