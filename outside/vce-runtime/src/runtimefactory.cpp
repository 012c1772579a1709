/*
 * Serves as the process-wide factory: it creates contexts, builds components for a context by id,
 * and hands out the trace and debug objects. The factory and debug objects are function-local
 * statics created on first use.
 */
#include "runtimefactory.h"
#include "colorconverter.h"
#include "runtimecontext.h"
#include "runtimedebug.h"
#include "runtimetrace.h"
#include "videoencoderfactory.h"

#include <vceruntime/amfcomponents.h>

#include <cwchar>

namespace vcert {

using namespace amf;

RuntimeDebug &RuntimeDebug::instance()
{
    static RuntimeDebug debug;
    return debug;
}

RuntimeFactory &RuntimeFactory::instance()
{
    static RuntimeFactory factory;
    return factory;
}

AMF_RESULT RuntimeFactory::CreateContext(AMFContext **context)
{
    if (!context)
        return AMF_INVALID_POINTER;
    *context = new RuntimeContext;
    return AMF_OK;
}

AMF_RESULT RuntimeFactory::CreateComponent(AMFContext *context, const wchar_t *componentId,
                                           AMFComponent **component)
{
    if (!context || !componentId || !component)
        return AMF_INVALID_POINTER;
    *component = nullptr;
    // Components need this runtime's own context type; a context from another implementation fails
    // the cast and is refused as a bad argument.
    auto *ours = dynamic_cast<RuntimeContext *>(context);
    if (!ours)
        return AMF_INVALID_ARG;
    // Ids are compared as whole wide strings; both encoder ids go to createVideoEncoder with the
    // id passed on.
    if (std::wcscmp(componentId, AMFVideoConverter) == 0) {
        *component = new ColorConverter(ours);
        return AMF_OK;
    }
    if (std::wcscmp(componentId, AMFVideoEncoderVCE_AVC) == 0 ||
        std::wcscmp(componentId, AMFVideoEncoderHW_HEVC) == 0)
        return createVideoEncoder(ours, componentId, component);
    // An unknown id is traced as a warning and *component stays null.
    runtimeTrace(AMF_TRACE_WARNING, L"Factory", "No component \"%ls\" in this runtime",
                 componentId);
    return AMF_NOT_SUPPORTED;
}

AMF_RESULT RuntimeFactory::GetTrace(AMFTrace **trace)
{
    if (!trace)
        return AMF_INVALID_POINTER;
    *trace = &RuntimeTrace::instance();
    return AMF_OK;
}

AMF_RESULT RuntimeFactory::GetDebug(AMFDebug **debug)
{
    if (!debug)
        return AMF_INVALID_POINTER;
    *debug = &RuntimeDebug::instance();
    return AMF_OK;
}

} // namespace vcert
