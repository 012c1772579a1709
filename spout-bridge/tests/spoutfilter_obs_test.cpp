// "win_spout_filter" in a real libobs, read by the peer program in another
// process.

#include "spoutbridgetest.h"

#include "testsupport/deadline.h"
#include "testsupport/textfiles.h"

#include <gtest/gtest.h>

#include <frameshare.h>

#include <algorithm>
#include <csignal>

using namespace std::chrono_literals;

namespace {

// Registers the colour source after the base SetUp, which is expected to bring up the engine
// first.
class SpoutFilterTest : public SpoutBridgeTest {
protected:
    void SetUp() override
    {
        SpoutBridgeTest::SetUp();
        registerColourSource();
    }

    // The scene the filter sends: red left half, blue right half.
    void showStage()
    {
        // The scene is held in the member so it outlives this call; red at the origin and blue at
        // x=160 together fill 320x180.
        stage = obs_scene_create("stage");
        OBSSourceAutoRelease red = createColourSource(0xFFFF0000, 160, 180);
        OBSSourceAutoRelease blue = createColourSource(0xFF0000FF, 160, 180);
        obs_scene_add(stage, red);
        vec2 right{160.0f, 0.0f};
        obs_sceneitem_set_pos(obs_scene_add(stage, blue), &right);
        obs_set_output_source(0, obs_scene_get_source(stage));
    }

    // A null name leaves senderName unset so the filter falls back to its default; an empty string
    // is written as given.
    OBSSourceAutoRelease addFilter(obs_source_t *parent, const char *name)
    {
        OBSDataAutoRelease settings = obs_data_create();
        if (name)
            obs_data_set_string(settings, spoutbridge::filter::senderName, name);
        return addFilter(parent, settings);
    }

    OBSSourceAutoRelease addFilter(obs_source_t *parent, obs_data_t *settings)
    {
        // The caller's reference is returned; the filter sends for as long as it stays attached to
        // the parent.
        OBSSourceAutoRelease filter =
            obs_source_create(spoutbridge::filter::id, "spout", settings, nullptr);
        obs_source_filter_add(parent, filter);
        return filter;
    }

    // Calls the filter's isSending proc through its handler and reads the sending flag; state
    // comes back empty when the call left no string, and cd is freed whether or not state was
    // asked for.
    static bool isSending(obs_source_t *filter, std::string *state = nullptr)
    {
        calldata_t cd = {};
        proc_handler_call(obs_source_get_proc_handler(filter), publishing::isSending, &cd);
        const bool sending = calldata_bool(&cd, publishing::sending);
        if (state)
            *state = calldata_string(&cd, publishing::state)
                         ? calldata_string(&cd, publishing::state)
                         : "";
        calldata_free(&cd);
        return sending;
    }

