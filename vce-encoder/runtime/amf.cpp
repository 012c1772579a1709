/*
 * Keeps one process-wide AMF object behind a mutex. Its constructor opens the runtime library by
 * full path, reads its product version, checks its interface version against CompiledVersion,
 * initialises it, fetches its trace and debug objects and hooks our writer into the trace. Any
 * failing step throws, and the members made so far are destroyed, which closes the library. The
 * destructor unhooks the writer before closing the library, and SetDebugTrace chooses how much
 * trace passes.
 */
#include "runtime/amf.h"

#include "base/pluginlog.h"
#include "runtime/customwriter.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>

namespace Plugin::AMD {

namespace {

// Set and cleared only under instanceMutex.
std::mutex instanceMutex;
AMF *instance = nullptr;

// The product version text is only shown in the log; a longer one is cut.
constexpr size_t MaximumProductVersionLength = 1023;

// dlerror returns the last loader error and clears it, or returns null when none happened since
// the last call. The constructor therefore calls dlerror before each step, so a stale error is
// never reported.
std::string LastLoaderError()
{
    const char *error = dlerror();
    return error ? error : "unknown error";
}

// Where the runtime's file writer would write (it stays disabled).
std::wstring TraceFilePath()
{
    std::error_code error;
    // The error_code overload reports failure instead of throwing, for example when no temp folder
    // can be found; /tmp is used then.
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error)
        folder = "/tmp";
    return (folder / "AMFTrace.log").wstring();
}

} // namespace

void AMF::LibraryCloser::operator()(void *handle) const
{
    dlclose(handle);
}

// A second call while an instance exists keeps the first one, whatever path it gets. A throwing
// constructor leaves instance null.
void AMF::CreateInstance(const std::string &libraryPath)
{
    std::lock_guard<std::mutex> lock(instanceMutex);
    if (!instance)
        instance = new AMF(libraryPath);
}

AMF *AMF::GetInstance()
{
    std::lock_guard<std::mutex> lock(instanceMutex);
    return instance;
}

void AMF::DestroyInstance()
{
    std::lock_guard<std::mutex> lock(instanceMutex);
    delete instance;
    instance = nullptr;
}

AMF::AMF(const std::string &libraryPath)
{
    PLOG_DEBUG("<%s> Initializing...", "Plugin::AMD::AMF::AMF");
    compiledVersion = CompiledVersion;

    // Our own runtime, by full path only: a runtime of the same interface
    // names installed on the system must never be picked up instead.
    dlerror();
    // RTLD_LOCAL keeps the runtime's symbols out of the global namespace. RTLD_NOW resolves all of
    // its symbols here, so a library with unresolved ones fails now rather than later.
    library.reset(dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!library)
        throw std::runtime_error(Plugin::Format("Unable to load '%s', error %s.",
                                                libraryPath.c_str(),
                                                LastLoaderError().c_str()));
    PLOG_DEBUG("<%s> Loaded '%s'.", "Plugin::AMD::AMF::AMF", libraryPath.c_str());

    // The product version symbol is optional; strnlen reads at most 1023 characters of it.
    if (const auto *text = static_cast<const char *>(
            dlsym(library.get(), AMF_PRODUCT_VERSION_SYMBOL)))
        productVersion.assign(text, strnlen(text, MaximumProductVersionLength));

    dlerror();
    queryVersion = reinterpret_cast<AMFQueryVersion_Fn>(
        dlsym(library.get(), AMF_QUERY_VERSION_FUNCTION_NAME));
    if (!queryVersion)
        throw std::runtime_error(Plugin::Format(
            "Incompatible AMF Runtime (could not find '%s'), error %s.",
            AMF_QUERY_VERSION_FUNCTION_NAME, LastLoaderError().c_str()));
    // runtimeVersion is filled here and used both for the version check and for init.
    amf::AMF_RESULT result = queryVersion(&runtimeVersion);
    if (result != amf::AMF_OK)
        throw std::runtime_error(
            Plugin::Format("Querying Version failed, error code %d.", int(result)));

    if (runtimeVersion < compiledVersion) {
        PLOG_ERROR("The detected AMF runtime is too old, please update your drivers.");
        throw std::runtime_error("AMF Runtime is outdated.");
    }

    dlerror();
    init = reinterpret_cast<AMFInit_Fn>(dlsym(library.get(), AMF_INIT_FUNCTION_NAME));
    if (!init)
        throw std::runtime_error(Plugin::Format(
            "Incompatible AMF Runtime (could not find '%s'), error %s.",
            AMF_INIT_FUNCTION_NAME, LastLoaderError().c_str()));
    result = init(runtimeVersion, &factory);
    // A success code with a null factory is refused as well, because the next calls go through the
    // factory.
    if (result != amf::AMF_OK || !factory)
        throw std::runtime_error(Plugin::Format(
            "Initializing AMF Library failed, error code %d.", int(result)));
    PLOG_DEBUG("<%s> AMF Library initialized.", "Plugin::AMD::AMF::AMF");

    result = factory->GetTrace(&trace);
    if (result != amf::AMF_OK || !trace)
        throw std::runtime_error(Plugin::Format(
            "Retrieving AMF Trace class failed, error code %d.", int(result)));
    result = factory->GetDebug(&debug);
    if (result != amf::AMF_OK || !debug)
        throw std::runtime_error(Plugin::Format(
            "Retrieving AMF Debug class failed, error code %d.", int(result)));

    writer = std::make_unique<CustomWriter>();
    // The writer object stays ours and the runtime only gets its address, so the destructor has to
    // unregister it.
    trace->RegisterWriter(WriterId, writer.get(), true);

    // Starts with warnings and errors only.
    SetDebugTrace(false);

    // %.*s with the text's size prints productVersion exactly, including when it is empty.
    PLOG_INFO("Version %d.%d.%d loaded (Compiled: %d.%d.%d.%d, Runtime: %d.%d.%d.%d, "
              "Library: %.*s).",
              VCE_ENCODER_VERSION_MAJOR, VCE_ENCODER_VERSION_MINOR,
              VCE_ENCODER_VERSION_PATCH, amf::AMFVersionMajor(compiledVersion),
              amf::AMFVersionMinor(compiledVersion), amf::AMFVersionRelease(compiledVersion),
              amf::AMFVersionBuild(compiledVersion), amf::AMFVersionMajor(runtimeVersion),
              amf::AMFVersionMinor(runtimeVersion), amf::AMFVersionRelease(runtimeVersion),
              amf::AMFVersionBuild(runtimeVersion), int(productVersion.size()),
              productVersion.c_str());
    PLOG_DEBUG("<%s> Initialized.", "Plugin::AMD::AMF::AMF");
}

