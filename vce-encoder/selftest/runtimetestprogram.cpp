/*
 * Turns how the test program ended into a logged verdict: only exit status 0 lets module load go
 * on. RunRuntimeTestProgram starts the program through TestProgramRunner with the runtime path in
 * the environment and hands the result to EvaluateTestProgramResult.
 */
#include "selftest/runtimetestprogram.h"

#include "base/pluginlog.h"

#include <cstring>

namespace Plugin::AMD {

bool EvaluateTestProgramResult(const TestProgramRunner::Result &result)
{
    using Outcome = TestProgramRunner::Outcome;
    switch (result.outcome) {
    case Outcome::PipeNotCreated:
        PLOG_ERROR("Failed to create pipes for AMF test.");
        return false;
    case Outcome::NotStarted:
        PLOG_ERROR("Failed to start AMF test subprocess.");
        // For NotStarted the code is an errno value, for example ENOENT when no program path was
        // given.
        PLOG_ERROR("The AMF test program could not be started: %s", strerror(result.code));
        return false;
    case Outcome::Exited:
        switch (result.code) {
        case TestProgramUsable:
            return true;
        case TestProgramRuntimeFailed:
        case TestProgramEncodeFailed:
            PLOG_ERROR("AMF Test failed due to one or more errors.");
            return false;
        case TestProgramTimedOut:
            PLOG_ERROR("AMF Test timed out.");
            return false;
        // An unknown exit status breaks out so the closing critical-error line is logged as well.
        default:
            PLOG_ERROR("The AMF test program ended with exit status %d.", result.code);
            break;
        }
        break;
    case Outcome::Signalled:
        PLOG_ERROR("The AMF test program was ended by signal %d.", result.code);
        break;
    case Outcome::ReadDeadlinePassed:
        PLOG_ERROR("The AMF test program kept its output open too long and was stopped.");
        break;
    case Outcome::ExitWaitPassed:
        PLOG_ERROR("The AMF test program did not exit after closing its output and was "
                   "stopped.");
        break;
    }
    // Reached by an unknown exit status, a signal and both deadlines; the known failures return
    // before it.
    PLOG_ERROR("A critical error occurred during AMF Testing.");
    return false;
}

bool RunRuntimeTestProgram(const std::string &program, const std::string &runtimePath,
                           std::chrono::milliseconds readDeadline,
                           std::chrono::milliseconds exitWait)
{
    // The runtime path replaces any VCE_ENCODER_RUNTIME inherited from this process.
    TestProgramRunner runner(program, {{TestProgramRuntimeVariable, runtimePath}},
                             readDeadline, exitWait);
    return EvaluateTestProgramResult(runner.Run());
}

} // namespace Plugin::AMD