    OBSSceneAutoRelease stage;
};

TEST_F(SpoutFilterTest, SendsThePictureOfItsSourceFrameByFrame)
{
    showStage();
    OBSSourceAutoRelease filter = addFilter(obs_scene_get_source(stage), "Stage A");
    ASSERT_TRUE(waitForSender("Stage A"));
    EXPECT_TRUE(isSending(filter));

    // Pixel 40,90 falls in the red left half and 280,90 in the blue right half.
    const auto lines = runPeer({"receive", "--name", "Stage A", "--frames", "10",
                                "--timeout-ms", "5000", "--pixel", "40,90",
                                "--pixel", "280,90"});
    ASSERT_FALSE(lines.empty());
    // The generation is whatever follows the last space, so only the rest of the first line is
    // compared.
    EXPECT_EQ(lines.front(), "sender Stage A 320x180 generation " +
                                 lines.front().substr(lines.front().rfind(' ') + 1));
    const auto numbers = peerFrameNumbers(lines);
    ASSERT_EQ(numbers.size(), 10u);
    // Frame numbers must rise strictly; a repeated number would mean the same frame was read
    // twice.
    for (size_t i = 1; i < numbers.size(); ++i)
        EXPECT_GT(numbers[i], numbers[i - 1]);
    for (const std::string &line : lines) {
        // Only the "frame " lines carry pixels.
        if (line.rfind("frame ", 0) != 0)
            continue;
        Bgra left{}, right{};
        ASSERT_TRUE(peerPixel(line, 40, 90, left)) << line;
        ASSERT_TRUE(peerPixel(line, 280, 90, right)) << line;
        EXPECT_TRUE(isRed(left)) << line << " " << describe(left);
        EXPECT_TRUE(isBlue(right)) << line;
    }
    EXPECT_EQ(logLinesWith("[win_spout] Sending as 'Stage A' at 320x180"), 1);
    EXPECT_EQ(logLinesWith("Error calling SendTexture()!"), 0);
}

TEST_F(SpoutFilterTest, PublishesUnderTheDefaultNameWhenNoneIsGiven)
{
    showStage();
    OBSDataAutoRelease settings = obs_data_create();
    // This key is not read by the filter, so the sender takes the default name "Spout Filter".
    obs_data_set_string(settings, "spout_name", "VQ-SPOUT"); // not a key of the filter
    OBSSourceAutoRelease filter = addFilter(obs_scene_get_source(stage), settings);
    ASSERT_TRUE(waitForSender("Spout Filter"));
    // Exactly one sender: the ignored key publishes nothing of its own.
    EXPECT_EQ(senders(), std::vector<std::string>{"Spout Filter"});
}

TEST_F(SpoutFilterTest, RenameWithdrawsTheOldNameAtOnce)
{
    struct Case {
        const char *how;
        bool applyButton;
    };
    // Both ways of renaming must withdraw the old name before the new one is checked.
    for (const Case &c : {Case{"update", false}, Case{"apply button", true}}) {
        SCOPED_TRACE(c.how);
        showStage();
        OBSSourceAutoRelease filter = addFilter(obs_scene_get_source(stage), "Stage A");
        ASSERT_TRUE(waitForSender("Stage A"));

        if (c.applyButton) {
            // The button reads the filter's own settings object, so the new name is written into
            // it before the click.
            OBSDataAutoRelease settings = obs_source_get_settings(filter);
            obs_data_set_string(settings, spoutbridge::filter::senderName, "Stage B");
            obs_properties_t *props = obs_source_properties(filter);
            EXPECT_TRUE(obs_property_button_clicked(
                obs_properties_get(props, spoutbridge::filter::applyButton), filter));
            obs_properties_destroy(props);
        } else {
            OBSDataAutoRelease settings = obs_data_create();
            obs_data_set_string(settings, spoutbridge::filter::senderName, "Stage B");
            obs_source_update(filter, settings); // applied at the next tick
        }
        // The old name must disappear, not stay listed alongside the new one.
        EXPECT_TRUE(waitForSender("Stage A", false));
        ASSERT_TRUE(waitForSender("Stage B"));
        EXPECT_EQ(senders(), std::vector<std::string>{"Stage B"});

        const auto lines = runPeer({"receive", "--name", "Stage B", "--frames", "2",
                                    "--timeout-ms", "5000", "--pixel", "40,90"});
        Bgra left{};
        ASSERT_EQ(peerFrameNumbers(lines).size(), 2u);
        ASSERT_TRUE(peerPixel(lastFrameLine(lines), 40, 90, left));
        EXPECT_TRUE(isRed(left));

        // Detaches the filter, drops every reference and waits for the sender to vanish, so the
        // next case starts with no senders published.
        obs_source_filter_remove(obs_scene_get_source(stage), filter);
        filter = nullptr;
        EXPECT_TRUE(waitForSender("Stage B", false));
        obs_set_output_source(0, nullptr);
        stage = nullptr;
    }
}

TEST_F(SpoutFilterTest, FilterThatCannotSendPassesThePictureAndSaysWhy)
{
    struct Case {
        const char *what;
        std::string name;
        uint32_t parentSize;
        bool folderUsable;
        int errorLines;
    };
    const Case cases[] = {
        {"parent of size 0", "Empty", 0, true, 0},
        {"name too long", std::string(300, 'n'), 64, true, 1},
        {"no name", "", 64, true, 1},
        // The open fails with two lines; the sends retrying it add none.
        {"shared folder unusable", "Stage", 64, false, 2},
    };
    // A plain file standing where a folder is expected makes the shared folder unusable.
    const std::string notAFolder = path("plain-file");
    writeTextFile(notAFolder, "");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case sets the folder afresh, because the previous case may have left it pointing at
        // the plain file.
        setenv("FRAMESHARE_DIR", c.folderUsable ? path("").c_str() : notAFolder.c_str(), 1);
        // This capture sees only the current case's log lines.
        LogCapture caseLog;
        OBSSourceAutoRelease parent =
            createColourSource(0xFF00FF00, c.parentSize, c.parentSize);
        obs_set_output_source(0, parent);
        // For "no name" this writes an empty string, which differs from leaving the key unset.
        OBSSourceAutoRelease filter = addFilter(parent, c.name.c_str());
        FrameReader reader;
        ASSERT_TRUE(reader.waitFrames(30, 10s));

        EXPECT_TRUE(senders().empty());
        std::string state;
        EXPECT_FALSE(isSending(filter, &state));
        EXPECT_FALSE(state.empty());
        int errors = 0;
        for (const LogCapture::Line &line : caseLog.lines())
            errors += line.level == LOG_ERROR && line.text.find("[win_spout]") == 0;
        EXPECT_EQ(errors, c.errorLines);
        // A filter that cannot send must still pass its parent's green picture through; a parent
        // of size 0 has no picture to check.
        if (c.parentSize)
            EXPECT_TRUE(isGreen(reader.pixel(32, 32))) << describe(reader.pixel(32, 32));
        if (!c.folderUsable) {
            // Usable again: the next sends get through.
            setenv("FRAMESHARE_DIR", path("").c_str(), 1);
            // Once the folder is usable again, a later send must succeed without rebuilding the
            // filter.
            EXPECT_TRUE(waitUntil([&]() { return isSending(filter); }, kMachineWait));
        }
        obs_set_output_source(0, nullptr);
    }
}

