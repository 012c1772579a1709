// Running the runtime test program: shell scripts stand in for it.

#include "selftest/runtimetestprogram.h"

#include "testsupport/logcapture.h"
#include "testsupport/textfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;
using Plugin::AMD::TestProgramRunner;

namespace {

constexpr const char *Critical = "[AMF] A critical error occurred during AMF Testing.";

class TestProgramRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vce-runner-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // An executable shell script with the given body.
    std::string script(const std::string &body, const std::string &name = "program")
    {
        const std::string path = folder + "/" + name;
        writeTextFile(path, "#!/bin/sh\n" + body + "\n");
        chmod(path.c_str(), 0755);
        return path;
    }

    pid_t readPid(const std::string &name) { return pid_t(std::stol(readTextFile(folder + "/" + name))); }

    // Gone for good, or at most a zombie waiting for a parent that is not
    // us.
    static bool notRunning(pid_t pid)
    {
        if (kill(pid, 0) != 0)
            return errno == ESRCH;
        const std::string stat = readTextFile("/proc/" + std::to_string(pid) + "/stat");
        const size_t close = stat.rfind(')');
        return close != std::string::npos && stat.compare(close + 2, 1, "Z") == 0;
    }

    static long secondsSince(std::chrono::steady_clock::time_point start)
    {
        return long(std::chrono::duration_cast<std::chrono::seconds>(
                        std::chrono::steady_clock::now() - start)
                        .count());
    }

    std::string folder;
};

TEST_F(TestProgramRunnerTest, ExitStatusDecidesWhetherLoadingGoesOn)
{
    struct Case {
        const char *body;
        bool proceeds;
        const char *line; // a line the log must hold, or null
    };
    const Case cases[] = {
        {"exit 0", true, nullptr},
        {"exit 1", false, "[AMF] AMF Test failed due to one or more errors."},
        {"exit 2", false, "[AMF] AMF Test failed due to one or more errors."},
        {"exit 124", false, "[AMF] AMF Test timed out."},
        {"exit 7", false, Critical},
        {"exit 255", false, Critical},
        {"kill -9 $$", false, Critical},
        {"kill -SEGV $$", false, Critical},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        LogCapture log;
        EXPECT_EQ(Plugin::AMD::RunRuntimeTestProgram(script(c.body), "/x/runtime.so.1"),
                  c.proceeds);
        if (c.line) {
            EXPECT_TRUE(log.contains(LOG_ERROR, c.line));
        } else {
            for (const LogCapture::Line &line : log.lines())
                EXPECT_GT(line.level, LOG_WARNING) << line.text;
        }
    }
}

TEST_F(TestProgramRunnerTest, LogsEveryChunkOfOutputAtErrorLevelAndPassesTheRuntimePath)
{
    // A descriptor of ours that does not close on exec must not reach the
    // child.
    int ours[2];
    ASSERT_EQ(pipe(ours), 0);
    const std::string program = script("echo \"runtime: $VCE_ENCODER_RUNTIME\"\n"
                                        "head -c 3000 /dev/zero | tr '\\0' x\n"
                                        "echo\n"
                                        "[ -e /proc/$$/fd/" + std::to_string(ours[1]) + " ] && "
                                        "echo inherited\n"
                                        "echo last line\nexit 0");
    LogCapture log;
    const bool proceeds = Plugin::AMD::RunRuntimeTestProgram(program, "/opt/r u n/runtime.so.1");
    close(ours[0]);
    close(ours[1]);
    ASSERT_TRUE(proceeds);

    // Every byte arrives, in chunks; a chunk's final line end is left to
    // the log, which ends each line itself (no empty lines in the log).
    std::string output;
    for (const LogCapture::Line &line : log.lines()) {
        EXPECT_EQ(line.level, LOG_ERROR) << line.text;
        EXPECT_LE(line.text.size(), TestProgramRunner::ChunkSize);
        EXPECT_FALSE(line.text.empty());
        EXPECT_NE(line.text.back(), '\n');
        output += line.text;
    }
    output.erase(std::remove(output.begin(), output.end(), '\n'), output.end());
    EXPECT_EQ(output, "runtime: /opt/r u n/runtime.so.1" + std::string(3000, 'x') + "last line");
}

