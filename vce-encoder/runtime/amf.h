#pragma once

// The process-wide handle on the media-framework runtime: loads the runtime
// library by its full path, checks its version, initialises it and hands
// its factory, trace and debug objects to the rest of the module. The
// runtime's own trace reaches the libobs log only through our writer.

#include <vceruntime/amffactory.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Plugin::AMD {

class CustomWriter;

class AMF {
public:
    // The interface version the module is built for; older runtimes are
    // refused.
    static constexpr uint64_t CompiledVersion = amf::AMFMakeVersion(1, 4, 14, 0);
    // Id of our writer in the runtime's trace.
    static constexpr const wchar_t *WriterId = L"OBSWriter";

    // Creates the instance when there is none. Raises std::runtime_error
    // when the runtime cannot be used; nothing stays loaded then.
    static void CreateInstance(const std::string &libraryPath);
    // Null before CreateInstance and after DestroyInstance.
    static AMF *GetInstance();
    // Does nothing without an instance.
    static void DestroyInstance();

    amf::AMFFactory *GetFactory();
    amf::AMFTrace *GetTrace();
    amf::AMFDebug *GetDebug();
    uint64_t GetRuntimeVersion();
    // The library's product version text; empty when it has none.
    std::string GetProductVersion();

    // Detailed runtime trace (everything, at debug level in the log) or
    // only warnings and errors. Global: the last call wins.
    void SetDebugTrace(bool enable);

    AMF(const AMF &) = delete;
    AMF &operator=(const AMF &) = delete;

private:
    explicit AMF(const std::string &libraryPath);
    ~AMF();

    struct LibraryCloser {
        void operator()(void *handle) const;
    };

    std::unique_ptr<void, LibraryCloser> library;
    uint64_t compiledVersion = 0;
    uint64_t runtimeVersion = 0;
    std::string productVersion;
    AMFQueryVersion_Fn queryVersion = nullptr;
    AMFInit_Fn init = nullptr;
    amf::AMFFactory *factory = nullptr;
    amf::AMFTrace *trace = nullptr;
    amf::AMFDebug *debug = nullptr;
    std::unique_ptr<CustomWriter> writer;
};

} // namespace Plugin::AMD
