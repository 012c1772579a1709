// "spout_capture" in a real libobs, showing senders of the peer program;
// the picture is read back from the program output.

#include "spoutbridgetest.h"

#include "testsupport/deadline.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Builds each capture on output channel 0, the picture that reader samples. Every helper waits by
// polling, because the peer runs in another process and libobs renders on its own thread.
class SpoutCaptureTest : public SpoutBridgeTest {
protected:
    // A capture source of the sender (or the first one) on the output.
    OBSSourceAutoRelease showCapture(const std::string &sender = "",
                                     long long compositeMode = 0,
                                     long long interval = 100)
    {
        // An empty sender leaves the key unset, so the capture picks the first available sender,
        // and a compositeMode of 0 leaves its mode unset too; the tick limit is always written,
        // and tests that need a lookup on every tick pass 1.
        OBSDataAutoRelease settings = obs_data_create();
        if (!sender.empty())
            obs_data_set_string(settings, spoutbridge::capture::senders, sender.c_str());
        if (compositeMode)
            obs_data_set_int(settings, spoutbridge::capture::compositeMode, compositeMode);
        obs_data_set_int(settings, spoutbridge::capture::tickSpeedLimit, interval);
        OBSSourceAutoRelease capture =
            obs_source_create(spoutbridge::capture::id, "capture", settings, nullptr);
        // Replacing channel 0 drops the output's reference to the previous source; the returned
        // reference keeps this capture alive for the caller.
        obs_set_output_source(0, capture);
        return capture;
    }

    // Each peer writes to its own output file, so several peers running at once never share one.
    std::unique_ptr<ChildProcess> sendSolid(const std::string &name, const char *bgra,
                                            const char *size = "320x180",
                                            const std::string &output = "peer.txt")
    {
        return startPeer({"send", "--name", name, "--solid", bgra, "--size", size}, output);
    }

    // Returns false if matches never holds for the pixel within kMachineWait; callers print
    // describe() of the pixel so a failure shows the colour actually seen.
    bool waitForPixel(uint32_t x, uint32_t y, bool (*matches)(Bgra))
    {
        return waitUntil([&]() { return matches(reader.pixel(x, y)); }, kMachineWait);
    }

    FrameReader reader;
};

// Colours use the peer's BBGGRRAA order: "0000ffff" is blue 00, green 00, red ff, alpha ff.
constexpr const char *kRed = "0000ffff";
constexpr const char *kBlue = "ff0000ff";

TEST_F(SpoutCaptureTest, WithoutSenderReportsOnceAndShowsTheFirstThatComes)
{
    // With a tick limit of 1 the capture looks for senders on each of the 45 frames, yet the "no
    // cameras" line must appear once.
    OBSSourceAutoRelease capture = showCapture("", 0, 1);
    ASSERT_TRUE(reader.waitFrames(45, 10s));
    EXPECT_EQ(logLinesWith("[win_spout] [capture] No active Spout cameras"), 1);
    // With no sender the capture reports a 100x100 black picture.
    EXPECT_EQ(obs_source_get_width(capture), 100u);
    EXPECT_EQ(obs_source_get_height(capture), 100u);
    EXPECT_TRUE(isBlack(reader.centre())) << describe(reader.centre());

    auto peer = sendSolid("Late", kRed);
    // The peer sends 320x180, so 160,90 is its centre.
    ASSERT_TRUE(waitForPixel(160, 90, isRed)) << describe(reader.centre());
    EXPECT_EQ(obs_source_get_width(capture), 320u);
    EXPECT_EQ(obs_source_get_height(capture), 180u);
    EXPECT_EQ(logLinesWith("[win_spout] [capture] Sender Late is of dimensions 320 x 180"), 1);
}

