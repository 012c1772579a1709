/*
 * Implements the runtime's trace. A message must pass the global level, is split into lines, and
 * each line goes to every enabled writer whose own level admits it. Three built-in writers exist
 * from construction: console and debug output on standard error, and a file opened on demand in
 * append mode. Callers can register more under their own ids. Writer state sits in one map under a
 * recursive mutex, while the global level is atomic so admits() needs no lock; runtimeTrace()
 * formats printf-style text only after that check.
 */
#include "runtimetrace.h"
#include "textconvert.h"

#include <cstdarg>
#include <ctime>
#include <filesystem>
#include <sys/time.h>
#include <vector>

namespace vcert {

using namespace amf;

namespace {

const wchar_t *levelName(amf_int32 level)
{
    switch (level) {
    case AMF_TRACE_ERROR: return L"Error";
    case AMF_TRACE_WARNING: return L"Warning";
    case AMF_TRACE_INFO: return L"Info";
    case AMF_TRACE_DEBUG: return L"Debug";
    case AMF_TRACE_TRACE: return L"Trace";
    // Any level outside the five named ones is shown as Test.
    default: return L"Test";
    }
}

// "12:34:56.789 Warning [scope] message"
std::string formatLine(amf_int32 level, const wchar_t *scope, const wchar_t *message)
{
    timeval now{};
    gettimeofday(&now, nullptr);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char stamp[32];
    // Milliseconds are the microseconds truncated: 123999 µs prints as .123.
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d ", local.tm_hour, local.tm_min,
                  local.tm_sec, int(now.tv_usec / 1000));
    return stamp + toUtf8(levelName(level)) + " [" + toUtf8(scope) + "] " + toUtf8(message) +
           "\n";
}

std::wstring defaultTracePath()
{
    std::error_code error;
    std::filesystem::path dir = std::filesystem::temp_directory_path(error);
    // If the temp directory cannot be found, /tmp is used instead.
    if (error)
        dir = "/tmp";
    return (dir / "vce-standin-runtime-trace.log").wstring();
}

} // namespace

// Standard error, with an optional mark in front of each line.
class RuntimeTrace::StreamWriter : public RuntimeTrace::LevelledWriter {
public:
    explicit StreamWriter(std::string mark) : mark(std::move(mark)) {}
    void writeLevelled(amf_int32 level, const wchar_t *scope, const wchar_t *message) override
    {
        const std::string line = mark + formatLine(level, scope, message);
        std::fwrite(line.data(), 1, line.size(), stderr);
        // Flushed per line so a line is out before the next one is written.
        std::fflush(stderr);
    }

private:
    std::string mark;
};

// Appends to the trace file, opened at the first line after a path change.
class RuntimeTrace::FileWriter : public RuntimeTrace::LevelledWriter {
public:
    ~FileWriter() override { close(); }
    void writeLevelled(amf_int32 level, const wchar_t *scope, const wchar_t *message) override
    {
        // The file opens on demand; if fopen fails the line is dropped and opening is tried again
        // with the next line.
        if (!stream)
            stream = std::fopen(toUtf8(path).c_str(), "a");
        if (!stream)
            return;
        const std::string line = formatLine(level, scope, message);
        std::fwrite(line.data(), 1, line.size(), stream);
        std::fflush(stream);
    }
    void setPath(const std::wstring &newPath)
    {
        // Closing first makes the next line open the new path.
        close();
        path = newPath;
    }
    const std::wstring &currentPath() const { return path; }

private:
    void close()
    {
        if (stream)
            std::fclose(stream);
        stream = nullptr;
    }

    std::wstring path = defaultTracePath();
    FILE *stream = nullptr;
};

RuntimeTrace &RuntimeTrace::instance()
{
    static RuntimeTrace trace;
    return trace;
}

