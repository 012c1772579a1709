// A runtime library for the loader's tests, built in several variants
// (runtime/CMakeLists.txt): the version it reports, entry points left out,
// a version query or initialisation that fails, no product version text.
// Initialisation is handed on to the real runtime, so a variant that loads
// gives a working factory.

#include <vceruntime/amffactory.h>

#include <dlfcn.h>

#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))

#ifndef FIXTURE_NO_QUERY
FIXTURE_EXPORT amf::AMF_RESULT AMFQueryVersion(amf::amf_uint64 *version)
{
#ifdef FIXTURE_QUERY_FAILS
    (void)version;
    return amf::AMF_UNEXPECTED;
#else
    *version = FIXTURE_VERSION;
    return amf::AMF_OK;
#endif
}
#endif

#ifndef FIXTURE_NO_INIT
FIXTURE_EXPORT amf::AMF_RESULT AMFInit(amf::amf_uint64 version, amf::AMFFactory **factory)
{
#ifdef FIXTURE_INIT_FAILS
    (void)version;
    (void)factory;
    return amf::AMF_NO_DEVICE;
#else
    static void *runtime = dlopen(STANDIN_RUNTIME, RTLD_NOW | RTLD_LOCAL);
    auto init = runtime ? reinterpret_cast<AMFInit_Fn>(dlsym(runtime, AMF_INIT_FUNCTION_NAME))
                        : nullptr;
    return init ? init(version, factory) : amf::AMF_FAIL;
#endif
}
#endif

#ifndef FIXTURE_NO_PRODUCT_VERSION
FIXTURE_EXPORT const char VCERuntimeProductVersion[] = "fixture 1.4.14";
#endif