TEST_F(SpoutCaptureTest, NamedSenderIsFoundOnlyByItsExactName)
{
    // A name of 255 bytes is accepted; the last case shows that 258 bytes are refused rather than
    // cut down.
    const std::string longest(255, 'x');
    auto camera = sendSolid("Camera", kRed, "320x180", "camera.txt");
    auto other = sendSolid(longest, kBlue, "320x180", "longest.txt");
    ASSERT_TRUE(waitForSender("Camera"));
    ASSERT_TRUE(waitForSender(longest));

    struct Case {
        std::string configured;
        bool (*shows)(Bgra);
        const char *logged;
    };
    // Each case has its own log text, so the count of one for a case cannot include lines left by
    // earlier cases.
    const Case cases[] = {
        {"Camera", isRed, "Sender Camera is of dimensions 320 x 180"},
        {"camera", isBlack, "Sorry, Sender Name camera not found"},
        {"CAMERA", isBlack, "Sorry, Sender Name CAMERA not found"},
        {longest, isBlue, "xxx is of dimensions 320 x 180"},
        // Cut to 255 bytes it would name the other sender.
        {longest + "yyy", isBlack, "Sender name of 258 bytes refused"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.configured.substr(0, 12));
        OBSSourceAutoRelease capture = showCapture(c.configured);
        // Lets the capture run several ticks and log its result before the pixel and log checks.
        ASSERT_TRUE(reader.waitFrames(20, 10s));
        EXPECT_TRUE(waitForPixel(160, 90, c.shows)) << describe(reader.centre());
        EXPECT_EQ(logLinesWith(c.logged), 1);
        // Clears channel 0 so the next case's capture is the only one shown; the capture's own
        // reference is released at the end of the iteration.
        obs_set_output_source(0, nullptr);
    }
}

TEST_F(SpoutCaptureTest, FollowsTheSenderThroughSizeChanges)
{
    // The peer alternates between the two listed sizes, switching every 30.
    auto peer = startPeer({"send", "--name", "Cam", "--solid", kRed, "--size",
                           "320x180,160x90", "--switch-every", "30"});
    OBSSourceAutoRelease capture = showCapture("Cam");
    // The expected height is width * 9 / 16: 320 gives 180 and 160 gives 90, the two sizes the
    // peer sends.
    for (uint32_t width : {320u, 160u, 320u}) {
        SCOPED_TRACE(width);
        ASSERT_TRUE(waitUntil(
            [&]() {
                return obs_source_get_width(capture) == width &&
                       obs_source_get_height(capture) == width * 9 / 16;
            },
            5s));
        ASSERT_TRUE(reader.waitFrames(3, 5s));
        // For 320 the pixel is at 150,40 and for 160 at 70,40, inside the picture at either size.
        EXPECT_TRUE(waitForPixel(width / 2 - 10, 40, isRed)) << describe(reader.pixel(width / 2 - 10, 40));
    }
    // At least two resets, one for each switch seen between the three sizes.
    EXPECT_GE(logLinesWith("Sender Cam has changed / gone away. Resetting "), 2);
}

// While it lives, this process can open no more files: every descriptor
// below the limit is taken (a busy program may run out of them for a
// moment, and /proc then cannot tell whether a sender lives).
class OutOfFiles
{
public:
    // Reads the highest descriptor from /proc/self/fd, for example 7, sets the soft limit to 8,
    // then duplicates stderr until dup fails, filling every free slot from 0 to 7. The "." and
    // ".." entries give atoi 0, which cannot raise highest above its start of 2.
    OutOfFiles()
    {
        // Kept so the destructor can restore the limit exactly.
        getrlimit(RLIMIT_NOFILE, &saved);
        int highest = 2;
        if (DIR *fds = opendir("/proc/self/fd")) {
            while (dirent *e = readdir(fds))
                highest = std::max(highest, std::atoi(e->d_name));
            closedir(fds);
        }
        rlimit tight = saved;
        tight.rlim_cur = rlim_t(highest) + 1;
        setrlimit(RLIMIT_NOFILE, &tight);
        // dup returns the lowest free descriptor, so the loop fills the gaps first and stops once
        // none is left below the limit.
        for (int fd; (fd = dup(2)) >= 0;)
            fillers.push_back(fd);
    }
    // Closes the fillers before restoring the limit.
    ~OutOfFiles()
    {
        for (int fd : fillers)
            close(fd);
        setrlimit(RLIMIT_NOFILE, &saved);
    }

private:
    rlimit saved{};
    std::vector<int> fillers;
};

