// "ndi_filter" in a real libobs, received by FFmpeg over SRT and by the
// frame-sharing peer program on this machine.

#include "ndisendertest.h"

#include "testsupport/deadline.h"
#include "testsupport/mediafixtures.h"
#include "testsupport/textfiles.h"

#include <ndi-sender/ndisendercontract.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <fstream>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr const char *kFfmpeg = "/usr/bin/ffmpeg";
constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;

std::vector<int16_t> readSamples(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<int16_t> samples;
    int16_t sample;
    while (in.read(reinterpret_cast<char *>(&sample), sizeof(sample)))
        samples.push_back(sample);
    return samples;
}

struct Stats {
    long long sent = 0, dropped = 0;
    bool receiver = false;
};

Stats stats(obs_source_t *filter)
{
    calldata_t cd = {};
    proc_handler_call(obs_source_get_proc_handler(filter), ndisender::getStats, &cd);
    Stats s{calldata_int(&cd, ndisender::picturesSent),
            calldata_int(&cd, ndisender::picturesDropped), calldata_bool(&cd, ndisender::receiver)};
    calldata_free(&cd);
    return s;
}

class NdiFilterTest : public NdiSenderTest {
protected:
    // Receives seconds of the stream on port with FFmpeg: the picture as
    // raw RGB24 into video.rgb and, withSound, the sound as mono 48 kHz s16
    // into sound.pcm.
    void receive(int port, int seconds, bool withSound)
    {
        const std::string duration = std::to_string(seconds);
        std::vector<std::string> arguments{
            "-nostdin", "-loglevel", "error", "-i", srtUrl(port), "-t", duration,
            "-map", "0:v:0", "-pix_fmt", "rgb24", "-f", "rawvideo", path("video.rgb")};
        if (withSound)
            arguments.insert(arguments.end(), {"-t", duration, "-map", "0:a:0", "-ac", "1",
                                               "-ar", "48000", "-f", "s16le",
                                               path("sound.pcm")});
        auto ffmpeg = start(kFfmpeg, arguments, "ffmpeg.txt");
        ASSERT_EQ(ffmpeg->waitForExit(40s), 0) << readTextFile(path("ffmpeg.txt"));
    }

    // A 320x180 red source (no sound) in a green scene, with the filter
    // "Colour" on it.
    OBSSourceAutoRelease sendRedSource(int port)
    {
        showScene(kGreen);
        colour = createColourSource(kRed, 320, 180);
        obs_scene_add(scene, colour);
        return addFilter(colour, "Colour", port);
    }

    OBSSourceAutoRelease colour;
};

// Where the filter sits: on the scene, whose sound is libobs's mix of what
// it shows, or on a media source inside it, which has sound of its own
// (muted or not).
enum class Parent { Scene, MediaSource, MutedMediaSource };

class NdiStreamTest : public NdiFilterTest, public ::testing::WithParamInterface<Parent> {};

TEST_P(NdiStreamTest, SrtReceiverDecodesThePictureAndSoundOfTheParent)
{
    obs_source_t *stage = showScene(kRed, kBlue);
    obs_source_t *parent = stage;
    uint32_t top = kRed, bottom = kBlue;
    if (GetParam() == Parent::Scene) {
        ASSERT_NE(addPlayer(makeTone()), nullptr);
    } else {
        makeColourClip(path("clip.mp4"), "lime", 4, true);
        parent = addPlayer(path("clip.mp4"));
        ASSERT_NE(parent, nullptr);
        obs_source_set_muted(parent, GetParam() == Parent::MutedMediaSource);
        top = bottom = kGreen;
    }
    const int port = freePort();
    OBSSourceAutoRelease filter = addFilter(parent, "Stage", port);
    ASSERT_TRUE(waitSending(filter));

    receive(port, 3, true);

    const RgbPicture picture = lastRgbFrame(path("video.rgb"), 320, 180);
    ASSERT_EQ(picture.width, 320) << "no whole 320x180 picture came";
    for (const auto &[y, colour] : {std::pair{30, top}, {150, bottom}}) {
        for (int x : {20, 160, 300})
            EXPECT_TRUE(near(picture.at(x, y), colour))
                << x << "," << y << " is " << describe(picture.at(x, y));
    }

    // The last second of sound is the 440 Hz tone (about 880 sign changes
    // and well above silence), or silence while muted.
    const std::vector<int16_t> samples = readSamples(path("sound.pcm"));
    ASSERT_GE(samples.size(), 48000u * 2) << "less than 2 s of sound came";
    const std::vector<int16_t> second(samples.end() - 48000, samples.end());
    int crossings = 0;
    double energy = 0;
    for (size_t i = 1; i < second.size(); ++i) {
        crossings += (second[i - 1] < 0) != (second[i] < 0);
        energy += double(second[i]) * second[i];
    }
    const double level = std::sqrt(energy / second.size()) / 32768;
    if (GetParam() == Parent::MutedMediaSource) {
        EXPECT_LT(level, 0.001);
    } else {
        EXPECT_NEAR(crossings, 880, 40);
        EXPECT_GT(level, 0.05);
    }
}

