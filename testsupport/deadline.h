#pragma once

// How long a test waits for something the machine has to do: a page engine
// starting and drawing a page, libobs rendering, a decoder reaching a state,
// a child program answering. A busy machine (two cores shared with other
// work) can be many times slower than an idle one; a wait returns as soon as
// its condition holds, so a generous limit costs a passing run nothing.

#include <chrono>

inline constexpr std::chrono::seconds kMachineWait{60};