TEST_F(SpoutCaptureTest, SenderChangingSizeEveryFrameIsNeverReportedMissing)
{
    // At 60 fps and switching every frame, the sender takes a new size on every frame.
    auto peer = startPeer({"send", "--name", "Cam", "--solid", kRed, "--size", "320x180,160x90",
                           "--switch-every", "1", "--fps", "60"});
    ASSERT_TRUE(waitForSender("Cam"));
    // A tick limit of 1 makes every tick look the sender up.
    OBSSourceAutoRelease capture = showCapture("Cam", 0, 1);
    // Ticks, each of which looks the sender up, while it takes a new
    // generation every frame; for one second of them this process cannot
    // read /proc, which tells nothing about the sender's life.
    ASSERT_TRUE(reader.waitFrames(60, kMachineWait));
    {
        // For about 30 frames no descriptor can be opened; the scope closes them again before the
        // last wait.
        OutOfFiles outOfFiles;
        ASSERT_TRUE(reader.waitFrames(30, kMachineWait));
    }
    ASSERT_TRUE(reader.waitFrames(60, kMachineWait));
    // At least two dimension lines prove the capture followed the size changes while never logging
    // the sender as missing.
    EXPECT_GE(logLinesWith("Sender Cam is of dimensions"), 2);
    EXPECT_EQ(logLinesWith("not found"), 0);
    EXPECT_EQ(logLinesWith("No active Spout cameras"), 0);
    // The peer is still running, so the missing lines cannot be explained by the sender having
    // ended.
    EXPECT_FALSE(peer->ended());
}

TEST_F(SpoutCaptureTest, RegistryHeldByAStoppedProcessSkipsLookUpsAndIsLoggedOnce)
{
    auto camera = sendSolid("Camera", kRed, "64x64", "camera.txt");
    OBSSourceAutoRelease capture = showCapture("Camera", 0, 1);
    ASSERT_TRUE(waitForPixel(32, 32, isRed)) << describe(reader.pixel(32, 32));
    // A capture started before its sender came says so; only what comes
    // after counts here.
    const int notFound = logLinesWith("not found");
    // Counts taken now serve as baselines for the checks after the holder stops.
    const int gone = logLinesWith("has changed / gone away");

    // The holder prints "holding" as its first line once it holds the registry; the wait below
    // depends on that line.
    auto holder = startPeer({"hold"}, "holder.txt");
    ASSERT_TRUE(waitUntil(
        [&]() {
            const auto lines = peerOutput("holder.txt");
            return !lines.empty() && lines[0] == "holding";
        },
        kMachineWait));
    // A stopped process keeps its hold, so the registry stays held for the capture's next 90
    // frames.
    holder->signal(SIGSTOP);

    // The graphics thread goes on rendering, the picture stays, and the
    // condition is logged once, not every frame.
    ASSERT_TRUE(reader.waitFrames(90, kMachineWait));
    EXPECT_TRUE(isRed(reader.pixel(32, 32))) << describe(reader.pixel(32, 32));
    EXPECT_EQ(logLinesWith("The sender registry is held by another process"), 1);
    // Unchanged counts show the lookups were skipped while the registry was held, rather than
    // failing.
    EXPECT_EQ(logLinesWith("not found"), notFound);
    EXPECT_EQ(logLinesWith("has changed / gone away"), gone);

    // Killing the holder frees the registry, which the capture must log once when its lookups work
    // again.
    holder->signal(SIGKILL);
    EXPECT_TRUE(waitUntil([&]() { return logLinesWith("The sender registry answers again") == 1; },
                          kMachineWait));
}

TEST_F(SpoutCaptureTest, SenderKilledAndStartedAgainAtTheSameSizeIsShown)
{
    auto first = sendSolid("Cam", kRed, "64x64", "first.txt");
    OBSSourceAutoRelease capture = showCapture("Cam");
    ASSERT_TRUE(waitForPixel(32, 32, isRed)) << describe(reader.pixel(32, 32));

    first->signal(SIGKILL);
    // Waits until the first sender has fully exited before a second peer takes the same name.
    first->waitForExit(5s);
    auto second = sendSolid("Cam", kBlue, "64x64", "second.txt");
    EXPECT_TRUE(waitForPixel(32, 32, isBlue)) << describe(reader.pixel(32, 32));
    // Same size as before, so the picture must change to blue without any change in dimensions.
    EXPECT_EQ(obs_source_get_width(capture), 64u);
}

