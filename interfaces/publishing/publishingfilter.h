#pragma once

// The question every filter that publishes a picture answers (the network
// sender's and the frame-sharing module's): the program asks it after
// attaching one to know that the output really works. Each module says in
// its own contract what "sending" means for it. The values are what the
// modules register: rename a constant freely, never change a value.

#include <procedures/proceduredeclaration.h>

namespace publishing
{

// Procedure of the filter: whether it publishes now.
inline constexpr const char *isSending = "is_sending";
// out bool: it publishes.
inline constexpr const char *sending = "sending";
// out string: what it is doing, or what stops it, in words.
inline constexpr const char *state = "state";
inline constexpr const char *isSendingDeclaration =
    "void is_sending(out bool sending, out string state)";
static_assert(procedures::declares(isSendingDeclaration, {isSending, sending, state}));

} // namespace publishing