TEST_F(TestProgramRunnerTest, StuckChildIsKilledAndReapedWithWhatItStarted)
{
    struct Case {
        const char *name;
        std::string body;
        std::chrono::milliseconds readDeadline, exitWait;
        TestProgramRunner::Outcome outcome;
    };
    const std::string writePids = "echo $$ > " + folder + "/pid\n"
                                  "echo started\n";
    const std::string startHelper = "sleep 30 &\n"
                                    "echo $! > " + folder + "/helper\n"
                                    "wait";
    const Case cases[] = {
        // Closes its output, then hangs: the exit wait runs out.
        {"closes and hangs", writePids + "exec >&-\n" + startHelper, 10s, 300ms,
         TestProgramRunner::Outcome::ExitWaitPassed},
        // The helper inherits the output, so the pipe stays open after the
        // script itself would have ended: the read deadline runs out.
        {"keeps its output open", writePids + startHelper, 500ms, 2000ms,
         TestProgramRunner::Outcome::ReadDeadlinePassed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        const auto started = std::chrono::steady_clock::now();
        TestProgramRunner runner(script(c.body), {}, c.readDeadline, c.exitWait);
        const TestProgramRunner::Result result = runner.Run();
        EXPECT_LT(secondsSince(started), 10);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_FALSE(Plugin::AMD::EvaluateTestProgramResult(result));
        EXPECT_TRUE(log.contains(LOG_ERROR, "started"));
        EXPECT_TRUE(log.contains(LOG_ERROR, Critical));

        // Reaped: not even a zombie of ours is left; what it started went
        // too.
        errno = 0;
        EXPECT_NE(kill(readPid("pid"), 0), 0);
        EXPECT_EQ(errno, ESRCH);
        // The helper is not our child: its SIGKILL is delivered, but it may
        // take a moment to end on a busy machine.
        const pid_t helper = readPid("helper");
        for (int i = 0; i < 6000 && !notRunning(helper); ++i) // up to a minute
            std::this_thread::sleep_for(10ms);
        EXPECT_TRUE(notRunning(helper));
    }
}

// A program that never stops writing: the pipe is never empty, and the
// read deadline must still end the wait.
TEST_F(TestProgramRunnerTest, ChildThatNeverStopsWritingIsStoppedAtTheReadDeadline)
{
    // Counted, not kept (the flood would fill memory), and slower than the
    // child writes, as a log to a file on a busy machine can be.
    static std::atomic<long> lines{0};
    log_handler_t previous = nullptr;
    void *previousParam = nullptr;
    base_get_log_handler(&previous, &previousParam);
    base_set_log_handler(
        [](int, const char *, va_list, void *) {
            ++lines;
            std::this_thread::sleep_for(100us);
        },
        nullptr);

    const auto started = std::chrono::steady_clock::now();
    TestProgramRunner runner(script("exec yes corvane"), {}, 300ms, 300ms);
    const TestProgramRunner::Result result = runner.Run();
    base_set_log_handler(previous, previousParam);

    EXPECT_LT(secondsSince(started), 10);
    EXPECT_EQ(result.outcome, TestProgramRunner::Outcome::ReadDeadlinePassed);
    EXPECT_GT(lines.load(), 0);
}

TEST_F(TestProgramRunnerTest, ProgramThatCannotStartFailsTheLoad)
{
    const std::string notExecutable = folder + "/plain";
    writeTextFile(notExecutable, "exit 0\n");
    const std::string paths[] = {"", folder + "/missing", notExecutable, folder};
    for (const std::string &path : paths) {
        SCOPED_TRACE(path);
        LogCapture log;
        EXPECT_FALSE(Plugin::AMD::RunRuntimeTestProgram(path, "/x/runtime.so.1"));
        EXPECT_TRUE(log.contains(LOG_ERROR, "[AMF] Failed to start AMF test subprocess."));
        EXPECT_FALSE(log.contains(Critical));
    }
}

TEST_F(TestProgramRunnerTest, NoDescriptorLeftForThePipeFailsTheLoad)
{
    const std::string program = script("exit 0");
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    // The lowest free descriptor becomes the limit: nothing more can open.
    int lowestFree = 0;
    while (fcntl(lowestFree, F_GETFD) != -1)
        ++lowestFree;
    rlimit tight = limit;
    tight.rlim_cur = rlim_t(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    LogCapture log;
    const bool proceeds = Plugin::AMD::RunRuntimeTestProgram(program, "/x/runtime.so.1");
    setrlimit(RLIMIT_NOFILE, &limit);
    EXPECT_FALSE(proceeds);
    EXPECT_TRUE(log.contains(LOG_ERROR, "[AMF] Failed to create pipes for AMF test."));
}

} // namespace
