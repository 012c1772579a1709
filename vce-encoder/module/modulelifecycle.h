#pragma once

// Start-up and shut-down of the module's parts, in their order: the
// runtime test program, the runtime, the device APIs, the capability
// manager, the encoders' registration; shut-down in reverse.

#include <string>

namespace Plugin::AMD {

struct ModuleFiles {
    std::string runtimeLibrary; // full path of the runtime library
    std::string testProgram;    // full path of the test program; empty when missing
};

// True when the module is usable. On failure everything started is shut
// down again (libobs does not unload a module whose load failed).
bool StartModule(const ModuleFiles &files);
void StopModule();

} // namespace Plugin::AMD
