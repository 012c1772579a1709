#pragma once

// The runtime's trace (see amftrace.h for the rules a caller sees).
//
// The runtime's own code writes through runtimeTrace():
//   runtimeTrace(amf::AMF_TRACE_INFO, L"VideoEncoder", "backend: %s", name);
// The text is formatted only when the global level admits it.

#include <vceruntime/amftrace.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace vcert {

class RuntimeTrace : public amf::AMFTrace {
public:
    // The trace the factory hands out; runtimeTrace() writes to it.
    static RuntimeTrace &instance();

    RuntimeTrace();
    ~RuntimeTrace() override;

    void Trace(amf::amf_int32 level, const wchar_t *scope, const wchar_t *message) override;
    amf::amf_int32 SetGlobalLevel(amf::amf_int32 level) override;
    amf::amf_int32 GetGlobalLevel() override;
    bool EnableWriter(const wchar_t *writerId, bool enable) override;
    bool WriterEnabled(const wchar_t *writerId) override;
    // Unknown writers: nothing changes and the answer is AMF_TRACE_NOLOG.
    amf::amf_int32 SetWriterLevel(const wchar_t *writerId, amf::amf_int32 level) override;
    amf::amf_int32 GetWriterLevel(const wchar_t *writerId) override;
    // Registering an id again replaces its writer; the built-in writers can
    // be disabled but not unregistered.
    void RegisterWriter(const wchar_t *writerId, amf::AMFTraceWriter *writer,
                        bool enable) override;
    void UnregisterWriter(const wchar_t *writerId) override;
    amf::AMF_RESULT SetPath(const wchar_t *path) override;
    amf::AMF_RESULT GetPath(std::wstring *path) override;
    const wchar_t *GetResultText(amf::AMF_RESULT result) override;

    // Whether a message of that level passes the global level.
    bool admits(amf::amf_int32 level) const { return level <= globalLevel; }

    // Writer interface of the built-in writers, which also see the level.
    class LevelledWriter : public amf::AMFTraceWriter {
    public:
        virtual void writeLevelled(amf::amf_int32 level, const wchar_t *scope,
                                   const wchar_t *message) = 0;
        void Write(const wchar_t *scope, const wchar_t *message) override
        {
            writeLevelled(amf::AMF_TRACE_INFO, scope, message);
        }
        void Flush() override {}
    };

private:
    struct Writer {
        amf::AMFTraceWriter *writer = nullptr;
        LevelledWriter *levelled = nullptr; // built-in writers only
        bool enabled = false;
        amf::amf_int32 level = amf::AMF_TRACE_TEST;
    };
    class StreamWriter;
    class FileWriter;

    Writer *find(const wchar_t *writerId);

    // Writers are called under this lock, so a writer that was unregistered
    // is never called afterwards. Recursive: a writer may ask for levels.
    std::recursive_mutex mutex;
    std::atomic<amf::amf_int32> globalLevel;
    std::map<std::wstring, Writer> writers;
    std::unique_ptr<StreamWriter> console, debugOutput;
    std::unique_ptr<FileWriter> file;
};

void runtimeTrace(amf::amf_int32 level, const wchar_t *scope, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

} // namespace vcert