TEST_F(SpoutFilterTest, NameHeldByAnotherProcessIsLoggedOnceAndTakenWhenFree)
{
    // The holder publishes green under the name the filter will ask for.
    auto holder = startPeer({"send", "--name", "Taken", "--solid", "00ff00ff"});
    ASSERT_TRUE(waitForSender("Taken"));

    showStage();
    OBSSourceAutoRelease filter = addFilter(obs_scene_get_source(stage), "Taken");
    FrameReader reader;
    // Sixty frames of retries, with only one error line expected below.
    ASSERT_TRUE(reader.waitFrames(60, 10s));
    std::string state;
    EXPECT_FALSE(isSending(filter, &state));
    EXPECT_EQ(state, frameshare::sendStateText(frameshare::SendState::NameTaken));
    EXPECT_EQ(logLinesWith("Error calling SendTexture()!"), 1);

    holder->signal(SIGKILL);
    // With the holder gone, the filter must take the name on a later send without any
    // intervention.
    ASSERT_TRUE(waitUntil([&]() { return isSending(filter); }, kMachineWait));
    const auto lines = runPeer({"receive", "--name", "Taken", "--frames", "2",
                                "--timeout-ms", "5000", "--pixel", "280,90"});
    Bgra right{};
    ASSERT_EQ(peerFrameNumbers(lines).size(), 2u);
    ASSERT_TRUE(peerPixel(lastFrameLine(lines), 280, 90, right));
    // Blue from the stage's right half shows the frames now come from the filter and not from the
    // holder's green.
    EXPECT_TRUE(isBlue(right));
    // Still one error line: the retries while the name was taken added none.
    EXPECT_EQ(logLinesWith("Error calling SendTexture()!"), 1);
    EXPECT_EQ(logLinesWith("[win_spout] Sending as 'Taken'"), 1);
}

} // namespace

// An unloaded module leaves no handler of its own for bus faults behind (a
// fault would then jump into code that is gone).
TEST(SpoutBridgeModule, UnloadPutsTheBusFaultHandlerBack)
{
    // There is no fixture here, so this test sets up its own shared folder.
    QTemporaryDir dir;
    setenv("FRAMESHARE_DIR", dir.path().toUtf8().constData(), 1);
    struct sigaction before = {};
    // Saved so that the handler left after unload can be compared with the one present before
    // loading.
    sigaction(SIGBUS, nullptr, &before);
    {
        ObsTestEngine engine;
        ASSERT_TRUE(engine.loadModule("spout-bridge"));
        registerColourSource();
        OBSSourceAutoRelease red = createColourSource(0xFFFF0000, 160, 180);
        obs_set_output_source(0, red);
        OBSSourceAutoRelease filter =
            obs_source_create(spoutbridge::filter::id, "spout", nullptr, nullptr);
        obs_source_filter_add(red, filter);
        // Sending a frame installs the module's handler.
        const auto installed = [&]() {
            struct sigaction now = {};
            sigaction(SIGBUS, nullptr, &now);
            // The module's handler is recognised by SA_SIGINFO being set, which the handler
            // present before loading is assumed not to have.
            return (now.sa_flags & SA_SIGINFO) != 0;
        };
        ASSERT_TRUE(waitUntil(installed, kMachineWait));
        obs_source_filter_remove(red, filter);
        obs_set_output_source(0, nullptr);
    }
    struct sigaction after = {};
    sigaction(SIGBUS, nullptr, &after);
    EXPECT_EQ(after.sa_flags & SA_SIGINFO, before.sa_flags & SA_SIGINFO);
    EXPECT_EQ(reinterpret_cast<void *>(after.sa_handler),
              reinterpret_cast<void *>(before.sa_handler));
}