INSTANTIATE_TEST_SUITE_P(Parents, NdiStreamTest,
                         ::testing::Values(Parent::Scene, Parent::MediaSource,
                                           Parent::MutedMediaSource),
                         [](const auto &info) {
                             switch (info.param) {
                             case Parent::Scene:
                                 return std::string("OnTheScene");
                             case Parent::MediaSource:
                                 return std::string("OnAMediaSource");
                             default:
                                 return std::string("OnAMutedMediaSource");
                             }
                         });

TEST_F(NdiFilterTest, ParentWithoutSoundGivesAStreamOfPicturesOnly)
{
    const int port = freePort();
    OBSSourceAutoRelease filter = sendRedSource(port);
    ASSERT_TRUE(waitSending(filter));

    auto probe = start("/usr/bin/ffprobe",
                       {"-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0",
                        srtUrl(port)},
                       "probe.txt");
    ASSERT_EQ(probe->waitForExit(30s), 0) << readTextFile(path("probe.txt"));
    // Streams are listed once for the program and once on their own.
    const auto kinds = readLines(path("probe.txt"));
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), "video"), kinds.end());
    EXPECT_EQ(std::find(kinds.begin(), kinds.end(), "audio"), kinds.end());
}

TEST_F(NdiFilterTest, ParentThatChangesSizeKeepsItsReceiver)
{
    const int port = freePort();
    OBSSourceAutoRelease filter = sendRedSource(port);
    ASSERT_TRUE(waitSending(filter));

    std::thread resize([&]() {
        waitUntil([&]() { return stats(filter).sent > 20; }, kMachineWait);
        OBSDataAutoRelease smaller = obs_data_create();
        // Odd sides: 4:2:0 pictures need even ones.
        obs_data_set_int(smaller, "width", 161);
        obs_data_set_int(smaller, "height", 91);
        obs_source_update(colour, smaller);
    });
    receive(port, 4, false);
    resize.join();

    // FFmpeg scales the smaller pictures to the size it started with.
    const auto size = std::ifstream(path("video.rgb"), std::ios::ate).tellg();
    EXPECT_GE(size / (320 * 180 * 3), 110) << "pictures stopped coming";
    const RgbPicture picture = lastRgbFrame(path("video.rgb"), 320, 180);
    ASSERT_EQ(picture.width, 320);
    for (const auto &[x, y] : {std::pair{10, 10}, {160, 90}, {310, 170}})
        EXPECT_TRUE(near(picture.at(x, y), kRed)) << x << "," << y;
    // The receiver left once, when it had what it wanted.
    EXPECT_TRUE(waitUntil([&]() { return logLinesWith("the receiver left") == 1; }, kMachineWait));
    EXPECT_EQ(runPeer({"list", "--ns", ndisender::localNamespace}).at(0).rfind("Colour\t161x91", 0),
              0u);
}