RuntimeTrace::RuntimeTrace()
    : globalLevel(AMF_TRACE_WARNING), console(new StreamWriter("")),
      debugOutput(new StreamWriter("[debug] ")), file(new FileWriter)
{
    // Console starts enabled, file and debug output disabled; all three, like the global level,
    // admit levels numerically at or below AMF_TRACE_WARNING.
    writers[AMF_TRACE_WRITER_CONSOLE] = {console.get(), console.get(), true, AMF_TRACE_WARNING};
    writers[AMF_TRACE_WRITER_FILE] = {file.get(), file.get(), false, AMF_TRACE_WARNING};
    writers[AMF_TRACE_WRITER_DEBUG_OUTPUT] = {debugOutput.get(), debugOutput.get(), false,
                                              AMF_TRACE_WARNING};
}

RuntimeTrace::~RuntimeTrace() = default;

void RuntimeTrace::Trace(amf_int32 level, const wchar_t *scope, const wchar_t *message)
{
    // The global level is checked before any splitting, so a rejected message costs nothing more.
    if (!admits(level))
        return;
    const wchar_t *scopeText = scope ? scope : L"";
    // One writer call per line.
    std::vector<std::wstring> lines;
    // A null message becomes one empty line.
    std::wstring text = message ? message : L"";
    size_t start = 0;
    // Splits on LF and drops one CR before it. Example: "a\r\nb\n" yields "a" and "b". The loop
    // stops when start reaches the end, so a trailing newline adds no empty line, while an empty
    // message still yields one.
    do {
        size_t end = text.find(L'\n', start);
        std::wstring line = text.substr(start, end == std::wstring::npos ? end : end - start);
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end == std::wstring::npos ? end : end + 1;
    } while (start != std::wstring::npos && start < text.size());

    // Lines are built before the lock is taken; writers then run under it, in the map's id order.
    std::lock_guard<std::recursive_mutex> lock(mutex);
    for (auto &[id, writer] : writers) {
        // A writer takes a line only if its own level is numerically at least the message level.
        if (!writer.enabled || level > writer.level)
            continue;
        for (const std::wstring &line : lines) {
            // Built-in writers receive the level; registered writers get only scope and text
            // through Write.
            if (writer.levelled)
                writer.levelled->writeLevelled(level, scopeText, line.c_str());
            else
                writer.writer->Write(scopeText, line.c_str());
        }
    }
}

amf_int32 RuntimeTrace::SetGlobalLevel(amf_int32 level)
{
    // Returns the level that was in force before.
    return globalLevel.exchange(level);
}

amf_int32 RuntimeTrace::GetGlobalLevel()
{
    return globalLevel;
}

// Callers hold the lock; a null id matches nothing.
RuntimeTrace::Writer *RuntimeTrace::find(const wchar_t *writerId)
{
    if (!writerId)
        return nullptr;
    auto it = writers.find(writerId);
    return it == writers.end() ? nullptr : &it->second;
}

bool RuntimeTrace::EnableWriter(const wchar_t *writerId, bool enable)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    Writer *writer = find(writerId);
    if (!writer)
        return false;
    writer->enabled = enable;
    return true;
}

bool RuntimeTrace::WriterEnabled(const wchar_t *writerId)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    Writer *writer = find(writerId);
    return writer && writer->enabled;
}

amf_int32 RuntimeTrace::SetWriterLevel(const wchar_t *writerId, amf_int32 level)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    Writer *writer = find(writerId);
    if (!writer)
        return AMF_TRACE_NOLOG;
    amf_int32 previous = writer->level;
    writer->level = level;
    return previous;
}

amf_int32 RuntimeTrace::GetWriterLevel(const wchar_t *writerId)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    Writer *writer = find(writerId);
    return writer ? writer->level : amf_int32(AMF_TRACE_NOLOG);
}

void RuntimeTrace::RegisterWriter(const wchar_t *writerId, AMFTraceWriter *writer, bool enable)
{
    if (!writerId || !writer)
        return;
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // A registered writer starts at AMF_TRACE_TEST, and any entry already under that id is
    // overwritten.
    writers[writerId] = {writer, nullptr, enable, AMF_TRACE_TEST};
}

