#pragma once

// The program's version, from the build's project version.

#ifndef CORVANE_VERSION
#error "CORVANE_VERSION comes from the build (the corvane_base target)"
#endif

constexpr const char *programVersion = CORVANE_VERSION;