TEST_F(SpoutCaptureTest, CompositeModesDrawAlphaAsChosen)
{
    // Red 150 at alpha 128 over black on the left and white on the right.
    auto peer = sendSolid("Glass", "00009680");
    // The empty scene is black; a white 160x180 block at x=160 makes the right half white. Each
    // capture is added on top of both halves.
    registerColourSource();
    OBSSceneAutoRelease scene = obs_scene_create("composite");
    OBSSourceAutoRelease white = createColourSource(0xFFFFFFFF, 160, 180);
    vec2 right{160.0f, 0.0f};
    obs_sceneitem_set_pos(obs_scene_add(scene, white), &right);
    obs_set_output_source(0, obs_scene_get_source(scene));

    struct Case {
        long long mode;
        int leftRed, rightRed, rightGreen;
    };
    // Worked numbers with an alpha of 128/255, about 0.5. Straight alpha gives 150*0.5 = 75 on
    // black, and on white 75 + 255*0.5 = 202 red with 127 green. Premultiplied adds 150 to what
    // lies below: 150 on black, and on white 150 + 127, which clamps to 255.
    const Case cases[] = {
        {spoutbridge::capture::compositeOpaque, 150, 150, 0}, // alpha ignored
        // colour divided by alpha, then blended
        {spoutbridge::capture::compositeAlpha, 128, 255, 127},
        {spoutbridge::capture::compositeDefault, 75, 202, 127}, // straight alpha
        // added to what lies below
        {spoutbridge::capture::compositePremultiplied, 150, 255, 127},
        {0, 150, 150, 0}, // never chosen: opaque
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, spoutbridge::capture::senders, "Glass");
        obs_data_set_int(settings, spoutbridge::capture::compositeMode, c.mode);
        OBSSourceAutoRelease capture =
            obs_source_create(spoutbridge::capture::id, "capture", settings, nullptr);
        obs_sceneitem_t *item = obs_scene_add(scene, capture);
        // Six levels of tolerance absorb rounding in the blend.
        auto close = [](int value, int wanted) { return std::abs(value - wanted) <= 6; };
        EXPECT_TRUE(waitUntil(
            [&]() {
                const Bgra l = reader.pixel(80, 90), r = reader.pixel(240, 90);
                return close(l.r, c.leftRed) && close(l.g, 0) && close(r.r, c.rightRed) &&
                       close(r.g, c.rightGreen);
            },
            5s))
            << describe(reader.pixel(80, 90)) << " " << describe(reader.pixel(240, 90));
        // Removes this case's capture so the next mode draws alone over the same background.
        obs_sceneitem_remove(item);
    }
}

TEST_F(SpoutCaptureTest, PropertiesListTheSendersOldestFirst)
{
    // The properties of the type, without an instance.
    obs_properties_t *typeProps = obs_get_source_properties(spoutbridge::capture::id);
    ASSERT_NE(typeProps, nullptr);
    obs_property_t *list = obs_properties_get(typeProps, spoutbridge::capture::senders);
    ASSERT_EQ(obs_property_list_item_count(list), 1u);
    EXPECT_STREQ(obs_property_list_item_string(list, 0), spoutbridge::capture::firstAvailable);
    obs_properties_destroy(typeProps);

    // The start order is the opposite of the alphabetical order, so the checks below show the list
    // is sorted by age and not by name.
    auto older = sendSolid("Zeta", kRed, "64x64", "zeta.txt");
    ASSERT_TRUE(waitForSender("Zeta"));
    auto newer = sendSolid("Alpha", kBlue, "64x64", "alpha.txt");
    ASSERT_TRUE(waitForSender("Alpha"));
    OBSSourceAutoRelease capture = showCapture();
    obs_properties_t *props = obs_source_properties(capture);
    list = obs_properties_get(props, spoutbridge::capture::senders);
    ASSERT_EQ(obs_property_list_item_count(list), 3u);
    // Index 0 remains the "first available" entry; senders follow it from index 1.
    EXPECT_STREQ(obs_property_list_item_string(list, 1), "Zeta");
    EXPECT_STREQ(obs_property_list_item_string(list, 2), "Alpha");
    EXPECT_STREQ(obs_property_list_item_name(list, 2), "Alpha");
    obs_properties_destroy(props);
    // First available is the oldest.
    EXPECT_TRUE(waitForPixel(32, 32, isRed)) << describe(reader.pixel(32, 32));
}

} // namespace
