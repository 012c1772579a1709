// The log as a tracer of the process sees it: the program runs in a child
// process whose parent traces it, with its standard error in a file.

#include "applog.h"

#include "testsupport/textfiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <util/base.h>

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the program's log in a child (traced or not) that writes one debug
// and one information line; returns what reached its standard error, or
// nothing when the child could not be run as asked.
std::optional<std::string> childStandardError(const QTemporaryDir &dir, bool traced)
{
    const std::string errPath = dir.filePath(QStringLiteral("stderr.txt")).toStdString();
    const std::string logs = dir.filePath(QStringLiteral("logs")).toStdString();
    ::mkdir(logs.c_str(), 0700);
    ::unlink(errPath.c_str());

    const pid_t child = ::fork();
    if (child == 0) {
        if (traced && ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(3);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, STDERR_FILENO);
        AppLog log;
        if (!log.open(logs, 10))
            ::_exit(4);
        blog(LOG_DEBUG, "debug line for the tracer");
        blog(LOG_INFO, "information line for the tracer");
        ::_exit(0);
    }
    int status = 0;
    for (;;) {
        if (::waitpid(child, &status, 0) != child)
            return std::nullopt;
        if (WIFSTOPPED(status)) { // a traced child stops at each signal
            ::ptrace(PTRACE_CONT, child, nullptr,
                     reinterpret_cast<void *>(intptr_t(WSTOPSIG(status))));
            continue;
        }
        break;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return readTextFile(errPath);
}

} // namespace

TEST(AppLog, EveryLineIsCopiedToATracerFromTheFirstOn)
{
    QTemporaryDir dir;
    const std::optional<std::string> traced = childStandardError(dir, true);
    ASSERT_TRUE(traced.has_value()) << "could not trace a child process here";
    EXPECT_NE(traced->find("debug line for the tracer\n"), std::string::npos) << *traced;
    EXPECT_NE(traced->find("information line for the tracer\n"), std::string::npos) << *traced;

    const std::optional<std::string> alone = childStandardError(dir, false);
    ASSERT_TRUE(alone.has_value());
    EXPECT_EQ(alone->find("for the tracer"), std::string::npos) << *alone;
}
