#pragma once

// The runtime's entry: the factory and the two exported functions.
//
// The stand-in runtime is the shared library "vce-standin-runtime.so.1";
// callers load it by full path (it is installed beside the encoder module)
// and look up the two entry points below. It also exports the text
// "VCERuntimeProductVersion" (a NUL-terminated char array), the library's
// product version; a library without it has no product version text.

#include "amfcomponent.h"
#include "amfcontext.h"
#include "amftrace.h"

namespace amf {

// The version this interface describes; AMFInit refuses a request above it.
constexpr amf_uint64 AMF_FULL_VERSION = AMFMakeVersion(1, 4, 30, 0);

class AMFFactory {
public:
    virtual AMF_RESULT CreateContext(AMFContext **context) = 0;
    // Component ids: see amfcomponents.h. AMF_NOT_SUPPORTED for an id the
    // runtime does not know or a codec the context's device cannot encode,
    // AMF_NOT_INITIALIZED for an encoder on a context without a device.
    virtual AMF_RESULT CreateComponent(AMFContext *context, const wchar_t *componentId,
                                       AMFComponent **component) = 0;
    virtual AMF_RESULT GetTrace(AMFTrace **trace) = 0;
    virtual AMF_RESULT GetDebug(AMFDebug **debug) = 0;

protected:
    virtual ~AMFFactory() = default;
};

} // namespace amf

#define AMF_QUERY_VERSION_FUNCTION_NAME "AMFQueryVersion"
#define AMF_INIT_FUNCTION_NAME "AMFInit"
#define AMF_PRODUCT_VERSION_SYMBOL "VCERuntimeProductVersion"
#define AMF_STANDIN_LIBRARY_NAME "vce-standin-runtime.so.1"

extern "C" {
typedef amf::AMF_RESULT (*AMFQueryVersion_Fn)(amf::amf_uint64 *version);
// The factory belongs to the runtime (never released by the caller).
typedef amf::AMF_RESULT (*AMFInit_Fn)(amf::amf_uint64 version, amf::AMFFactory **factory);
}
