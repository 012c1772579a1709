// The encoding thread's queue, with FFmpeg as the receiver: pictures that
// come faster than they are encoded are dropped, counted and logged once.

#include "ndisendertest.h"

#include "srtstreamer.h"

#include "testsupport/deadline.h"
#include "testsupport/logcapture.h"

#include <util/platform.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

int linesWith(const LogCapture &log, const std::string &text)
{
    int count = 0;
    for (const LogCapture::Line &line : log.lines())
        count += line.text.find(text) != std::string::npos;
    return count;
}

// A listener named name on a free port of 127.0.0.1.
SrtStreamerSettings onLoopback(const char *name)
{
    SrtStreamerSettings settings;
    settings.name = name;
    settings.address = "127.0.0.1";
    settings.port = freePort();
    return settings;
}

TEST(SrtStreamerTest, PicturesBeyondTheQueueAreDroppedCountedAndLoggedOnce)
{
    LogCapture log;
    QTemporaryDir dir;
    const SrtStreamerSettings settings = onLoopback("Queue");
    SrtStreamer streamer(settings);
    ASSERT_TRUE(streamer.isUp()) << streamer.stateText();

    std::vector<uint8_t> picture(size_t(1280) * 720 * 4, 0x80);
    // Nothing is queued without a receiver.
    streamer.pushVideo(picture.data(), 1280 * 4, 1280, 720, os_gettime_ns());
    EXPECT_EQ(streamer.picturesDropped(), 0u);

    ChildProcess receiver("/usr/bin/ffmpeg",
                          {"-nostdin", "-loglevel", "error", "-i", srtUrl(settings.port),
                           "-f", "null", "-"},
                          {}, dir.path().toStdString() + "/receiver.txt");
    ASSERT_TRUE(waitUntil([&]() { return streamer.receiverConnected(); }, kMachineWait));

    // A burst far faster than 1280x720 pictures are encoded.
    const uint64_t start = os_gettime_ns();
    constexpr uint64_t kBurst = 60;
    for (uint64_t i = 0; i < kBurst; ++i)
        streamer.pushVideo(picture.data(), 1280 * 4, 1280, 720, start + i * 33333333);
    ASSERT_TRUE(
        waitUntil([&]() { return streamer.picturesSent() + streamer.picturesDropped() == kBurst; },
                  kMachineWait));
    EXPECT_GE(streamer.picturesDropped(), kBurst / 2);
    EXPECT_GE(streamer.picturesSent(), SrtStreamer::kMaxQueuedPictures);

    // One line when the drops start, one when they have stopped.
    EXPECT_TRUE(
        waitUntil([&]() { return linesWith(log, "pictures flow again") == 1; }, kMachineWait));
    EXPECT_EQ(linesWith(log, "does not keep up"), 1);
    EXPECT_EQ(linesWith(log, "(" + std::to_string(streamer.picturesDropped()) +
                                 " dropped in all)"),
              1);

    // Pictures at the frame rate go through again.
    const uint64_t sent = streamer.picturesSent();
    for (uint64_t i = 0; i < 5; ++i) {
        streamer.pushVideo(picture.data(), 1280 * 4, 1280, 720,
                           start + (kBurst + i) * 33333333);
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(waitUntil([&]() { return streamer.picturesSent() == sent + 5; }, kMachineWait));
}

TEST(SrtStreamerTest, ListenerWaitsForItsPredecessorOnThePortWithoutBlamingAnotherProgram)
{
    LogCapture log;
    // With another SRT socket open in the process, the SRT library closes
    // a listener's socket lazily, a moment after it was closed.
    const SrtStreamerSettings other = onLoopback("Other");
    SrtStreamer keepsSrtOpen(other);
    ASSERT_TRUE(waitUntil([&]() { return portHeld(other.port); }, kMachineWait));

    const SrtStreamerSettings settings = onLoopback("Again");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto previous = std::make_unique<SrtStreamer>(settings);
        ASSERT_TRUE(waitUntil([&]() { return portHeld(settings.port); }, kMachineWait));
        previous.reset();
        SrtStreamer next(settings);
        std::string state = next.stateText();
        EXPECT_EQ(state.find("another program"), std::string::npos) << state;
        EXPECT_TRUE(waitUntil([&]() { return next.isUp(); }, kMachineWait)) << next.stateText();
    }
    EXPECT_EQ(linesWith(log, "taken by another program"), 0);
}

} // namespace
