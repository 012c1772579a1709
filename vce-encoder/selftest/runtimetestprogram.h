#pragma once

// The runtime test program, run at module load before the runtime is
// loaded into libobs: it drives the runtime in a process of its own, so a
// runtime or driver fault cannot take libobs down. Only how it ends counts.

#include "selftest/testprogramrunner.h"

#include <chrono>
#include <string>

namespace Plugin::AMD {

// Exit statuses of the test program.
enum TestProgramStatus : int {
    TestProgramUsable = 0,
    TestProgramRuntimeFailed = 1, // the runtime could not be loaded or initialised
    TestProgramEncodeFailed = 2,  // some encode test failed
    TestProgramTimedOut = 124,    // its own watchdog ended it
};

// Environment variable that hands the program the runtime's full path.
constexpr const char *TestProgramRuntimeVariable = "VCE_ENCODER_RUNTIME";

// Logs the verdict on how the program ended; true when module load may go
// on.
bool EvaluateTestProgramResult(const TestProgramRunner::Result &result);

// Runs the program (its full path; empty when it was not found) against the
// runtime at runtimePath and evaluates the result.
bool RunRuntimeTestProgram(const std::string &program, const std::string &runtimePath,
                           std::chrono::milliseconds readDeadline = std::chrono::seconds(10),
                           std::chrono::milliseconds exitWait = std::chrono::milliseconds(2000));

} // namespace Plugin::AMD