AMF::~AMF()
{
    PLOG_DEBUG("<%s> Finalizing.", "Plugin::AMD::AMF::~AMF");
    if (library) {
        // The writer goes before the library: the runtime must not call
        // into it afterwards. Factory, trace and debug belong to the
        // runtime and go with it.
        if (writer) {
            if (trace)
                trace->UnregisterWriter(WriterId);
            writer.reset();
        }
        library.reset();
    }
    PLOG_DEBUG("<%s> Finalized.", "Plugin::AMD::AMF::~AMF");
    factory = nullptr;
    trace = nullptr;
    debug = nullptr;
    queryVersion = nullptr;
    init = nullptr;
    runtimeVersion = compiledVersion = 0;
    productVersion.clear();
}

amf::AMFFactory *AMF::GetFactory()
{
    return factory;
}

amf::AMFTrace *AMF::GetTrace()
{
    return trace;
}

amf::AMFDebug *AMF::GetDebug()
{
    return debug;
}

uint64_t AMF::GetRuntimeVersion()
{
    return runtimeVersion;
}

std::string AMF::GetProductVersion()
{
    return productVersion;
}

void AMF::SetDebugTrace(bool enable)
{
    // Throws instead of dereferencing a null trace or debug object.
    if (!trace)
        throw std::runtime_error("called without a AMFTrace object!");
    if (!debug)
        throw std::runtime_error("called without a AMFDebug object!");

    // The runtime's own writers stay silent: its trace reaches the log only
    // through ours.
    trace->EnableWriter(AMF_TRACE_WRITER_CONSOLE, false);
    trace->SetWriterLevel(AMF_TRACE_WRITER_CONSOLE, amf::AMF_TRACE_NOLOG);
    trace->EnableWriter(AMF_TRACE_WRITER_FILE, false);
    trace->SetWriterLevel(AMF_TRACE_WRITER_FILE, amf::AMF_TRACE_NOLOG);
    trace->SetPath(TraceFilePath().c_str());
    trace->EnableWriter(AMF_TRACE_WRITER_DEBUG_OUTPUT, false);
    trace->SetWriterLevel(AMF_TRACE_WRITER_DEBUG_OUTPUT, amf::AMF_TRACE_NOLOG);

    debug->AssertsEnable(enable);
    debug->EnablePerformanceMonitor(enable);

    // Example: enable false sets the global level and our writer's level to AMF_TRACE_WARNING, and
    // turns off asserts and the performance monitor.
    const amf::amf_int32 level = enable ? amf::AMF_TRACE_TEST : amf::AMF_TRACE_WARNING;
    trace->SetGlobalLevel(level);
    trace->SetWriterLevel(WriterId, level);
}

} // namespace Plugin::AMD
