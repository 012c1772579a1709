// The module in a real libobs: start-up against the runtime and the device
// tree, and every way its load can fail while libobs keeps running.

#include "testsupport/drmfixturetree.h"
#include "testsupport/logcapture.h"
#include "testsupport/obsengine.h"
#include "testsupport/textfiles.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

namespace fs = std::filesystem;

namespace {

// These are the paths as installed under the run folder; Runtime is the library IsLoaded looks for
// once a test has unloaded the module.
const std::string ModuleDir = CORVANE_RUN_DIR "/obs-plugins/64bit";
const std::string ModuleDataDir = CORVANE_RUN_DIR "/data/obs-plugins/vce-encoder";
const std::string Runtime = ModuleDir + "/vce-standin-runtime.so.1";

// RTLD_NOLOAD returns a handle only for a library already in the process and never loads one; that
// handle counts as a reference, so it is closed again at once.
bool IsLoaded(const std::string &library)
{
    void *handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// Called only after a failure, so a passing run prints nothing.
void PrintLog(const LogCapture &log)
{
    for (const LogCapture::Line &line : log.lines())
        std::cerr << "log " << line.level << ": " << line.text << "\n";
}

// What was logged at error level, joined: the test program's output is
// logged in pieces as it is read, so one of its lines may be cut in two.
std::string ErrorOutput(const LogCapture &log)
{
    std::string output;
    for (const LogCapture::Line &line : log.lines())
        if (line.level == LOG_ERROR)
            output += line.text;
    return output;
}

// Builds one capability block as a single text with its newlines. Example: adapter 'X', Supported
// and Not Supported give the header, then '  H264/AVC: Supported' and '  H265/HEVC: Not
// Supported'.
std::string CapabilityLine(const std::string &adapter, const char *avc, const char *hevc)
{
    return "[AMF] [Capability Manager] Testing Linux DRM Adapter '" + adapter +
           "':\n  H264/AVC: " + avc + "\n  H265/HEVC: " + hevc + "\n";
}

// Each case lays out different cards, loads the module and checks its log and its texts, and
// checks that the runtime is loaded while libobs runs and gone afterwards.
TEST(VceEncoderModule, LoadsAndLogsTheRuntimeAdaptersAndCapabilities)
{
    struct Line {
        int level;
        std::string text;
    };
    struct Case {
        const char *name;
        void (*layCards)(DrmFixtureTree &machine);
        std::vector<Line> logged;
        bool noEncoder; // neither codec registered
    };
    const auto noCards = [](DrmFixtureTree &) {};
    const auto standardCards = [](DrmFixtureTree &machine) { machine.addStandardCards(); };
    // 64 cards of one model, on slots 0000:01:00.0 ... 0000:40:00.0.
    const auto manyCards = [](DrmFixtureTree &machine) {
        // All 64 cards share vendor, device, subsystem and revision, so the test program sees one
        // device. Card 63 gets slot 0000:40:00.0 (63 + 1 in hex) and render node renderD191.
        for (int card = 0; card < 64; ++card) {
            char slot[16];
            std::snprintf(slot, sizeof slot, "0000:%02x:00.0", card + 1);
            machine.addCard("card" + std::to_string(card), 0x1002, 0x7f01, 0x0e3a, 0xc1, slot,
                            "renderD" + std::to_string(128 + card), "h264,h265");
        }
    };
    const Line versionLine{LOG_INFO, "[AMF] Version 2.8.0 loaded (Compiled: 1.4.14.0, "
                                     "Runtime: 1.4.30.0, Library: 1.4.30.0"};
    // With no devices, both codecs fall back to a warning. With the standard cards, the first
    // adapter supports both codecs, so nothing is warned even though the second lacks H265.
    const Case cases[] = {
        {"no devices",
         noCards,
         {// The test program ran first and its output reached the log.
          {LOG_ERROR, "AMF Test: 0 adapter(s) found."},
          versionLine,
          {LOG_INFO, "[AMF] [Linux DRM] Adapters: none"},
          {LOG_WARNING, "[AMF] [H264/AVC] Not supported by any GPU, disabling..."},
          {LOG_WARNING, "[AMF] [H265/HEVC] Not supported by any GPU, disabling..."}},
         true},
        {"standard cards",
         standardCards,
         {{LOG_ERROR, "AMF Test: 2 adapter(s) found."},
          versionLine,
          {LOG_INFO, CapabilityLine(DrmFixtureTree::StandardFirstName, "Supported", "Supported")},
          {LOG_INFO,
           CapabilityLine(DrmFixtureTree::StandardSecondName, "Supported", "Not Supported")}},
         false},
        // The test program tests a device once, whatever number of its
        // adapters a machine has, and stays within its watchdog.
        {"64 adapters",
         manyCards,
         {{LOG_ERROR, "AMF Test: 64 adapter(s) found."},
          {LOG_ERROR,
           "AMF Test: Adapter 'AMD Radeon Graphics [0000:40:00.0] "
           "(VEN_1002/DEV_7f01/SUB_0e3a/REV_00c1)': the same device as 'AMD Radeon "
           "Graphics [0000:01:00.0] (VEN_1002/DEV_7f01/SUB_0e3a/REV_00c1)', tested once."},
          {LOG_ERROR, "AMF Test: done, the runtime is usable."},
          {LOG_DEBUG, "[AMF] [H264/AVC] Registered."},
          {LOG_DEBUG, "[AMF] [H265/HEVC] Registered."}},
         false},
    };
    // Each case builds its own card tree and engine; the engine lives in an inner scope, so it and
    // the module are gone before the final runtime check.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DrmFixtureTree machine;
        c.layCards(machine);
        // The tree is exported before the engine starts, so the module's start-up sees these
        // cards.
        machine.exportAsSysfsRoot();
        {
            ObsTestEngine engine;
            ASSERT_TRUE(engine.started());
            // The capture begins after start-up and before the load, so it holds the module's load
            // lines.
            LogCapture log;
            ASSERT_TRUE(engine.loadModule("vce-encoder"));
            for (const Line &line : c.logged)
                EXPECT_TRUE(line.level == LOG_ERROR
                                ? ErrorOutput(log).find(line.text) != std::string::npos
                                : log.contains(line.level, line.text))
                    << line.text;
            // The warning is expected exactly in the cases marked noEncoder, whichever codec lacks
            // support.
            EXPECT_EQ(log.contains("Not supported by any GPU"), c.noEncoder);
            EXPECT_TRUE(log.contains(LOG_DEBUG, "[AMF] <obs_module_load> Loaded."));
            EXPECT_TRUE(IsLoaded(Runtime));

            // Its texts come from its data folder.
            obs_module_t *module = obs_get_module("vce-encoder");
            ASSERT_NE(module, nullptr);
            EXPECT_STREQ(obs_get_module_name(module), "AMD AMF Encoders");
            EXPECT_STREQ(obs_get_module_description(module), "AMD AMF Encoders");
            EXPECT_STREQ(obs_get_module_author(module), "Tarnwell");
            const char *text = nullptr;
            // ModuleText falls back to 'AMD AMF Encoders' as well, so only this locale lookup
            // shows that the data folder was read.
            EXPECT_TRUE(obs_module_get_locale_string(module, "Module.Name", &text));
            EXPECT_FALSE(obs_module_get_locale_string(module, "No.Such.Text", &text));
            if (::testing::Test::HasFailure())
                PrintLog(log);
        }
        // Unloading the module let the runtime go.
        EXPECT_FALSE(IsLoaded(Runtime));
    }
}

// The program names its module folder relative to its working folder, so
// libobs gives the module relative paths to its files.
TEST(VceEncoderModule, LoadsFromAModulePathRelativeToTheWorkingFolder)
{
    DrmFixtureTree machine;
    machine.exportAsSysfsRoot();
    // The working folder is saved so it can be set back for the tests that follow.
    const fs::path before = fs::current_path();
    fs::current_path(CORVANE_RUN_DIR);
    {
        ObsTestEngine engine;
        ASSERT_TRUE(engine.started());
        LogCapture log;
        obs_module_t *module = nullptr;
        // The relative module and data paths resolve only because of the working folder change;
        // the module turns them into full paths.
        ASSERT_EQ(obs_open_module(&module, "obs-plugins/64bit/vce-encoder.so",
                                  "data/obs-plugins/vce-encoder"),
                  MODULE_SUCCESS);
        EXPECT_TRUE(obs_init_module(module));
        // The card tree is empty here, so the test program finds no adapters.
        EXPECT_TRUE(log.contains(LOG_ERROR, "AMF Test: 0 adapter(s) found."));
        EXPECT_TRUE(log.contains(LOG_DEBUG, "[AMF] <obs_module_load> Loaded."));
        if (::testing::Test::HasFailure())
            PrintLog(log);
    }
    fs::current_path(before);
}

// The module copied into a folder of its own with the runtime and the test
// program each test case wants beside it.
class ModuleCopy {
public:
    // mkdtemp replaces the X's in pattern in place and returns it, so folder copies the path
    // before pattern goes out of scope.
    ModuleCopy()
    {
        char pattern[] = "/tmp/vce-module-XXXXXX";
        folder = mkdtemp(pattern);
        // Only the module and its data are copied; each case puts a runtime and a test program
        // there itself.
        fs::copy_file(ModuleDir + "/vce-encoder.so", folder + "/vce-encoder.so");
        fs::copy(ModuleDataDir, folder + "/data", fs::copy_options::recursive);
    }
    ~ModuleCopy() { fs::remove_all(folder); }

