/*
 * Test helpers. StderrCapture points fd 2 at a temporary file for its lifetime and restores it
 * afterwards. RecordingWriter keeps every trace line under a mutex, so tracing threads and the
 * test can read and write it together.
 */
#include "runtimetestsupport.h"

#include "testsupport/textfiles.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

StderrCapture::StderrCapture()
{
    char name[] = "/tmp/vce-runtime-stderr-XXXXXX";
    int fd = mkstemp(name);
    path = name;
    // Flushing first sends text buffered before the swap to the old standard error.
    std::fflush(stderr);
    savedFd = dup(2);
    dup2(fd, 2);
    close(fd);
}

StderrCapture::~StderrCapture()
{
    std::fflush(stderr);
    dup2(savedFd, 2);
    close(savedFd);
    unlink(path.c_str());
}

std::string StderrCapture::text() const
{
    std::fflush(stderr);
    return readTextFile(path);
}

void RecordingWriter::Write(const wchar_t *scope, const wchar_t *message)
{
    std::lock_guard<std::mutex> lock(mutex);
    received.push_back({scope ? scope : L"(null)", message ? message : L"(null)"});
}

std::vector<RecordingWriter::Line> RecordingWriter::lines() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return received;
}