TEST_F(NdiFilterTest, LocalReceiverGetsRawFramesApartFromTheOtherNamespace)
{
    obs_source_t *stage = showScene(kGreen);
    // A sender of the same name in the "spout" namespace, from another process.
    auto spoutPeer = start(FRAMESHARE_PEER,
                           {"send", "--name", "Stage", "--size", "64x32", "--solid",
                            "FF0000FF", "--fps", "30"},
                           "spout.txt");
    OBSSourceAutoRelease filter = addFilter(stage, "Stage", freePort());
    ASSERT_TRUE(waitSending(filter));

    const auto lines =
        runPeer({"receive", "--ns", ndisender::localNamespace, "--name", "Stage", "--frames", "5",
                 "--timeout-ms", "5000", "--pixel", "10,10", "--pixel", "160,90"});
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().rfind("sender Stage 320x180 ", 0), 0u) << lines.front();
    int frames = 0;
    for (const std::string &line : lines) {
        if (line.rfind("frame ", 0) != 0)
            continue;
        ++frames;
        EXPECT_NE(line.find(" 10,10=00ff00ff"), std::string::npos) << line;
        EXPECT_NE(line.find(" 160,90=00ff00ff"), std::string::npos) << line;
    }
    EXPECT_EQ(frames, 5);

    const auto inNdi = runPeer({"list", "--ns", ndisender::localNamespace});
    const auto inSpout = runPeer({"list", "--ns", "spout"});
    ASSERT_EQ(inNdi.size(), 1u);
    ASSERT_EQ(inSpout.size(), 1u);
    EXPECT_EQ(inNdi[0].rfind("Stage\t320x180", 0), 0u) << inNdi[0];
    EXPECT_EQ(inSpout[0].rfind("Stage\t64x32", 0), 0u) << inSpout[0];
}

TEST_F(NdiFilterTest, PortTakenByAnotherProgramIsReportedUntilItIsFree)
{
    obs_source_t *stage = showScene(kGreen);
    const int port = freePort();
    auto other = start(kFfmpeg,
                       {"-nostdin", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                        "color=c=black:s=64x64", "-f", "mpegts",
                        "srt://127.0.0.1:" + std::to_string(port) + "?mode=listener"},
                       "other.txt");
    ASSERT_TRUE(waitUntil([&]() { return portHeld(port); }, kMachineWait));

    OBSSourceAutoRelease filter = addFilter(stage, "Stage", port);
    ASSERT_NE(filter.Get(), nullptr);
    std::string state;
    EXPECT_FALSE(isSending(filter, &state));
    EXPECT_NE(state.find("taken by another program"), std::string::npos) << state;
    // Frames published on this machine do not make it "sending", and the
    // retries do not repeat the warning. (Nothing reports the retries, one
    // every 2 s: on a busy machine fewer of them only make this weaker.)
    std::this_thread::sleep_for(5s);
    EXPECT_FALSE(isSending(filter, &state));
    EXPECT_NE(state.find("taken by another program"), std::string::npos) << state;
    EXPECT_EQ(logLinesWith("taken by another program"), 1);

    other.reset();
    EXPECT_TRUE(waitSending(filter));
}

