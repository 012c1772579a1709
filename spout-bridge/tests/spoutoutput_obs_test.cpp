// "spout_output" and the module's registration in a real libobs.

#include "spoutbridgetest.h"

#include "testsupport/deadline.h"

#include <spoutlibrary.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;

namespace {

// A video thread that is preempted at the wrong moment, made likely: while
// slowedThread is set, libobs's obs_output_get_width takes 5 ms on every
// thread but the test's (the module asks for the size of each frame it
// sends).
std::atomic<bool> slowedThreads{false};
// Set during static initialisation, on the thread that runs the tests, so only other threads are
// slowed.
const std::thread::id testThread = std::this_thread::get_id();

} // namespace

// Stands before libobs's own for every caller in the process, the module
// included.
extern "C" uint32_t obs_output_get_width(const obs_output_t *output)
{
    using Real = uint32_t (*)(const obs_output_t *);
    // RTLD_NEXT finds the next definition in lookup order, libobs's own; it is resolved once, on
    // the first call.
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "obs_output_get_width"));
    // Sleeping just before the size is returned widens the window between a frame being taken and
    // being sent.
    if (slowedThreads && std::this_thread::get_id() != testThread)
        std::this_thread::sleep_for(5ms);
    return real(output);
}

namespace
{

class SpoutOutputTest : public SpoutBridgeTest {
protected:
    // Returns a new output that is not started; the caller owns the reference.
    OBSOutputAutoRelease createOutput(const char *senderName)
    {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, spoutbridge::output::senderName, senderName);
        return obs_output_create(spoutbridge::output::id, "spout", settings, nullptr);
    }
};

TEST_F(SpoutOutputTest, StartWithoutVideoFails)
{
    OBSOutputAutoRelease output = createOutput("Out");
    ASSERT_NE(output, nullptr);
    // Audio only and no video, so starting must fail.
    obs_output_set_media(output, nullptr, obs_get_audio());
    EXPECT_FALSE(obs_output_start(output));
    EXPECT_EQ(logLinesWith("[win_spout] Trying to start with no video!"), 1);
    // Stopping an output that never started must neither log nor publish.
    obs_output_stop(output); // never started: nothing happens
    EXPECT_TRUE(senders().empty());
}

TEST_F(SpoutOutputTest, SendsTheProgramVideoUnderTheNameGivenBeforeStart)
{
    registerColourSource();
    OBSSourceAutoRelease red = createColourSource(0xFFFF0000, 320, 180);
    obs_set_output_source(0, red);

    // Created as "Old" and renamed before starting; only "Program" may ever be published.
    OBSOutputAutoRelease output = createOutput("Old");
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_string(settings, spoutbridge::output::senderName, "Program");
    obs_output_update(output, settings);
    ASSERT_TRUE(obs_output_start(output));
    EXPECT_EQ(logLinesWith("[win_spout] Creating capture with name: Program, width: 320, height: 180"), 1);

    const auto lines = runPeer({"receive", "--name", "Program", "--frames", "5",
                                "--timeout-ms", "5000", "--pixel", "160,90",
                                "--pixel", "319,179"});
    const auto numbers = peerFrameNumbers(lines);
    ASSERT_EQ(numbers.size(), 5u);
    // A later frame number at the end shows frames kept arriving, not one repeated frame.
    EXPECT_LT(numbers.front(), numbers.back());
    Bgra centre{}, corner{};
    ASSERT_TRUE(peerPixel(lastFrameLine(lines), 160, 90, centre));
    ASSERT_TRUE(peerPixel(lastFrameLine(lines), 319, 179, corner));
    EXPECT_TRUE(isRed(centre)) << describe(centre);
    EXPECT_TRUE(isRed(corner)) << describe(corner);
    EXPECT_EQ(senders(), std::vector<std::string>{"Program"});

    obs_output_stop(output);
    EXPECT_TRUE(waitForSender("Program", false));
}

