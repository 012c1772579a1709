#pragma once

// Starting the program anew in place of the ending one.

#include <string>

namespace relaunch {

// Replaces this process by a fresh run of program, without arguments. The
// new run keeps the process id, its parent, its terminal and its
// environment, so whatever started the program (a script waiting for it, a
// service it uses) sees one run going on. Files this process has open are
// not passed on. Returns only when the new run cannot be started.
void replaceProcess(const std::string &program);

} // namespace relaunch
