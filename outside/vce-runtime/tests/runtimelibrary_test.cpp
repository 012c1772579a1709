// The built library loaded as callers load it: by full path, through its
// entry points only.
#include <vceruntime/amfcomponents.h>
#include <vceruntime/amffactory.h>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

using namespace amf;

namespace {

// Loads the built library anew for each test. RTLD_NOW makes unresolved symbols fail at load time,
// and RTLD_LOCAL keeps the library's symbols out of the global namespace. Only the two exported
// entry points are resolved.
class RuntimeLibraryTest : public testing::Test {
protected:
    void SetUp() override
    {
        library = dlopen(VCE_RUNTIME_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        // dlerror's text explains a failed load in the test output.
        ASSERT_NE(library, nullptr) << dlerror();
        queryVersion = reinterpret_cast<AMFQueryVersion_Fn>(
            dlsym(library, AMF_QUERY_VERSION_FUNCTION_NAME));
        init = reinterpret_cast<AMFInit_Fn>(dlsym(library, AMF_INIT_FUNCTION_NAME));
        ASSERT_NE(queryVersion, nullptr);
        ASSERT_NE(init, nullptr);
    }
    void TearDown() override
    {
        // SetUp may have stopped at its first assertion with no library, so only an opened one is
        // closed.
        if (library)
            dlclose(library);
    }

    void *library = nullptr;
    AMFQueryVersion_Fn queryVersion = nullptr;
    AMFInit_Fn init = nullptr;
};

} // namespace

TEST_F(RuntimeLibraryTest, EntryPointsReportTheVersionAndRefuseNewerRequests)
{
    // The library path given to the build must name the library under this macro.
    EXPECT_TRUE(std::string(VCE_RUNTIME_LIBRARY_PATH).find(AMF_STANDIN_LIBRARY_NAME) !=
                std::string::npos);
    amf_uint64 version = 0;
    ASSERT_EQ(queryVersion(&version), AMF_OK);
    EXPECT_EQ(version, AMF_FULL_VERSION);
    EXPECT_EQ(queryVersion(nullptr), AMF_INVALID_POINTER);

    auto *product = static_cast<const char *>(dlsym(library, AMF_PRODUCT_VERSION_SYMBOL));
    ASSERT_NE(product, nullptr);
    // rfind with position 0 is true only when the product string starts with this prefix.
    EXPECT_EQ(std::string(product).rfind("1.4.30.0", 0), 0u) << product;

    struct Case {
        amf_uint64 requested;
        AMF_RESULT expected;
    };
    // Older versions within the same major are accepted. Anything newer than the library's own
    // full version, including a higher major, is refused.
    const Case cases[] = {
        {AMF_FULL_VERSION, AMF_OK},
        {AMFMakeVersion(1, 4, 14, 0), AMF_OK},
        {AMF_FULL_VERSION + 1, AMF_NOT_SUPPORTED},
        {AMFMakeVersion(2, 0, 0, 0), AMF_NOT_SUPPORTED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.requested);
        // The factory pointer is primed with garbage so the check sees it set to null on refusal.
        AMFFactory *factory = reinterpret_cast<AMFFactory *>(1);
        EXPECT_EQ(init(c.requested, &factory), c.expected);
        EXPECT_EQ(factory != nullptr, c.expected == AMF_OK);
    }
    EXPECT_EQ(init(AMF_FULL_VERSION, nullptr), AMF_INVALID_POINTER);

    // Nothing of the runtime's inside is visible to the process.
    EXPECT_EQ(dlsym(library, "_ZN5vcert12runtimeTraceEiPKwPKcz"), nullptr);
}

TEST_F(RuntimeLibraryTest, FactoryMakesContextsConvertersTraceAndDebug)
{
    AMFFactory *factory = nullptr;
    ASSERT_EQ(init(AMF_FULL_VERSION, &factory), AMF_OK);

    AMFTrace *trace = nullptr;
    AMFDebug *debug = nullptr;
    ASSERT_EQ(factory->GetTrace(&trace), AMF_OK);
    ASSERT_EQ(factory->GetDebug(&debug), AMF_OK);
    // Result texts are the names of the codes themselves.
    EXPECT_STREQ(trace->GetResultText(AMF_REPEAT), L"AMF_REPEAT");
    debug->AssertsEnable(true);
    EXPECT_TRUE(debug->AssertsEnabled());
    EXPECT_FALSE(debug->PerformanceMonitorEnabled());
    debug->AssertsEnable(false);

    AMFContextPtr context;
    ASSERT_EQ(factory->CreateContext(&context), AMF_OK);
    AMFComponentPtr component;
    // Without a device no encoder can be had; SVC and unknown ids never.
    const wchar_t *refused[] = {AMFVideoEncoderVCE_SVC, L"NoSuchComponent"};
    // The SVC encoder and unknown ids are refused with AMF_NOT_SUPPORTED even when a context is
    // given.
    for (const wchar_t *id : refused)
        EXPECT_EQ(factory->CreateComponent(context, id, &component), AMF_NOT_SUPPORTED) << id;
    // A null context is refused as an invalid pointer, even for the converter, which otherwise
    // needs no device.
    EXPECT_EQ(factory->CreateComponent(nullptr, AMFVideoConverter, &component),
              AMF_INVALID_POINTER);

    // A picture through the library's converter.
    ASSERT_EQ(factory->CreateComponent(context, AMFVideoConverter, &component), AMF_OK);
    // Constructing the smart pointers from the component queries for other interfaces: the
    // converter answers for AMFPropertyStorageEx but not for AMFSurface.
    AMFInterfacePtr_T<AMFPropertyStorageEx> described{component};
    EXPECT_TRUE(described);
    AMFSurfacePtr notASurface{component};
    EXPECT_FALSE(notASurface);
    const AMFPropertyInfo *info = nullptr;
    ASSERT_EQ(component->GetPropertyInfo(AMF_VIDEO_CONVERTER_OUTPUT_FORMAT, &info), AMF_OK);
    EXPECT_EQ(info->defaultValue.ToInt64(), AMF_SURFACE_NV12);

    // The converter takes BGRA input of 16 x 16; with no output format set it produces the default
    // NV12.
    ASSERT_EQ(component->Init(AMF_SURFACE_BGRA, 16, 16), AMF_OK);
    AMFSurfacePtr surface;
    ASSERT_EQ(context->AllocSurface(AMF_MEMORY_HOST, AMF_SURFACE_BGRA, 16, 16, &surface),
              AMF_OK);
    ASSERT_EQ(component->SubmitInput(surface), AMF_OK);
    AMFDataPtr output;
    ASSERT_EQ(component->QueryOutput(&output), AMF_OK);
    AMFSurfacePtr converted{output};
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->GetFormat(), AMF_SURFACE_NV12);
    EXPECT_EQ(static_cast<uint8_t *>(converted->GetPlaneAt(0)->GetNative())[0], 16);
}
