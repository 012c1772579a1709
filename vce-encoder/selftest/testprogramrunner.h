#pragma once

// Runs a program as a child process and collects how it ended: no
// arguments, extra environment variables on top of ours, standard input and
// error shared with this process, standard output read through a pipe and
// logged chunk by chunk (error level, as the program writes it). Reading
// stops when the child closes its output or at the read deadline; then the
// child has the exit wait to end. A child that misses either is killed with
// its process group and reaped, so none is ever left behind.

#include <chrono>
#include <map>
#include <string>

namespace Plugin::AMD {

class TestProgramRunner {
public:
    enum class Outcome {
        Exited,             // code holds the exit status
        Signalled,          // code holds the signal that ended it
        ReadDeadlinePassed, // output still open at the deadline: killed
        ExitWaitPassed,     // output closed, still running after the wait: killed
        PipeNotCreated,
        NotStarted,         // missing or not executable: code holds errno
    };
    struct Result {
        Outcome outcome = Outcome::NotStarted;
        int code = 0;
    };

    // Largest piece of output read (and logged) at once.
    static constexpr size_t ChunkSize = 1024;

    TestProgramRunner(std::string program, std::map<std::string, std::string> environment,
                      std::chrono::milliseconds readDeadline,
                      std::chrono::milliseconds exitWait);

    Result Run();

private:
    std::string program;
    std::map<std::string, std::string> environment;
    std::chrono::milliseconds readDeadline;
    std::chrono::milliseconds exitWait;
};

} // namespace Plugin::AMD
