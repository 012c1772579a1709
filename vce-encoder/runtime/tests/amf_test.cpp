// The runtime loader against fixture runtimes and the real stand-in, and
// the way the runtime's trace reaches the log.

#include "runtime/amf.h"

#include "testsupport/logcapture.h"
#include "testsupport/textfiles.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

using Plugin::AMD::AMF;

namespace {

// For example Fixture("outdated") gives "<VCE_FIXTURE_RUNTIME_DIR>/outdated.so".
std::string Fixture(const std::string &name)
{
    return std::string(VCE_FIXTURE_RUNTIME_DIR) + "/" + name + ".so";
}

// RTLD_NOLOAD makes dlopen only look for an already mapped library; the reference it takes when
// found is dropped at once.
bool IsLoaded(const std::string &library)
{
    void *handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// What this process writes to standard error while it exists.
class StderrCapture {
public:
    // stderr is flushed first so that earlier buffered output lands on the real stream, not in the
    // capture.
    StderrCapture()
    {
        std::fflush(stderr);
        saved = dup(STDERR_FILENO);
        const int file = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        dup2(file, STDERR_FILENO);
        close(file);
    }
    ~StderrCapture()
    {
        restore();
        unlink(path.c_str());
    }
    // Restores the real stream before reading, so everything written so far is in the file.
    std::string text()
    {
        restore();
        return readTextFile(path);
    }

private:
    // Returns at once when already restored, so text() followed by the destructor restores only
    // once.
    void restore()
    {
        if (saved < 0)
            return;
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
        saved = -1;
    }
    std::string path = "/tmp/vce-stderr-" + std::to_string(getpid());
    int saved = -1;
};

class AmfLoaderTest : public ::testing::Test {
protected:
    // Destroying here leaves no instance behind for the next test, even when an assertion ended
    // this one early.
    void TearDown() override { AMF::DestroyInstance(); }
};

TEST_F(AmfLoaderTest, UsableRuntimesLoadAndLogTheirVersions)
{
    struct Case {
        std::string library;
        const char *versionLine;
    };
    const Case cases[] = {
        // First: the fixtures keep the real runtime loaded once they used it.
        {VCE_STANDIN_RUNTIME, "[AMF] Version 2.8.0 loaded (Compiled: 1.4.14.0, Runtime: "
                              "1.4.30.0, Library: 1.4.30.0"},
        {Fixture("current"), "[AMF] Version 2.8.0 loaded (Compiled: 1.4.14.0, Runtime: "
                             "1.4.14.0, Library: fixture 1.4.14)."},
        {Fixture("noproduct"), "[AMF] Version 2.8.0 loaded (Compiled: 1.4.14.0, Runtime: "
                               "1.4.14.0, Library: )."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.library);
        // The previous case must have destroyed its instance.
        EXPECT_EQ(AMF::GetInstance(), nullptr);
        LogCapture log;
        ASSERT_NO_THROW(AMF::CreateInstance(c.library));
        AMF *runtime = AMF::GetInstance();
        ASSERT_NE(runtime, nullptr);
        EXPECT_TRUE(log.contains(LOG_INFO, c.versionLine));
        EXPECT_TRUE(log.contains(LOG_DEBUG, "[AMF] <Plugin::AMD::AMF::AMF> Initialized."));

        // The factory works: it makes a context.
        ASSERT_NE(runtime->GetFactory(), nullptr);
        amf::AMFContextPtr context;
        EXPECT_EQ(runtime->GetFactory()->CreateContext(&context), amf::AMF_OK);
        context.Release();

        // The outdated fixture would throw if loaded; no exception and the same pointer show that
        // a second CreateInstance leaves the existing instance as it is.
        AMF::CreateInstance(Fixture("outdated")); // one instance: nothing happens
        EXPECT_EQ(AMF::GetInstance(), runtime);

        AMF::DestroyInstance();
        EXPECT_EQ(AMF::GetInstance(), nullptr);
        // DestroyInstance must also unload the library, not only drop the instance.
        EXPECT_FALSE(IsLoaded(c.library));
        EXPECT_TRUE(log.contains(LOG_DEBUG, "[AMF] <Plugin::AMD::AMF::~AMF> Finalized."));
        AMF::DestroyInstance(); // without an instance: harmless
    }
}

TEST_F(AmfLoaderTest, EachUnusableRuntimeFailsWithItsOwnMessageAndStaysUnloaded)
{
    struct Case {
        std::string library;
        std::string message;     // the exception's message starts with it
        std::string detail;      // and holds this (the loader's reason)
        const char *errorLine;   // logged before, or null
    };
    const Case cases[] = {
        {Fixture("missing"), "Unable to load '" + Fixture("missing") + "', error ",
         "No such file or directory", nullptr},
        {Fixture("noquery"), "Incompatible AMF Runtime (could not find 'AMFQueryVersion'), "
                             "error ", "undefined symbol: AMFQueryVersion", nullptr},
        {Fixture("noinit"), "Incompatible AMF Runtime (could not find 'AMFInit'), error ",
         "undefined symbol: AMFInit", nullptr},
        {Fixture("queryfails"), "Querying Version failed, error code 2.", "", nullptr},
        {Fixture("outdated"), "AMF Runtime is outdated.", "",
         "[AMF] The detected AMF runtime is too old, please update your drivers."},
        {Fixture("initfails"), "Initializing AMF Library failed, error code 17.", "", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.library);
        LogCapture log;
        std::string message;
        try {
            AMF::CreateInstance(c.library);
        } catch (const std::runtime_error &error) {
            message = error.what();
        }
        // rfind from position 0 tests for a prefix; it gives 0 only when the message starts with
        // c.message, so a missing exception (empty message) fails.
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
        // An empty detail is found in any message, so the cases without a loader reason check only
        // the prefix.
        EXPECT_NE(message.find(c.detail), std::string::npos) << message;
        if (c.errorLine)
            EXPECT_TRUE(log.contains(LOG_ERROR, c.errorLine));
        // A failed load must leave no instance and the library unmapped.
        EXPECT_EQ(AMF::GetInstance(), nullptr);
        EXPECT_FALSE(IsLoaded(c.library));
    }
}

TEST_F(AmfLoaderTest, RuntimeTraceReachesTheLogOnlyThroughOurWriterAtTheLevelSet)
{
    // Held here as well, so that the runtime outlives the instance.
    void *held = dlopen(VCE_STANDIN_RUNTIME, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(held, nullptr);
    AMF::CreateInstance(VCE_STANDIN_RUNTIME);
    AMF *runtime = AMF::GetInstance();
    ASSERT_NE(runtime, nullptr);
    amf::AMFTrace *trace = runtime->GetTrace();

    LogCapture log;
    StderrCapture stderrText;
    // Without debug: warnings and errors only.
    trace->Trace(amf::AMF_TRACE_INFO, L"Test", L"info without debug");
    trace->Trace(amf::AMF_TRACE_WARNING, L"Test", L"warning without debug");
    runtime->SetDebugTrace(true);
    // The non-ASCII text checks that the writer's UTF-8 conversion reaches the log intact.
    trace->Trace(amf::AMF_TRACE_TEST, L"Test", L"detail with debug, 画面");
    runtime->SetDebugTrace(false);
    // With debug off again, info is dropped once more.
    trace->Trace(amf::AMF_TRACE_INFO, L"Test", L"info after debug");

    std::vector<std::string> logged;
    for (const LogCapture::Line &line : log.lines()) {
        // Every trace line is logged at debug level, whatever its trace level.
        EXPECT_EQ(line.level, LOG_DEBUG) << line.text;
        logged.push_back(line.text);
    }
    EXPECT_EQ(logged, (std::vector<std::string>{"[AMF] warning without debug",
                                                "[AMF] detail with debug, 画面"}));
    // The runtime's console writer stays off.
    EXPECT_EQ(stderrText.text(), "");

    // Once the instance is gone, the runtime no longer calls our writer.
    AMF::DestroyInstance();
    // Initialising the runtime through the held handle gives a trace of its own, outside the
    // destroyed instance.
    auto init = reinterpret_cast<AMFInit_Fn>(dlsym(held, AMF_INIT_FUNCTION_NAME));
    amf::AMFFactory *factory = nullptr;
    ASSERT_EQ(init(amf::AMF_FULL_VERSION, &factory), amf::AMF_OK);
    amf::AMFTrace *heldTrace = nullptr;
    ASSERT_EQ(factory->GetTrace(&heldTrace), amf::AMF_OK);
    heldTrace->Trace(amf::AMF_TRACE_ERROR, L"Test", L"after the instance");
    // The error-level trace must not appear, showing the writer was removed when the instance was
    // destroyed.
    EXPECT_FALSE(log.contains("after the instance"));
    dlclose(held);
}

} // namespace