void RuntimeTrace::UnregisterWriter(const wchar_t *writerId)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    Writer *writer = find(writerId);
    // Only entries without a levelled writer are removed, which keeps the built-in ones; an
    // unknown id is ignored.
    if (writer && !writer->levelled)
        writers.erase(writerId);
}

AMF_RESULT RuntimeTrace::SetPath(const wchar_t *path)
{
    if (!path)
        return AMF_INVALID_POINTER;
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // The open file closes now and the new path is opened with the next line.
    file->setPath(path);
    return AMF_OK;
}

AMF_RESULT RuntimeTrace::GetPath(std::wstring *path)
{
    if (!path)
        return AMF_INVALID_POINTER;
    std::lock_guard<std::recursive_mutex> lock(mutex);
    *path = file->currentPath();
    return AMF_OK;
}

const wchar_t *RuntimeTrace::GetResultText(AMF_RESULT result)
{
    switch (result) {
    case AMF_OK: return L"AMF_OK";
    case AMF_FAIL: return L"AMF_FAIL";
    case AMF_UNEXPECTED: return L"AMF_UNEXPECTED";
    case AMF_ACCESS_DENIED: return L"AMF_ACCESS_DENIED";
    case AMF_INVALID_ARG: return L"AMF_INVALID_ARG";
    case AMF_OUT_OF_RANGE: return L"AMF_OUT_OF_RANGE";
    case AMF_OUT_OF_MEMORY: return L"AMF_OUT_OF_MEMORY";
    case AMF_INVALID_POINTER: return L"AMF_INVALID_POINTER";
    case AMF_NO_INTERFACE: return L"AMF_NO_INTERFACE";
    case AMF_NOT_IMPLEMENTED: return L"AMF_NOT_IMPLEMENTED";
    case AMF_NOT_SUPPORTED: return L"AMF_NOT_SUPPORTED";
    case AMF_NOT_FOUND: return L"AMF_NOT_FOUND";
    case AMF_ALREADY_INITIALIZED: return L"AMF_ALREADY_INITIALIZED";
    case AMF_NOT_INITIALIZED: return L"AMF_NOT_INITIALIZED";
    case AMF_INVALID_FORMAT: return L"AMF_INVALID_FORMAT";
    case AMF_WRONG_STATE: return L"AMF_WRONG_STATE";
    case AMF_FILE_NOT_OPEN: return L"AMF_FILE_NOT_OPEN";
    case AMF_NO_DEVICE: return L"AMF_NO_DEVICE";
    case AMF_CODEC_NOT_SUPPORTED: return L"AMF_CODEC_NOT_SUPPORTED";
    case AMF_EOF: return L"AMF_EOF";
    case AMF_REPEAT: return L"AMF_REPEAT";
    case AMF_INPUT_FULL: return L"AMF_INPUT_FULL";
    case AMF_NEED_MORE_INPUT: return L"AMF_NEED_MORE_INPUT";
    }
    // Codes not listed give "Unknown".
    return L"Unknown";
}

void runtimeTrace(amf_int32 level, const wchar_t *scope, const char *format, ...)
{
    RuntimeTrace &trace = RuntimeTrace::instance();
    // Nothing is formatted unless the level is admitted and a format is given.
    if (!trace.admits(level) || !format)
        return;
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf only measures and uses up args, so the second pass that writes needs
    // this copy.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A negative length from a formatting error leaves the text empty, and an empty line is still
    // traced.
    std::string text(length > 0 ? size_t(length) : 0, '\0');
    // The size passed counts the NUL vsnprintf writes; without the extra one the last character
    // would be cut.
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    // The text is read as UTF-8; invalid bytes become U+FFFD.
    trace.Trace(level, scope, fromUtf8(text).c_str());
}

} // namespace vcert
