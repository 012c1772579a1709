#pragma once

// The runtime's trace: every message has a level and goes to each enabled
// writer whose level admits it, provided the global level admits it too
// (a message of level L passes a level setting S when L <= S). Built-in
// writers: "Console" (standard error, enabled from the start at
// AMF_TRACE_WARNING), "File" (the trace file, disabled), "DebugOutput"
// (standard error with a "[debug]" mark, disabled). The trace and debug
// objects belong to the runtime and live as long as it is loaded.

#include "amfcore.h"

namespace amf {

enum AMF_TRACE_LEVEL : int {
    AMF_TRACE_ERROR = 0,
    AMF_TRACE_WARNING = 1,
    AMF_TRACE_INFO = 2,
    AMF_TRACE_DEBUG = 3,
    AMF_TRACE_TRACE = 4,
    AMF_TRACE_TEST = 5,
    AMF_TRACE_NOLOG = 100,
};

#define AMF_TRACE_WRITER_CONSOLE L"Console"
#define AMF_TRACE_WRITER_FILE L"File"
#define AMF_TRACE_WRITER_DEBUG_OUTPUT L"DebugOutput"

class AMFTraceWriter {
public:
    virtual ~AMFTraceWriter() = default;
    // message: one line without its end-of-line.
    virtual void Write(const wchar_t *scope, const wchar_t *message) = 0;
    virtual void Flush() = 0;
};

class AMFTrace {
public:
    // Writes one message (used by the runtime itself; callers may too).
    virtual void Trace(amf_int32 level, const wchar_t *scope, const wchar_t *message) = 0;

    virtual amf_int32 SetGlobalLevel(amf_int32 level) = 0; // returns the previous level
    virtual amf_int32 GetGlobalLevel() = 0;
    // Unknown writer ids are ignored (false).
    virtual bool EnableWriter(const wchar_t *writerId, bool enable) = 0;
    virtual bool WriterEnabled(const wchar_t *writerId) = 0;
    virtual amf_int32 SetWriterLevel(const wchar_t *writerId, amf_int32 level) = 0;
    virtual amf_int32 GetWriterLevel(const wchar_t *writerId) = 0;
    // The writer stays the caller's; it is called from any thread that
    // traces, one message at a time. A new writer starts at level
    // AMF_TRACE_TEST.
    virtual void RegisterWriter(const wchar_t *writerId, AMFTraceWriter *writer,
                                bool enable) = 0;
    virtual void UnregisterWriter(const wchar_t *writerId) = 0;
    virtual AMF_RESULT SetPath(const wchar_t *path) = 0; // the "File" writer's file
    virtual AMF_RESULT GetPath(std::wstring *path) = 0;
    // A text such as L"AMF_INPUT_FULL" for every code, L"Unknown" otherwise.
    // The text stays valid while the runtime is loaded.
    virtual const wchar_t *GetResultText(AMF_RESULT result) = 0;

protected:
    virtual ~AMFTrace() = default;
};

class AMFDebug {
public:
    virtual void EnablePerformanceMonitor(bool enable) = 0;
    virtual bool PerformanceMonitorEnabled() = 0;
    virtual void AssertsEnable(bool enable) = 0;
    virtual bool AssertsEnabled() = 0;

protected:
    virtual ~AMFDebug() = default;
};

} // namespace amf
