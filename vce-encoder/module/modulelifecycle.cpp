/*
 * Starts the module's parts in order and shuts them down again, logging any exception instead of
 * letting it reach libobs.
 */
#include "module/modulelifecycle.h"

#include "base/pluginlog.h"
#include "capabilities/capabilitymanager.h"
#include "devices/api.h"
#include "module/registerencoders.h"
#include "runtime/amf.h"
#include "selftest/runtimetestprogram.h"

#include <exception>

namespace Plugin::AMD {

bool StartModule(const ModuleFiles &files)
{
    // The test program runs before the runtime is loaded into this process; when it fails, nothing
    // else is started.
    if (!RunRuntimeTestProgram(files.testProgram, files.runtimeLibrary))
        return false;

    try {
        AMF::CreateInstance(files.runtimeLibrary);
        API::InitializeAPIs();
        CapabilityManager::Initialize();
        RegisterEncoders();
        return true;
    } catch (const std::exception &error) {
        PLOG_ERROR("Failed to load due to error: %s", error.what());
    } catch (...) {
        PLOG_ERROR("Failed to load with unknown error.");
    }
    // After a failed start, StopModule finalises every part, including those never started;
    // AMF::DestroyInstance does nothing without an instance.
    StopModule();
    return false;
}

void StopModule()
{
    try {
        CapabilityManager::Finalize();
        API::FinalizeAPIs();
        AMF::DestroyInstance();
    } catch (const std::exception &error) {
        PLOG_ERROR("Failed to unload due to error: %s", error.what());
    } catch (...) {
        PLOG_ERROR("An unexpected unknown exception was thrown during unloading. Please "
                   "report this as a bug.");
    }
}

} // namespace Plugin::AMD
