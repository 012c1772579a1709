#pragma once

// Helpers for the runtime's tests.

#include <vceruntime/amftrace.h>

#include <mutex>
#include <string>
#include <vector>

// Everything a process writes to standard error (fd 2) while it lives.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    std::string text() const;

private:
    int savedFd = -1;
    std::string path;
};

// A trace writer that keeps what it is given.
class RecordingWriter : public amf::AMFTraceWriter {
public:
    struct Line {
        std::wstring scope, message;
    };
    void Write(const wchar_t *scope, const wchar_t *message) override;
    void Flush() override {}
    std::vector<Line> lines() const;

private:
    mutable std::mutex mutex;
    std::vector<Line> received;
};
