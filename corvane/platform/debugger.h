#pragma once

// The attached debugger (or tracer) of this process, if any.

#include <string>

namespace debugger {

// True while a debugger or tracer is attached to the process.
bool attached();

// Hands one line (UTF-8, ending in a line feed) to the debugger.
void write(const std::string &line);

} // namespace debugger