TEST_F(NdiFilterTest, StalledReceiverNeitherSlowsRenderingNorBlocksTheNextOne)
{
    obs_source_t *stage = showScene(kRed);
    const int port = freePort();
    OBSSourceAutoRelease filter = addFilter(stage, "Stage", port);
    ASSERT_TRUE(waitSending(filter));

    // A receiver writing into a pipe that nobody reads: it stops reading
    // the stream once the pipe is full.
    const std::string fifo = path("stalled.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int keepOpen = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(keepOpen, 0);
    auto stalled = start(kFfmpeg,
                         {"-nostdin", "-loglevel", "error", "-i", srtUrl(port), "-c", "copy",
                          "-f", "mpegts", "pipe:1"},
                         "stalled.fifo");
    ASSERT_TRUE(waitUntil([&]() { return stats(filter).receiver; }, kMachineWait));

    // Four seconds' worth of frames rendered while the receiver stalls; how
    // many came late tells whether it held up rendering.
    const uint32_t total = obs_get_total_frames(), lagged = obs_get_lagged_frames();
    const bool rendering =
        waitUntil([&]() { return obs_get_total_frames() - total >= 4u * 30; }, kMachineWait);
    stalled->signal(SIGKILL);
    ASSERT_TRUE(waitUntil([&]() { return !stats(filter).receiver; }, kMachineWait));
    const uint32_t rendered = obs_get_total_frames() - total;
    const uint32_t late = obs_get_lagged_frames() - lagged;
    close(keepOpen);
    EXPECT_TRUE(rendering) << "rendering stopped: " << rendered << " frames";
    // A render thread held up by the receiver would lag nearly every frame;
    // a busy machine lags some on its own (the sender's benchmark measures
    // the frames rendered in time).
    EXPECT_LE(late, rendered / 2) << late << " of " << rendered << " frames lagged";
    EXPECT_GT(stats(filter).sent, 0);

    // The listener is back for the next receiver.
    EXPECT_TRUE(isSending(filter));
    receive(port, 1, false);
    const RgbPicture picture = lastRgbFrame(path("video.rgb"), 320, 180);
    ASSERT_EQ(picture.width, 320);
    EXPECT_TRUE(near(picture.at(160, 90), kRed)) << describe(picture.at(160, 90));
}

TEST_F(NdiFilterTest, RemovalEndsTheReceiversStreamAndFreesThePort)
{
    obs_source_t *stage = showScene(kGreen);
    const int port = freePort();
    OBSSourceAutoRelease filter = addFilter(stage, "Stage", port);
    ASSERT_TRUE(waitSending(filter));
    auto receiver = start(kFfmpeg,
                          {"-nostdin", "-loglevel", "error", "-i", srtUrl(port), "-f", "null",
                           "-"},
                          "receiver.txt");
    ASSERT_TRUE(waitUntil([&]() { return stats(filter).receiver; }, kMachineWait));
    ASSERT_EQ(runPeer({"list", "--ns", ndisender::localNamespace}).size(), 1u);

    obs_source_filter_remove(stage, filter);
    filter = nullptr;
    EXPECT_TRUE(waitUntil(
        [&]() {
            return runPeer({"list", "--ns", ndisender::localNamespace}).empty();
        },
        kMachineWait));
    EXPECT_TRUE(waitUntil([&]() { return !portHeld(port); }, kMachineWait));
    // The receiver sees the stream end, rather than waiting for more.
    EXPECT_TRUE(receiver->waitForExit(kMachineWait).has_value());
}

TEST_F(NdiFilterTest, FilterRemovedAndAddedAgainOnTheSamePortComesUpAtOnce)
{
    // On a source without sound, so that the receiver need not wait for
    // a sound track.
    showScene(kGreen);
    colour = createColourSource(kRed, 320, 180);
    obs_scene_add(scene, colour);
    obs_source_t *stage = colour;
    const int port = freePort();
    for (int cycle = 0; cycle < 12; ++cycle) {
        SCOPED_TRACE(cycle);
        OBSSourceAutoRelease filter = addFilter(stage, "Stage", port);
        ASSERT_TRUE(waitSending(filter));
        // A receiver gets the new instance's picture.
        auto ffmpeg = start(kFfmpeg,
                            {"-nostdin", "-y", "-loglevel", "error", "-analyzeduration", "1500000",
                             "-i", srtUrl(port), "-frames:v", "1", "-pix_fmt", "rgb24", "-f",
                             "rawvideo", path("video.rgb")},
                            "ffmpeg.txt");
        ASSERT_EQ(ffmpeg->waitForExit(kMachineWait), 0) << readTextFile(path("ffmpeg.txt"));
        const RgbPicture picture = lastRgbFrame(path("video.rgb"), 320, 180);
        ASSERT_EQ(picture.width, 320);
        EXPECT_TRUE(near(picture.at(160, 90), kRed)) << describe(picture.at(160, 90));

        obs_source_filter_remove(stage, filter);
        // Removal has let go of the port when it returns.
        EXPECT_FALSE(portHeld(port));
    }
    // Its own predecessor is never taken for another program.
    EXPECT_EQ(logLinesWith("taken by another program"), 0);
}

TEST_F(NdiFilterTest, EmptyNameIsNotSending)
{
    obs_source_t *stage = showScene(kGreen);
    OBSSourceAutoRelease filter = addFilter(stage, "", freePort());
    ASSERT_NE(filter.Get(), nullptr);
    // Frames have gone through the filter meanwhile.
    const uint32_t total = obs_get_total_frames();
    ASSERT_TRUE(waitUntil([&]() { return obs_get_total_frames() - total >= 15; }, kMachineWait));
    std::string state;
    EXPECT_FALSE(isSending(filter, &state));
    EXPECT_EQ(state, "no sender name");
    EXPECT_TRUE(runPeer({"list", "--ns", ndisender::localNamespace}).empty());
}

} // namespace