TEST_F(SpoutOutputTest, TakesItsNameFromSenderNameOrThePropertiesField)
{
    registerColourSource();
    OBSSourceAutoRelease red = createColourSource(0xFFFF0000, 320, 180);
    obs_set_output_source(0, red);

    struct Case {
        const char *senderName;
        const char *field; // spoutbridge::output::typedName
        bool starts;
    };
    const Case cases[] = {
        {"Program", "Typed", true},
        {"", "Typed", true},
        {"", "", false}, // would run and send nothing
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.senderName) + "/" + c.field);
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, spoutbridge::output::senderName, c.senderName);
        obs_data_set_string(settings, spoutbridge::output::typedName, c.field);
        OBSOutputAutoRelease output =
            obs_output_create(spoutbridge::output::id, "spout", settings, nullptr);
        EXPECT_EQ(obs_output_start(output), c.starts);
        // A non-empty senderName takes precedence over the typed field, as the cases expect.
        const std::string name = *c.senderName ? c.senderName : c.field;
        if (c.starts) {
            EXPECT_TRUE(waitForSender(name));
            EXPECT_EQ(senders(), std::vector<std::string>{name});
            obs_output_stop(output);
            EXPECT_TRUE(waitForSender(name, false));
        } else {
            // With both names empty the start is refused with a log line, and the output never
            // becomes active.
            EXPECT_EQ(logLinesWith("[win_spout] Sender name '' refused"), 1);
            EXPECT_FALSE(obs_output_active(output));
        }
    }
}

TEST_F(SpoutOutputTest, StoppedOutputNeverListsItsSenderAgain)
{
    registerColourSource();
    OBSSourceAutoRelease red = createColourSource(0xFFFF0000, 320, 180);
    obs_set_output_source(0, red);
    OBSOutputAutoRelease output = createOutput("Cycled");
    FrameReader frames;
    // The library instance is released at the end of the test.
    SpoutLibrary *spout = GetSpout();
    auto listed = [&]() {
        unsigned width = 0, height = 0;
        uint32_t handle = 0, format = 0;
        // True while the registry lists "Cycled".
        return spout->GetSenderInfo("Cycled", width, height, handle, format);
    };
    // libobs disconnects the output's frames on a thread of its own after
    // stop; frames that still come must not publish the sender again, even
    // when stop comes while a frame is on its way.
    struct Slowed {
        // The flag is cleared when the scope ends, even if an ASSERT returns early, so later tests
        // are not slowed.
        Slowed() { slowedThreads = true; }
        ~Slowed() { slowedThreads = false; }
    } slowed;
    // Sixty cycles make it likely that a stop lands while a slowed frame is still on its way.
    for (int cycle = 0; cycle < 60; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_TRUE(obs_output_start(output));
        ASSERT_TRUE(waitUntil(listed, kMachineWait));
        obs_output_stop(output);
        ASSERT_TRUE(waitUntil([&]() { return !obs_output_active(output); }, kMachineWait));
        // Two more rendered frames give any frame still in flight the chance to arrive before the
        // check.
        ASSERT_TRUE(frames.waitFrames(2, kMachineWait));
        ASSERT_FALSE(listed()) << "listed again after stop";
    }
    spout->Release();
}

TEST(SpoutModuleTest, RegistersItsTypesAndLogsLoadAndUnload)
{
    LogCapture log;
    {
        // The scope ends with the engine destroyed, which unloads the module and logs the unload
        // line.
        ObsTestEngine engine;
        ASSERT_TRUE(engine.started());
        ASSERT_TRUE(engine.loadModule("spout-bridge"));
        EXPECT_STREQ(obs_source_get_display_name(spoutbridge::filter::id), "Spout Sender");
        EXPECT_STREQ(obs_source_get_display_name(spoutbridge::capture::id), "Spout Receiver");
        EXPECT_STREQ(obs_output_get_display_name(spoutbridge::output::id), "Spout Output");
        obs_module_t *module = obs_get_module("spout-bridge");
        ASSERT_NE(module, nullptr);
        EXPECT_STREQ(obs_get_module_name(module), "spout-bridge");
        EXPECT_STREQ(obs_get_module_description(module), "Spout input/output for libobs");
        EXPECT_TRUE(log.contains(LOG_INFO, "[win_spout] spout-bridge loaded!"));
    }
    std::vector<std::string> moduleLines;
    for (const LogCapture::Line &line : log.lines()) {
        if (line.text.find("[win_spout]") == 0)
            moduleLines.push_back(line.text);
    }
    // Exactly these two lines in this order: the module logs nothing else with its prefix.
    EXPECT_EQ(moduleLines, (std::vector<std::string>{"[win_spout] spout-bridge loaded!",
                                                     "[win_spout] spout-bridge unloaded!"}));
}

} // namespace