    std::string runtime() const { return folder + "/vce-standin-runtime.so.1"; }
    std::string testProgram() const { return folder + "/data/vce-encoder-test64"; }

    // Returns false when libobs cannot open the module or when obs_init_module reports that the
    // module's load failed.
    bool load()
    {
        obs_module_t *module = nullptr;
        const std::string binary = folder + "/vce-encoder.so";
        const std::string data = folder + "/data";
        if (obs_open_module(&module, binary.c_str(), data.c_str()) != MODULE_SUCCESS)
            return false;
        return obs_init_module(module);
    }

private:
    std::string folder;
};

// Example: Fixture("noquery") names noquery.so in the folder of fixture runtimes.
std::string Fixture(const std::string &name)
{
    return std::string(VCE_FIXTURE_RUNTIME_DIR) + "/" + name + ".so";
}

// Each case breaks one step of loading. The module must refuse to load, log why, leave no runtime
// in the process and let libobs keep rendering.
TEST(VceEncoderModule, EveryFailedLoadLogsWhyAndLeavesLibobsRunningWithNothingLoaded)
{
    DrmFixtureTree machine;
    machine.exportAsSysfsRoot();
    struct Case {
        const char *name;
        std::string runtime;     // copied beside the module; empty: none, "garbage": not a library
        const char *program;     // "real", "passes" (a script that exits 0), "missing"
        std::vector<std::string> lines; // logged at error level
    };
    // Cases whose program 'passes' skip the real test, so the failure comes from the module's own
    // loading of the runtime.
    const Case cases[] = {
        {"runtime not a library", "garbage", "real",
         {"AMF Test: Loading the runtime failed: Unable to load",
          "[AMF] AMF Test failed due to one or more errors."}},
        {"test program missing", Runtime, "missing",
         {"[AMF] Failed to start AMF test subprocess."}},
        {"runtime missing", "", "passes",
         {"[AMF] Failed to load due to error: Unable to load '"}},
        {"no version query", Fixture("noquery"), "passes",
         {"[AMF] Failed to load due to error: Incompatible AMF Runtime (could not find "
          "'AMFQueryVersion'), error "}},
        {"no initialisation", Fixture("noinit"), "passes",
         {"[AMF] Failed to load due to error: Incompatible AMF Runtime (could not find "
          "'AMFInit'), error "}},
        {"version unreadable", Fixture("queryfails"), "passes",
         {"[AMF] Failed to load due to error: Querying Version failed, error code 2."}},
        {"outdated", Fixture("outdated"), "passes",
         {"[AMF] The detected AMF runtime is too old, please update your drivers.",
          "[AMF] Failed to load due to error: AMF Runtime is outdated."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ModuleCopy copy;
        // An empty runtime copies nothing, so the module finds no library at its runtime path.
        if (c.runtime == "garbage")
            writeTextFile(copy.runtime(), "not a shared library\n");
        else if (!c.runtime.empty())
            fs::copy_file(c.runtime, copy.runtime());
        if (std::string(c.program) == "missing") {
            fs::remove(copy.testProgram());
        } else if (std::string(c.program) == "passes") {
            writeTextFile(copy.testProgram(), "#!/bin/sh\nexit 0\n");
            // The script must be executable for the module to start it.
            chmod(copy.testProgram().c_str(), 0755);
        }

        // Declared after copy, so the engine is destroyed first and libobs lets go of the module
        // before its folder is removed.
        ObsTestEngine engine;
        ASSERT_TRUE(engine.started());
        LogCapture log;
        EXPECT_FALSE(copy.load());
        for (const std::string &line : c.lines)
            EXPECT_TRUE(log.contains(LOG_ERROR, line)) << line;
        EXPECT_FALSE(log.contains("[AMF] <obs_module_load> Loaded."));
        EXPECT_FALSE(IsLoaded(copy.runtime()));

        // libobs goes on: it still makes and renders sources.
        registerColourSource();
        // An opaque green colour source goes to output channel 0; its centre pixel must come out
        // green.
        OBSSourceAutoRelease colour = createColourSource(0xFF00FF00, 320, 180);
        obs_set_output_source(0, colour);
        FrameReader frames;
        ASSERT_TRUE(frames.waitFrames(2, std::chrono::seconds(5)));
        EXPECT_TRUE(isGreen(frames.centre())) << describe(frames.centre());
    }
}

} // namespace
