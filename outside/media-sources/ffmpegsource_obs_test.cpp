// "ffmpeg_source" in a real libobs: pictures read back from the program
// output, media control through libobs's own calls and signals.

#include "mediasourcestest.h"

#include "testsupport/childprocess.h"
#include "testsupport/deadline.h"
#include "testsupport/mediafixtures.h"
#include "testsupport/testhttpserver.h"
#include "testsupport/textfiles.h"

#include <media-sources/mediasourcescontract.h>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <future>
#include <iostream>
#include <thread>
#include <tuple>

using namespace std::chrono_literals;

namespace video = mediasources::video;

namespace {

// Puts sources of the contract's video id on output channel 0 and polls them. file(), reader and
// log are members of MediaSourcesTest.
class FfmpegSourceTest : public MediaSourcesTest {
protected:
    // Creates the source and puts it on the program output.
    OBSSourceAutoRelease play(const std::string &path, bool looping = false,
                              bool clearOnEnd = true, bool hwDecode = false)
    {
        // Each setting play() takes is written explicitly, so the source's defaults do not decide
        // them.
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_bool(settings, video::isLocalFile, true);
        obs_data_set_string(settings, video::localFile, path.c_str());
        obs_data_set_bool(settings, video::looping, looping);
        obs_data_set_bool(settings, video::clearOnMediaEnd, clearOnEnd);
        obs_data_set_bool(settings, video::hwDecode, hwDecode);
        return show(settings);
    }

    // Creates a source from an input, local or not, with extra settings.
    OBSSourceAutoRelease playInput(const std::string &input, bool local,
                                   const std::function<void(obs_data_t *)> &extra)
    {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_bool(settings, video::isLocalFile, local);
        // A local input goes under localFile and any other under input, the same split the source
        // reads.
        obs_data_set_string(settings, local ? video::localFile : video::input, input.c_str());
        extra(settings);
        return show(settings);
    }

    OBSSourceAutoRelease show(obs_data_t *settings)
    {
        // Only a created source is shown. A null one is returned as it is, for the caller to
        // assert on.
        OBSSourceAutoRelease source = obs_source_create(video::id, "clip", settings, nullptr);
        if (source)
            obs_set_output_source(0, source);
        return source;
    }

    // Inputs that never deliver: a named pipe nobody writes and a TCP
    // listener on this machine that accepts and never answers.
    struct SilentInputs {
        std::string fifo;
        std::string url;
        // -1 stands for no socket, and the destructor closes only a real one.
        int listener = -1;
        struct Case {
            std::string input;
            bool local;
        };
        // The pipe is given as a local file and the URL as a network input.
        std::vector<Case> cases() const { return {{fifo, true}, {url, false}}; }
        ~SilentInputs()
        {
            if (listener >= 0)
                close(listener);
        }
    };

    void makeSilentInputs(SilentInputs &inputs)
    {
        inputs.fifo = file("silent.fifo");
        // A FIFO that no one opens for writing: opening it for reading blocks.
        ASSERT_EQ(mkfifo(inputs.fifo.c_str(), 0600), 0);
        inputs.listener = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(inputs.listener, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The zeroed port lets the kernel pick a free one, and getsockname below reads which.
        ASSERT_EQ(bind(inputs.listener, reinterpret_cast<sockaddr *>(&address),
                       sizeof(address)),
                  0);
        // Connections complete in the kernel's backlog without accept being called, so a client
        // connects, sends its request and never gets an answer.
        ASSERT_EQ(listen(inputs.listener, 8), 0); // the kernel accepts
        socklen_t length = sizeof(address);
        getsockname(inputs.listener, reinterpret_cast<sockaddr *>(&address), &length);
        // The path is never served: nothing reads the request.
        inputs.url =
            "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/clip.mp4";
    }

    // A 2 s clip of 10 frames a second (read whole at once: the decoder is a
    // pass or more ahead), looping turned on or off some way into its first
    // pass; null when it did not play.
    OBSSourceAutoRelease shortClipWithLoopingTurned(bool looping)
    {
        makeColourClip(file("clip.mp4"), "red", 2.0, false, "320x180", 10);
        // Looping starts as the opposite of what is asked, so the update below is a real change.
        // clearOnEnd is off.
        OBSSourceAutoRelease source = play(file("clip.mp4"), !looping, false);
        // Waits until 300 ms into the first pass, so the change lands mid-pass.
        if (!waitForColour(isRed) ||
            !waitUntil([&]() { return obs_source_media_get_time(source) >= 300; }, kMachineWait))
            return nullptr;
        OBSDataAutoRelease change = obs_data_create();
        obs_data_set_bool(change, video::looping, looping);
        obs_source_update(source, change);
        return source;
    }

    static obs_media_state state(obs_source_t *source)
    {
        return obs_source_media_get_state(source);
    }

    bool waitForState(obs_source_t *source, obs_media_state wanted,
                      std::chrono::milliseconds timeout = kMachineWait)
    {
        // Polls the libobs media state until it equals wanted or the timeout passes.
        return waitUntil([&]() { return state(source) == wanted; }, timeout);
    }

    bool waitForColour(bool (*matches)(Bgra), std::chrono::milliseconds timeout = kMachineWait)
    {
        return waitUntil([&]() { return matches(reader.centre()); }, timeout);
    }

};

// Writes into an MP4 with one track the matrix of a picture to be shown
// turned clockwise by degrees (as a phone held upright records it).
bool setDisplayRotation(std::string &mp4, int degrees)
{
    // A version-0 track header keeps its 3x3 matrix of 36 bytes 44 bytes after the tag. The check
    // makes sure all 36 bytes lie inside the file. With one track, the first tag found is that
    // track's.
    const size_t tag = mp4.find("tkhd");
    if (tag == std::string::npos || tag + 44 + 36 > mp4.size())
        return false;
    // A clockwise turn is written as a negative angle. For 90 degrees, cosine is 0 and sine is
    // -65536, giving {0, 65536, 0, -65536, 0, 0, 0, 0, 1<<30}.
    const double angle = -degrees * M_PI / 180.0;
    // The first entries are 16.16 fixed point, where 65536 stands for 1.0. The last entry, 1<<30,
    // is 1.0 in 2.30.
    const int32_t cosine = int32_t(std::lround(std::cos(angle) * 65536));
    const int32_t sine = int32_t(std::lround(std::sin(angle) * 65536));
    const int32_t matrix[9] = {cosine, -sine, 0, sine, cosine, 0, 0, 0, 1 << 30};
    for (int i = 0; i < 9; ++i) {
        // Each entry is written big-endian: b = 0 shifts by 24 and so writes the top byte first.
        for (int b = 0; b < 4; ++b)
            mp4[tag + 44 + size_t(i) * 4 + size_t(b)] =
                char(uint32_t(matrix[i]) >> (24 - 8 * b));
    }
    return true;
}

} // namespace

TEST_F(FfmpegSourceTest, VideoOfAKnownColourReachesTheProgramOutput)
{
    makeColourClip(file("green.mp4"), "green", 3.0);
    OBSSourceAutoRelease source = play(file("green.mp4"));
    ASSERT_NE(source.Get(), nullptr);

    EXPECT_TRUE(waitForColour(isGreen)) << describe(reader.centre());
    // The source reports the clip's own size, because scaling is left to the scene item.
    EXPECT_EQ(obs_source_get_width(source), 320u);
    EXPECT_EQ(obs_source_get_height(source), 180u);
    EXPECT_EQ(state(source), OBS_MEDIA_STATE_PLAYING);
}

TEST_F(FfmpegSourceTest, SoundReachesTheMixAsPlanarFloat)
{
    makeColourClip(file("tone.mp4"), "red", 2.0);
    OBSSourceAutoRelease source = play(file("tone.mp4"));

    struct Heard {
        std::atomic<int> loudChunks{0};
    } heard;
    // In planar float, data[0] holds one channel's samples as floats. A chunk counts when it is
    // not muted and peaks above 0.1.
    auto callback = [](void *param, obs_source_t *, const audio_data *audio,
                       bool muted) {
        float peak = 0.0f;
        const auto *samples = reinterpret_cast<const float *>(audio->data[0]);
        for (uint32_t i = 0; samples && i < audio->frames; ++i)
            peak = std::max(peak, std::abs(samples[i]));
        if (!muted && peak > 0.1f)
            static_cast<Heard *>(param)->loudChunks++;
    };
    obs_source_add_audio_capture_callback(source, callback, &heard);
    // More than 10 loud chunks shows sound keeps arriving, not one stray chunk.
    EXPECT_TRUE(waitUntil([&]() { return heard.loudChunks > 10; }, kMachineWait));
    obs_source_remove_audio_capture_callback(source, callback, &heard);
}

TEST_F(FfmpegSourceTest, DurationAndTimeAreThoseOfTheFile)
{
    makeColourClip(file("clip.mp4"), "red", 3.0);
    OBSSourceAutoRelease source = play(file("clip.mp4"));
    ASSERT_TRUE(waitForColour(isRed));

    // Within 100 ms of the clip's 3 s.
    EXPECT_NEAR(double(obs_source_media_get_duration(source)), 3000.0, 100.0);
    ASSERT_TRUE(waitUntil([&]() { return obs_source_media_get_time(source) > 500; }, kMachineWait));
    const int64_t time = obs_source_media_get_time(source);
    // The reported time never runs past the duration.
    EXPECT_LE(time, obs_source_media_get_duration(source));
}

TEST_F(FfmpegSourceTest, WithoutLoopingTheEndIsSignalledOnceAndThePictureCleared)
{
    makeColourClip(file("short.mp4"), "red", 1.0);
    OBSSourceAutoRelease source = play(file("short.mp4"));
    SignalCounter started(source, "media_started");
    SignalCounter ended(source, "media_ended");

    ASSERT_TRUE(waitForColour(isRed));
    ASSERT_TRUE(waitForState(source, OBS_MEDIA_STATE_ENDED));
    EXPECT_TRUE(waitForColour(isBlack)) << describe(reader.centre());
    // Half a second of the engine's frames on (nothing marks the time a
    // second end would have come).
    ASSERT_TRUE(reader.waitFrames(15, kMachineWait));
    // One end, though the engine ran on past it.
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(state(source), OBS_MEDIA_STATE_ENDED);
}

TEST_F(FfmpegSourceTest, EndWithoutClearingKeepsTheLastPicture)
{
    makeColourClip(file("short.mp4"), "red", 0.5);
    OBSSourceAutoRelease source = play(file("short.mp4"), false, false);
    ASSERT_TRUE(waitForState(source, OBS_MEDIA_STATE_ENDED));
    // Five frames after the end the picture is still red, because clearOnEnd is off.
    ASSERT_TRUE(reader.waitFrames(5, kMachineWait));
    EXPECT_TRUE(isRed(reader.centre())) << describe(reader.centre());
}

TEST_F(FfmpegSourceTest, LoopingPlaysOnFromTheStartWithoutEndOrBlackFrame)
{
    makeColourClip(file("loop.mp4"), "red", 0.5);
    OBSSourceAutoRelease source = play(file("loop.mp4"), true);
    SignalCounter ended(source, "media_ended");
    ASSERT_TRUE(waitForColour(isRed));

    // Only frames after the first red one are checked.
    reader.clearHistory();
    // Long enough for several passes through the file.
    ASSERT_TRUE(reader.waitFrames(60, kMachineWait));
    for (const Bgra &p : reader.centreHistory())
        ASSERT_TRUE(isRed(p)) << "frame " << describe(p) << " while looping";
    EXPECT_EQ(ended.count(), 0);
    EXPECT_EQ(state(source), OBS_MEDIA_STATE_PLAYING);
    // On a 0.5 s clip a time under 600 ms shows that each pass starts again at zero instead of
    // adding up.
    EXPECT_LT(obs_source_media_get_time(source), 600);
}

// Looping turned on while a pass plays still loops when the decoder has
// already read the file's end (a short clip is read whole at once, only its
// frames wait to be shown): no end, the picture plays on.
TEST_F(FfmpegSourceTest, LoopingTurnedOnAfterTheEndWasReadLoops)
{
    OBSSourceAutoRelease source = shortClipWithLoopingTurned(true);
    ASSERT_TRUE(source);
    SignalCounter ended(source, "media_ended");

    // Into the next pass, playing.
    ASSERT_TRUE(
        waitUntil([&]() { return obs_source_media_get_time(source) >= 1500; }, kMachineWait));
    // Once the 2 s clip has passed 1500 ms, a playing time between 200 and 1000 ms can only come
    // from the next pass.
    EXPECT_TRUE(waitUntil(
        [&]() {
            const int64_t at = obs_source_media_get_time(source);
            return state(source) == OBS_MEDIA_STATE_PLAYING && at > 200 && at < 1000;
        },
        kMachineWait))
        << "state " << int(state(source)) << " at " << obs_source_media_get_time(source);
    EXPECT_EQ(ended.count(), 0);
}

// Looping turned off while a pass plays ends that pass, also when the
// decoder has already gone back to the start (a short clip is read whole at
// once, and the next pass after it): the picture does not start again.
TEST_F(FfmpegSourceTest, LoopingTurnedOffEndsThePassShown)
{
    OBSSourceAutoRelease source = shortClipWithLoopingTurned(false);
    ASSERT_TRUE(source);
    SignalCounter ended(source, "media_ended");

    int64_t latest = 0;
    bool wrapped = false;
    ASSERT_TRUE(waitUntil(
        [&]() {
            const int64_t at = obs_source_media_get_time(source);
            // A drop of more than 500 ms from the largest time seen means a new pass began.
            wrapped = wrapped || at < latest - 500;
            latest = std::max(latest, at);
            return state(source) == OBS_MEDIA_STATE_ENDED;
        },
        kMachineWait));
    EXPECT_FALSE(wrapped) << "a new pass began after looping was turned off";
    // At least 1800 ms: the pass shown ran close to its 2 s end.
    EXPECT_GE(latest, 1800);
    EXPECT_EQ(ended.count(), 1);
}

// A seek past the end of a looping video is the end of a pass: the next
// one follows.
TEST_F(FfmpegSourceTest, LoopingPlaysOnAfterASeekPastTheEnd)
{
    makeColourClip(file("loop.mp4"), "red", 0.5, false);
    OBSSourceAutoRelease source = play(file("loop.mp4"), true);
    SignalCounter ended(source, "media_ended");
    ASSERT_TRUE(waitForColour(isRed));
    const auto loops = [&]() {
        calldata_t cd = {};
        // Reads the loop count through the proc the source registers on its proc handler.
        proc_handler_call(obs_source_get_proc_handler(source), video::getPlaybackStatistics, &cd);
        const int64_t n = calldata_int(&cd, video::loops);
        calldata_free(&cd);
        return n;
    };
    const int64_t before = loops();
    // 60 s is far past the end of the 0.5 s clip.
    obs_source_media_set_time(source, 60000);

    reader.clearHistory();
    // Three more loops, or an end, ends the wait. An end then fails the checks below instead of
    // timing out.
    ASSERT_TRUE(
        waitUntil([&]() { return loops() >= before + 3 || state(source) == OBS_MEDIA_STATE_ENDED; },
                  kMachineWait));
    for (const Bgra &p : reader.centreHistory())
        ASSERT_TRUE(isRed(p)) << "frame " << describe(p) << " while looping";
    EXPECT_EQ(ended.count(), 0);
    EXPECT_EQ(state(source), OBS_MEDIA_STATE_PLAYING);
}

TEST_F(FfmpegSourceTest, PausePlayRestartAndStop)
{
    makeColourClip(file("clip.mp4"), "red", 5.0);
    OBSSourceAutoRelease source = play(file("clip.mp4"));
    SignalCounter paused(source, "media_pause");
    SignalCounter played(source, "media_play");
    SignalCounter restarted(source, "media_restart");
    SignalCounter stopped(source, "media_stopped");
    ASSERT_TRUE(waitUntil([&]() { return obs_source_media_get_time(source) > 600; }, kMachineWait));

    obs_source_media_play_pause(source, true);
    ASSERT_TRUE(waitForState(source, OBS_MEDIA_STATE_PAUSED));
    const int64_t frozen = obs_source_media_get_time(source);
    // Frames the clip would have moved on by, had it gone on playing.
    ASSERT_TRUE(reader.waitFrames(12, kMachineWait));
    // While paused the time stays where it froze.
    EXPECT_EQ(obs_source_media_get_time(source), frozen);
    EXPECT_TRUE(isRed(reader.centre()));

    obs_source_media_play_pause(source, false);
    ASSERT_TRUE(waitForState(source, OBS_MEDIA_STATE_PLAYING));
    // More than 200 ms past the frozen time shows playing resumed.
    EXPECT_TRUE(waitUntil(
        [&]() { return obs_source_media_get_time(source) > frozen + 200; }, kMachineWait));

    obs_source_media_restart(source);
    // Under 400 ms shortly after restart shows it went back to the start.
    EXPECT_TRUE(waitUntil([&]() { return obs_source_media_get_time(source) < 400; }, kMachineWait));
    EXPECT_EQ(state(source), OBS_MEDIA_STATE_PLAYING);

    obs_source_media_stop(source);
    ASSERT_TRUE(waitForState(source, OBS_MEDIA_STATE_STOPPED));
    EXPECT_TRUE(waitForColour(isBlack)) << describe(reader.centre());
    // A stopped source reports time 0.
    EXPECT_EQ(obs_source_media_get_time(source), 0);

    // Each control call raised its signal exactly once.
    EXPECT_EQ(paused.count(), 1);
    EXPECT_EQ(played.count(), 1);
    EXPECT_EQ(restarted.count(), 1);
    EXPECT_EQ(stopped.count(), 1);

    // Play after stop starts again from the beginning.
    obs_source_media_play_pause(source, false);
    // Red again means playback started over after the stop.
    EXPECT_TRUE(waitForColour(isRed));
}

TEST_F(FfmpegSourceTest, SeekMovesTheTime)
{
    makeColourClip(file("clip.mp4"), "red", 5.0);
    OBSSourceAutoRelease source = play(file("clip.mp4"));
    ASSERT_TRUE(waitForColour(isRed));
    obs_source_media_set_time(source, 3000);
    // The time reaches the seek target and stays within the 5 s clip.
    EXPECT_TRUE(
        waitUntil([&]() { return obs_source_media_get_time(source) >= 3000; }, kMachineWait));
    EXPECT_LE(obs_source_media_get_time(source), 5000);
}

TEST_F(FfmpegSourceTest, SeekBeyondTheEndReportsNoTimePastTheDuration)
{
    // A transport stream's duration comes from reading its packets through;
    // it is played to its end (-1: no seek). Its pictures are reordered
    // (the encoder's default), so decoding order and showing order differ.
    const std::vector<std::string> clips = {file("clip.mp4"), file("clip.ts")};
    // makeMedia writes the transport stream with reordered pictures. The cases are a seek within
    // the 2 s MP4's last part, one far past its end, and the transport stream played through.
    makeColourClip(clips[0], "red", 2.0);
    makeMedia({"-f", "lavfi", "-i", "testsrc2=s=320x180:r=30:d=2", "-f", "lavfi", "-i",
               "sine=duration=2", "-c:v", "libx264", "-c:a", "aac", "-f", "mpegts"},
              clips[1]);
    for (const auto &[clip, target] :
         {std::tuple{clips[0], int64_t(2500)}, std::tuple{clips[0], int64_t(60000)},
          std::tuple{clips[1], int64_t(-1)}}) {
        SCOPED_TRACE(clip + " " + std::to_string(target));
        OBSSourceAutoRelease source = play(clip);
        ASSERT_TRUE(
            waitUntil([&]() { return obs_source_media_get_time(source) > 100; }, kMachineWait));
        const int64_t duration = obs_source_media_get_duration(source);
        ASSERT_GT(duration, 0);
        // -1 skips the seek, and the clip plays to its end.
        if (target >= 0)
            obs_source_media_set_time(source, target);
        int64_t latest = 0;
        EXPECT_TRUE(waitUntil(
            [&]() {
                // The largest time seen before the end must not exceed the duration.
                latest = std::max(latest, obs_source_media_get_time(source));
                return state(source) == OBS_MEDIA_STATE_ENDED;
            },
            5s));
        EXPECT_LE(latest, duration);
        // Taken off the output before the next case, so each clip is shown alone.
        obs_set_output_source(0, nullptr);
    }
}

// A transport stream has no index: a seek lands between keyframes, and
// in a stream whose clock jumps, a search by time finds the wrong part.
// Either way the picture at the time sought is shown.
TEST_F(FfmpegSourceTest, SeekInATransportStreamShowsThePictureAtThatTime)
{
    // keyint=1000 with scenecut off gives each 2 s part a single keyframe. -output_ts_offset puts
    // its clock at the given second.
    const auto part = [&](const std::string &name, const char *colour, const char *at) {
        makeMedia({"-f", "lavfi", "-i", std::string("color=c=") + colour + ":s=320x180:r=30:d=2",
                   "-c:v", "libx264", "-x264-params", "keyint=1000:scenecut=0", "-output_ts_offset",
                   at, "-f", "mpegts"},
                  file(name));
        return readTextFile(file(name));
    };
    // Red then blue: one keyframe for both, or two recordings whose clock
    // goes back between them.
    makeMedia({"-f", "lavfi", "-i", "color=c=red:s=320x180:r=30:d=2", "-f", "lavfi", "-i",
               "color=c=blue:s=320x180:r=30:d=2", "-filter_complex", "[0][1]concat", "-c:v",
               "libx264", "-x264-params", "keyint=1000:scenecut=0", "-f", "mpegts"},
              file("one-keyframe.ts"));
    // Red at clock 20 s followed by blue at clock 0: the clock goes back where the two join.
    writeTextFile(file("clock-back.ts"),
                  part("red.ts", "red", "20") + part("blue.ts", "blue", "0"));

    for (const char *name : {"one-keyframe.ts", "clock-back.ts"}) {
        SCOPED_TRACE(name);
        OBSSourceAutoRelease source = play(file(name), false, false);
        ASSERT_TRUE(waitForColour(isRed));
        // 3000 ms is 1 s into the blue half that follows 2 s of red.
        obs_source_media_set_time(source, 3000);
        EXPECT_TRUE(waitUntil(
            [&]() { return isBlue(reader.centre()) || state(source) == OBS_MEDIA_STATE_ENDED; },
            kMachineWait));
        EXPECT_TRUE(isBlue(reader.centre())) << describe(reader.centre());
        const int64_t time = obs_source_media_get_time(source);
        // The time reported is at least the one sought and within the duration.
        EXPECT_GE(time, 3000);
        EXPECT_LE(time, obs_source_media_get_duration(source));
        obs_set_output_source(0, nullptr);
    }
}

TEST_F(FfmpegSourceTest, ExcessiveDecoderThreadCountStillShowsPictures)
{
    makeColourClip(file("clip.mp4"), "green", 3.0);
    OBSSourceAutoRelease source = playInput(file("clip.mp4"), true, [](obs_data_t *s) {
        // Far more decoder threads than the machine has, yet pictures still come.
        obs_data_set_int(s, video::decoderThreads, 1000);
    });
    EXPECT_TRUE(waitForColour(isGreen, kMachineWait)) << describe(reader.centre());
}

TEST_F(FfmpegSourceTest, NewFileSwitchesCleanly)
{
    makeColourClip(file("red.mp4"), "red", 3.0);
    makeColourClip(file("blue.mp4"), "blue", 3.0);
    OBSSourceAutoRelease source = play(file("red.mp4"));
    ASSERT_TRUE(waitForColour(isRed));

    OBSDataAutoRelease settings = obs_data_create();
    // obs_source_update merges into the source's settings, so isLocalFile stays true from play().
    obs_data_set_string(settings, video::localFile, file("blue.mp4").c_str());
    obs_source_update(source, settings);
    EXPECT_TRUE(waitForColour(isBlue)) << describe(reader.centre());
}

TEST_F(FfmpegSourceTest, NewFilePlaysAfterTheOldOneEndedOrFailed)
{
    makeColourClip(file("short.mp4"), "red", 0.5);
    makeColourClip(file("blue.mp4"), "blue", 3.0);
    const struct {
        std::string first;
        obs_media_state reached;
    } cases[] = {
        {file("short.mp4"), OBS_MEDIA_STATE_ENDED},
        {file("missing.mp4"), OBS_MEDIA_STATE_ERROR},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        OBSSourceAutoRelease source = play(c.first);
        // The ended clip and the missing file both leave the picture black, since play() clears on
        // end by default.
        ASSERT_TRUE(waitForState(source, c.reached));
        ASSERT_TRUE(waitForColour(isBlack));

        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, video::localFile, file("blue.mp4").c_str());
        // The same update starts the new file from either state.
        obs_source_update(source, settings);
        EXPECT_TRUE(waitForColour(isBlue, kMachineWait)) << describe(reader.centre());
        EXPECT_EQ(state(source), OBS_MEDIA_STATE_PLAYING);

        // Hidden, a source does not start its new file.
        obs_set_output_source(0, nullptr);
        // Hiding stops the player.
        ASSERT_TRUE(waitForState(source, OBS_MEDIA_STATE_STOPPED));
        obs_data_set_string(settings, video::localFile, c.first.c_str());
        obs_source_update(source, settings);
        // Frames in which a shown source would have started it.
        ASSERT_TRUE(reader.waitFrames(10, kMachineWait));
        // Not playing even after frames in which a shown source would have started.
        EXPECT_NE(state(source), OBS_MEDIA_STATE_PLAYING);
    }
}

TEST_F(FfmpegSourceTest, HiddenSourceStopsDecodingAndStartsAgainWhenShown)
{
    makeColourClip(file("clip.mp4"), "red", 5.0);
    OBSSourceAutoRelease source = play(file("clip.mp4"));
    ASSERT_TRUE(waitForColour(isRed));

    obs_set_output_source(0, nullptr);
    EXPECT_TRUE(waitForState(source, OBS_MEDIA_STATE_STOPPED));
    obs_set_output_source(0, source);
    EXPECT_TRUE(waitForState(source, OBS_MEDIA_STATE_PLAYING));
    EXPECT_TRUE(waitForColour(isRed));
}

TEST_F(FfmpegSourceTest, HardwareDecodingFallsBackToSoftware)
{
    makeColourClip(file("clip.mp4"), "green", 2.0);
    // Hardware decoding asked for: the clip must show green whether or not the machine can decode
    // it in hardware.
    OBSSourceAutoRelease source = play(file("clip.mp4"), false, true, true);
    EXPECT_TRUE(waitForColour(isGreen)) << describe(reader.centre());
}

TEST_F(FfmpegSourceTest, BadFilesNeitherCrashNorHang)
{
    makeColourClip(file("good.mp4"), "red", 2.0);
    const std::string good = readTextFile(file("good.mp4"));
    // An empty file, text, and the first third of a good clip, beside a path that does not exist.
    writeTextFile(file("empty.mp4"), "");
    writeTextFile(file("text.mp4"), "this is not a video\n");
    writeTextFile(file("truncated.mp4"), good.substr(0, good.size() / 3));

    struct Case {
        std::string path;
        bool unreadable; // no picture, no duration, one log line
    } cases[] = {
        {file("missing.mp4"), true},
        {file("empty.mp4"), true},
        {file("text.mp4"), true},
        {file("truncated.mp4"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        LogCapture caseLog;
        OBSSourceAutoRelease source = play(c.path);
        ASSERT_NE(source.Get(), nullptr);
        if (c.unreadable) {
            ASSERT_TRUE(waitForState(source, OBS_MEDIA_STATE_ERROR));
            EXPECT_EQ(obs_source_media_get_duration(source), 0);
            EXPECT_EQ(obs_source_media_get_time(source), 0);
            int lines = 0;
            for (const auto &line : caseLog.lines())
                lines += line.text.find(c.path) != std::string::npos;
            EXPECT_EQ(lines, 1);
        } else {
            // Plays what is there and ends or reports an error.
            EXPECT_TRUE(waitUntil(
                [&]() {
                    const obs_media_state s = state(source);
                    return s == OBS_MEDIA_STATE_ENDED || s == OBS_MEDIA_STATE_ERROR;
                },
                15s));
        }
        obs_set_output_source(0, nullptr);
    }
}

TEST_F(FfmpegSourceTest, FilesCutShortEndWithOneLineInTheLog)
{
    // Noise makes the pictures, not the header, the bulk of the file.
    makeMedia({"-f", "lavfi", "-i", "color=c=red:s=320x180:r=30:d=4", "-vf",
               "noise=alls=12:allf=t", "-c:v", "libx264", "-g", "15", "-movflags",
               "+faststart"},
              file("whole.mp4"));
    const std::string whole = readTextFile(file("whole.mp4"));
    // Cut to half before playing; the other file is whole at the start and cut to a third while it
    // plays.
    writeTextFile(file("cut.mp4"), whole.substr(0, whole.size() / 2));
    writeTextFile(file("shrinking.mp4"), whole);

    const struct {
        std::string path;
        bool cutWhilePlaying;
    } cases[] = {{file("cut.mp4"), false}, {file("shrinking.mp4"), true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        LogCapture caseLog;
        OBSSourceAutoRelease source = play(c.path);
        ASSERT_TRUE(waitForColour(isRed));
        if (c.cutWhilePlaying) {
            ASSERT_TRUE(
                waitUntil([&]() { return obs_source_media_get_time(source) > 300; }, kMachineWait));
            // Shrinks the file under the reader, 300 ms into playing.
            ASSERT_EQ(truncate(c.path.c_str(), off_t(whole.size() / 3)), 0);
        }
        ASSERT_TRUE(waitForState(source, OBS_MEDIA_STATE_ENDED, 8s));
        int lines = 0;
        for (const auto &line : caseLog.lines())
            lines += line.level == LOG_WARNING &&
                     line.text.find(c.path) != std::string::npos;
        // Exactly one warning names the path.
        EXPECT_EQ(lines, 1);
        obs_set_output_source(0, nullptr);
    }
}

TEST_F(FfmpegSourceTest, DamagedFilePlaysOnPastTheDamageAndSaysSo)
{
    makeMedia({"-f", "lavfi", "-i", "color=c=red:s=320x180:r=30:d=3", "-f", "lavfi",
               "-i", "sine=frequency=440:duration=3", "-vf", "noise=alls=12:allf=t",
               "-c:v", "libx264", "-g", "30", "-c:a", "aac", "-movflags", "+faststart"},
              file("whole.mp4"));
    std::string data = readTextFile(file("whole.mp4"));
    // Garbage all through the pictures; the header at the front stays whole.
    uint32_t seed = 12345;
    // A fixed seed makes the same damage on every run. 16 bytes are overwritten every 150 bytes
    // from offset 8192 on, which leaves the front of the file intact.
    for (size_t at = 8192; at + 16 < data.size(); at += 150) {
        for (size_t i = 0; i < 16; ++i) {
            seed = seed * 1103515245u + 12345u;
            data[at + i] = char(seed >> 24);
        }
    }
    writeTextFile(file("damaged.mp4"), data);

    OBSSourceAutoRelease source = play(file("damaged.mp4"));
    int64_t latest = 0;
    ASSERT_TRUE(waitUntil(
        [&]() {
            latest = std::max(latest, obs_source_media_get_time(source));
            const obs_media_state s = state(source);
            return s == OBS_MEDIA_STATE_ENDED || s == OBS_MEDIA_STATE_ERROR;
        },
        12s));
    EXPECT_EQ(state(source), OBS_MEDIA_STATE_ENDED);
    // More than 2000 ms of the 3 s clip shows playing went on past the damage.
    EXPECT_GT(latest, 2000) << "gave up on the damaged file";
    int lines = 0;
    for (const auto &line : log.lines())
        lines += line.text.find("damaged") != std::string::npos &&
                 line.text.find(file("damaged.mp4")) != std::string::npos;
    // One line both names the file and says it is damaged.
    EXPECT_EQ(lines, 1);
}

TEST_F(FfmpegSourceTest, PictureThatStartsAfterTheSoundAppearsAtItsTime)
{
    makeMedia({"-itsoffset", "3", "-f", "lavfi", "-i",
               "color=c=red:s=320x180:r=30:d=0.7", "-f", "lavfi", "-i",
               "sine=frequency=440:duration=3.7", "-c:v", "libx264", "-c:a", "aac"},
              file("late.mkv"));
    // -itsoffset 3 puts the 0.7 s of red at 3 s, while the sound runs from 0 to 3.7 s.
    OBSSourceAutoRelease source = play(file("late.mkv"));
    ASSERT_TRUE(waitForState(source, OBS_MEDIA_STATE_PLAYING));
    EXPECT_TRUE(waitForColour(isRed, 8s)) << describe(reader.centre());
    // Red appears no earlier than about 3 s, where the picture starts.
    EXPECT_GE(obs_source_media_get_time(source), 2900);
    EXPECT_TRUE(waitForState(source, OBS_MEDIA_STATE_ENDED, 5s));
}

TEST_F(FfmpegSourceTest, PicturesAreTurnedAsTheStreamAsks)
{
    // Stored 120x60: red on the left half, blue on the right.
    struct Point {
        uint32_t x, y;
    };
    // Turned 90 degrees clockwise, the 120x60 picture becomes 60x120 with its left half on top:
    // red at (30, 30), blue at (30, 90). Turned 270 degrees, the left half goes to the bottom.
    const struct {
        int clockwise;
        uint32_t width, height;
        Point red, blue;
    } cases[] = {
        {0, 120, 60, {30, 30}, {90, 30}},
        {90, 60, 120, {30, 30}, {30, 90}},
        {180, 120, 60, {90, 30}, {30, 30}},
        {270, 60, 120, {30, 90}, {30, 30}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.clockwise);
        const std::string path = file("turned" + std::to_string(c.clockwise) + ".mp4");
        makeMedia({"-f", "lavfi", "-i", "color=c=red:s=60x60:r=30:d=3", "-f", "lavfi",
                   "-i", "color=c=blue:s=60x60:r=30:d=3", "-filter_complex",
                   "[0][1]hstack", "-c:v", "libx264", "-pix_fmt", "yuv420p"},
                  path);
        std::string data = readTextFile(path);
        // The bytes are patched in memory and written back over the file.
        ASSERT_TRUE(setDisplayRotation(data, c.clockwise));
        writeTextFile(path, data);
        OBSSourceAutoRelease source = play(path);
        EXPECT_TRUE(waitUntil(
            [&]() {
                return isRed(reader.pixel(c.red.x, c.red.y)) &&
                       isBlue(reader.pixel(c.blue.x, c.blue.y));
            },
            5s))
            << describe(reader.pixel(c.red.x, c.red.y)) << " "
            << describe(reader.pixel(c.blue.x, c.blue.y));
        // The size reported is the turned one.
        EXPECT_EQ(obs_source_get_width(source), c.width);
        EXPECT_EQ(obs_source_get_height(source), c.height);
        obs_set_output_source(0, nullptr);
    }
}

TEST_F(FfmpegSourceTest, TimestampJumpsInATransportStreamPlayOn)
{
    // Two recordings spliced together; the second one's clock is 20 s
    // ahead of the first one's, or 20 s behind it.
    const struct {
        const char *name;
        const char *redAt, *blueAt;
    } cases[] = {{"forwards", "0", "20"}, {"backwards", "20", "0"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string red = file(std::string(c.name) + "-red.ts");
        const std::string blue = file(std::string(c.name) + "-blue.ts");
        for (const auto &[path, colour, at] :
             {std::tuple{red, "red", c.redAt}, std::tuple{blue, "blue", c.blueAt}})
            makeMedia({"-f", "lavfi", "-i",
                       std::string("color=c=") + colour + ":s=320x180:r=30:d=1.5",
                       "-c:v", "libx264", "-output_ts_offset", at, "-f", "mpegts"},
                      path);
        const std::string spliced = file(std::string(c.name) + ".ts");
        // The two transport streams are joined byte for byte, so the clock jumps 20 s at the join.
        writeTextFile(spliced, readTextFile(red) + readTextFile(blue));

        OBSSourceAutoRelease source = play(spliced);
        ASSERT_TRUE(waitForColour(isRed));
        EXPECT_TRUE(waitForColour(isBlue, 4s)) << describe(reader.centre());
        EXPECT_TRUE(waitForState(source, OBS_MEDIA_STATE_ENDED, 5s));
        // Under 10 s despite the 20 s jump in the clock.
        EXPECT_LT(obs_source_media_get_duration(source), 10000);
        // Time stays within about 4 s for 3 s of pictures.
        EXPECT_LE(obs_source_media_get_time(source), 4000);
        obs_set_output_source(0, nullptr);
    }
}

TEST_F(FfmpegSourceTest, FilesWithOnlySoundOrOnlyPicturePlay)
{
    makeMedia({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "aac"},
              file("sound.m4a"));
    makeColourClip(file("silent.mp4"), "green", 1.0, false);

    OBSSourceAutoRelease sound = play(file("sound.m4a"));
    ASSERT_TRUE(waitForState(sound, OBS_MEDIA_STATE_ENDED));
    EXPECT_NEAR(double(obs_source_media_get_duration(sound)), 1000.0, 100.0);
    // A sound-only file plays, and its log names the missing video.
    EXPECT_TRUE(log.contains("has no video"));

    OBSSourceAutoRelease silent = play(file("silent.mp4"), false, false);
    EXPECT_TRUE(waitForColour(isGreen));
    EXPECT_TRUE(waitForState(silent, OBS_MEDIA_STATE_ENDED));
}

TEST_F(FfmpegSourceTest, DefaultsAreThoseAnOperatorExpects)
{
    OBSDataAutoRelease defaults = obs_get_source_defaults(video::id);
    EXPECT_TRUE(obs_data_get_bool(defaults, video::isLocalFile));
    EXPECT_FALSE(obs_data_get_bool(defaults, video::looping));
    EXPECT_TRUE(obs_data_get_bool(defaults, video::clearOnMediaEnd));
    EXPECT_FALSE(obs_data_get_bool(defaults, video::hwDecode));
    // A null source gives no flags.
    EXPECT_TRUE(obs_source_get_output_flags(nullptr) == 0);
    EXPECT_TRUE(obs_get_source_output_flags(video::id) & OBS_SOURCE_CONTROLLABLE_MEDIA);
}

TEST_F(FfmpegSourceTest, InputsThatNeverAnswerGiveUpAfterTheOpenTimeout)
{
    SilentInputs inputs;
    ASSERT_NO_FATAL_FAILURE(makeSilentInputs(inputs));
    for (const auto &c : inputs.cases()) {
        SCOPED_TRACE(c.input);
        LogCapture caseLog;
        OBSSourceAutoRelease source = playInput(c.input, c.local, [](obs_data_t *s) {
            // 300 ms to open, so each silent input times out quickly.
            obs_data_set_int(s, video::openTimeoutMs, 300);
        });
        ASSERT_TRUE(waitForState(source, OBS_MEDIA_STATE_ERROR, kMachineWait));
        EXPECT_EQ(obs_source_media_get_duration(source), 0);
        int lines = 0;
        for (const auto &line : caseLog.lines())
            lines += line.text.find(c.input) != std::string::npos &&
                     line.text.find("timed out") != std::string::npos;
        // Exactly one line names the input and says it timed out.
        EXPECT_EQ(lines, 1);
        obs_set_output_source(0, nullptr);
    }
}

TEST_F(FfmpegSourceTest, ReleasingASourceThatWaitsForItsInputDoesNotBlock)
{
    SilentInputs inputs;
    ASSERT_NO_FATAL_FAILURE(makeSilentInputs(inputs));
    for (const auto &c : inputs.cases()) {
        SCOPED_TRACE(c.input);
        {
            OBSSourceAutoRelease source = playInput(c.input, c.local, [](obs_data_t *s) {
                // 600000 ms is ten minutes, so only releasing the source can end its wait here.
                obs_data_set_int(s, video::openTimeoutMs, 600000);
                obs_data_set_int(s, video::readTimeoutMs, 600000);
            });
            // The source is still opening when it is released.
            ASSERT_TRUE(waitForState(source, OBS_MEDIA_STATE_OPENING, kMachineWait));
            std::this_thread::sleep_for(200ms); // well inside the open
            obs_set_output_source(0, nullptr);
        }
        // libobs destroys sources on its own queue; a source that waits on
        // its input there holds up everything after it, shut-down included.
        auto emptied = std::async(std::launch::async,
                                  []() { return obs_wait_for_destroy_queue(); });
        // 5 s for the destroy queue to empty.
        if (emptied.wait_for(5s) != std::future_status::ready) {
            std::cerr << "destroying a source waiting for " << c.input
                      << " blocked libobs's destroy queue\n";
            std::_Exit(1); // the blocked thread would hold the test forever
        }
    }
}

TEST_F(FfmpegSourceTest, InputThatStopsDeliveringEndsAfterTheReadTimeout)
{
    makeMedia({"-f", "lavfi", "-i", "color=c=red:s=320x180:r=30:d=1", "-c:v",
               "libx264", "-f", "mpegts"},
              file("red.ts"));
    const std::string data = readTextFile(file("red.ts"));
    const std::string fifo = file("live.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Held open for writing (without blocking) and never closed while the
    // source plays: the input goes quiet instead of ending.
    const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);

    LogCapture caseLog;
    OBSSourceAutoRelease source = playInput(
        fifo, true, [](obs_data_t *s) { obs_data_set_int(s, video::readTimeoutMs, 400); });
    size_t written = 0;
    ASSERT_TRUE(waitUntil(
        [&]() {
            // Non-blocking writes may be partial or fail with EAGAIN once the pipe is full.
            // Partial counts add up, and a failure is simply tried again on the next poll.
            const ssize_t n = write(writer, data.data() + written, data.size() - written);
            if (n > 0)
                written += size_t(n);
            return written == data.size();
        },
        10s));
    EXPECT_TRUE(waitForColour(isRed)) << describe(reader.centre());
    EXPECT_TRUE(waitForState(source, OBS_MEDIA_STATE_ENDED, 5s));
    // The warning names the 400 ms read timeout set above.
    EXPECT_TRUE(caseLog.contains(LOG_WARNING, "no data for 400 ms"));
    obs_set_output_source(0, nullptr);
    close(writer);
}

// Whatever the old input is doing (opening and never answering, or gone
// quiet in the middle), a new file or stop takes over at once; an input
// gone quiet says it is buffering.
TEST_F(FfmpegSourceTest, NewFileOrStopTakesOverFromAnInputThatHangs)
{
    makeColourClip(file("red.mp4"), "red", 2.0);
    makeMedia(
        {"-f", "lavfi", "-i", "color=c=blue:s=320x180:r=30:d=1", "-c:v", "libx264", "-f", "mpegts"},
        file("blue.ts"));
    const std::string blue = readTextFile(file("blue.ts"));
    SilentInputs inputs;
    ASSERT_NO_FATAL_FAILURE(makeSilentInputs(inputs));
    const std::string quiet = file("quiet.fifo");
    ASSERT_EQ(mkfifo(quiet.c_str(), 0600), 0);

    struct Hang {
        std::string name, input;
        bool local, afterData;
    };
    // Each hang is run once with stop and once with a new file, six runs in all.
    const std::vector<Hang> hangs = {{"opening a pipe", inputs.fifo, true, false},
                                     {"opening a server", inputs.url, false, false},
                                     {"reading a pipe gone quiet", quiet, true, true}};
    for (const Hang &hang : hangs) {
        for (const bool stop : {false, true}) {
            SCOPED_TRACE(hang.name + (stop ? ", stop" : ", new file"));
            // Held open for writing and never closed: the input goes quiet
            // instead of ending.
            const int writer = hang.afterData ? ::open(quiet.c_str(), O_RDWR | O_NONBLOCK) : -1;
            // Ten-minute timeouts, so that only the stop or the new file can end the hang.
            OBSSourceAutoRelease source = playInput(hang.input, hang.local, [](obs_data_t *s) {
                obs_data_set_int(s, video::openTimeoutMs, 600000);
                obs_data_set_int(s, video::readTimeoutMs, 600000);
            });
            if (hang.afterData) {
                size_t written = 0;
                ASSERT_TRUE(waitUntil(
                    [&]() {
                        const ssize_t n =
                            write(writer, blue.data() + written, blue.size() - written);
                        // A failed or short write adds what got through, and the next poll writes
                        // the rest.
                        written += n > 0 ? size_t(n) : 0;
                        return written == blue.size();
                    },
                    kMachineWait));
                ASSERT_TRUE(waitForColour(isBlue));
                // Once the written clip has been read, the pipe stays open and quiet, and the
                // source reports buffering.
                EXPECT_TRUE(waitForState(source, OBS_MEDIA_STATE_BUFFERING));
            } else {
                ASSERT_TRUE(waitForState(source, OBS_MEDIA_STATE_OPENING));
            }

            if (stop) {
                obs_source_media_stop(source);
                EXPECT_TRUE(waitForState(source, OBS_MEDIA_STATE_STOPPED));
            } else {
                OBSDataAutoRelease settings = obs_data_create();
                obs_data_set_bool(settings, video::isLocalFile, true);
                obs_data_set_string(settings, video::localFile, file("red.mp4").c_str());
                obs_source_update(source, settings);
                EXPECT_TRUE(waitForColour(isRed)) << describe(reader.centre());
                EXPECT_EQ(state(source), OBS_MEDIA_STATE_PLAYING);
            }
            obs_set_output_source(0, nullptr);
            // The writer is closed only after the source is taken off the output.
            if (writer >= 0)
                close(writer);
        }
    }
}

// Going back in a file served over HTTP asks the server again. A server
// that takes its time to answer holds the player's own thread only: stop,
// called from the program's thread, returns at once and takes over.
TEST_F(FfmpegSourceTest, ControlCallsDoNotWaitForAServerSlowToAnswerASeek)
{
    // Noise keeps the clip larger than what FFmpeg buffers: going back to
    // the start is a new request.
    makeMedia({"-f", "lavfi", "-i", "color=c=blue:s=320x180:r=30:d=1", "-vf",
               "noise=alls=20:allf=t", "-c:v", "libx264", "-f", "mpegts"},
              file("blue.ts"));
    const std::string clip = readTextFile(file("blue.ts"));
    ASSERT_GT(clip.size(), 256u * 1024);

    // slow holds each answer until release is set, or until kMachineWait passes.
    std::atomic<bool> slow{false};
    std::atomic<bool> release{false};
    TestHttpServer server;
    server.route("/blue.ts", [&](const TestHttpServer::Request &request) {
        if (slow)
            waitUntil([&]() { return release.load(); }, kMachineWait);
        TestHttpServer::Response response;
        response.contentType = "video/mp2t";
        size_t from = 0;
        const auto range = request.headers.find("range");
        if (range != request.headers.end())
            from = std::min<size_t>(std::stoull(range->second.substr(6)), clip.size());
        // A ranged request gets 206 with a Content-Range. Any other request gets the whole clip
        // with 200.
        response.status = range != request.headers.end() ? 206 : 200;
        response.body = clip.substr(from);
        response.headers["Accept-Ranges"] = "bytes";
        if (response.status == 206)
            response.headers["Content-Range"] = "bytes " + std::to_string(from) + "-" +
                                                std::to_string(clip.size() - 1) + "/" +
                                                std::to_string(clip.size());
        return response;
    });

    const std::vector<std::string> actions = {"restart", "seek"};
    for (const std::string &action : actions) {
        SCOPED_TRACE(action);
        slow = false;
        release = false;
        OBSSourceAutoRelease source = playInput(server.url("/blue.ts"), false, [](obs_data_t *s) {
            obs_data_set_int(s, video::readTimeoutMs, 600000);
        });
        ASSERT_TRUE(waitForColour(isBlue));
        // Played through to its end first, so the restart or seek below has to ask the server
        // again.
        ASSERT_TRUE(waitForState(source, OBS_MEDIA_STATE_ENDED));

        const int requests = server.requestCount("/blue.ts");
        slow = true;
        if (action == "restart")
            obs_source_media_restart(source);
        else
            obs_source_media_set_time(source, 100);
        // A new request shows the player has gone back to the server and is now waiting on its
        // answer.
        ASSERT_TRUE(
            waitUntil([&]() { return server.requestCount("/blue.ts") > requests; }, kMachineWait));

        // Stop runs on its own thread so that a stop that blocks can be detected.
        auto stopped = std::async(std::launch::async, [&]() { obs_source_media_stop(source); });
        const bool returned = stopped.wait_for(kMachineWait) == std::future_status::ready;
        // Released before waiting on the stop, so the server and the stop thread finish either
        // way.
        release = true;
        stopped.wait();
        EXPECT_TRUE(returned) << "stop waited for the server";
        EXPECT_TRUE(waitForState(source, OBS_MEDIA_STATE_STOPPED));
        obs_set_output_source(0, nullptr);
    }
}

// Addresses through which FFmpeg would wait where nothing cuts the wait
// short: a named pipe reached through "file:" or "concat:", a descriptor
// of the program's own through "pipe:", a device that is read only when
// something writes to its other end. Releasing the source does not wait
// for them.
TEST_F(FfmpegSourceTest, AddressesThatReachPastTheInputsWaitsAreNotWaitedOn)
{
    const std::string fifo = file("quiet.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int quietPipe[2];
    ASSERT_EQ(pipe(quietPipe), 0);
    const struct {
        std::string input;
        bool local;
    } cases[] = {{"file:" + fifo, true},
                 {"file:" + fifo, false},
                 {"concat:" + fifo, false},
                 {"pipe:" + std::to_string(quietPipe[0]), false},
                 {"/dev/ptmx", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        {
            OBSSourceAutoRelease source = playInput(c.input, c.local, [](obs_data_t *s) {
                obs_data_set_int(s, video::openTimeoutMs, 600000);
                obs_data_set_int(s, video::readTimeoutMs, 600000);
            });
            // Any state other than NONE shows the source has begun on its input.
            ASSERT_TRUE(
                waitUntil([&]() { return state(source) != OBS_MEDIA_STATE_NONE; }, kMachineWait));
            obs_set_output_source(0, nullptr);
        }
        auto emptied = std::async(std::launch::async, []() { obs_wait_for_destroy_queue(); });
        const bool released = emptied.wait_for(kMachineWait) == std::future_status::ready;
        if (!released) {
            // Ends the wait (a writer that comes and goes, or the pipe's
            // end), so that the test can go on.
            if (c.input.rfind("pipe:", 0) == 0) {
                // Closing the write end gives the reader end of file.
                close(quietPipe[1]);
            } else if (c.input.find(fifo) != std::string::npos) {
                // A writer that opens and closes at once ends the wait on the FIFO.
                close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
            } else {
                std::cerr << "releasing a source that reads " << c.input
                          << " blocked libobs's destroy queue\n";
                std::_Exit(1); // the blocked thread would hold the test forever
            }
        }
        // The queue is emptied before the next case, whether or not the release waited.
        emptied.wait();
        EXPECT_TRUE(released) << "releasing the source waited for " << c.input;
    }
    close(quietPipe[0]);
    close(quietPipe[1]);
}

// A named pipe whose writer went away (ended, or was killed) and came back:
// restart plays what the new writer sends.
TEST_F(FfmpegSourceTest, RestartReadsAPipesNewWriter)
{
    // One second of red and one of blue, each as a transport stream.
    for (const char *colour : {"red", "blue"})
        makeMedia({"-f", "lavfi", "-i", std::string("color=c=") + colour + ":s=320x180:r=30:d=1",
                   "-c:v", "libx264", "-f", "mpegts"},
                  file(std::string(colour) + ".ts"));
    const std::string fifo = file("live.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Small enough for the pipe's buffer: a writer never waits for the
    // reader.
    const auto writeOnce = [&](const std::string &clip) {
        const std::string data = readTextFile(file(clip));
        // Under the pipe buffer's 64 KiB, so the writer never waits on the reader.
        EXPECT_LT(data.size(), 65536u);
        // Opening for writing blocks until the source has the FIFO open for reading.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        EXPECT_EQ(write(writer, data.data(), data.size()), ssize_t(data.size()));
        close(writer);
    };

    OBSSourceAutoRelease source = play(fifo, false, false);
    std::thread first(writeOnce, "red.ts");
    EXPECT_TRUE(waitForColour(isRed));
    first.join();
    ASSERT_TRUE(waitForState(source, OBS_MEDIA_STATE_ENDED));

    // The blue clip goes to the pipe before restart, and restart must show it.
    std::thread second(writeOnce, "blue.ts");
    second.join();
    obs_source_media_restart(source);
    EXPECT_TRUE(waitForColour(isBlue)) << describe(reader.centre());
    obs_set_output_source(0, nullptr);
}

// A server that sends the whole file every time (no ranges): FFmpeg cannot
// go back in what it reads (beyond the megabytes it keeps from opening), so
// each pass of a loop asks for the file anew.
TEST_F(FfmpegSourceTest, LoopingAnInputThatCannotGoBackOpensItAnew)
{
    // Heavy noise at a low quantiser makes the clip larger than what FFmpeg keeps from opening.
    makeMedia({"-f", "lavfi", "-i", "color=c=red:s=640x360:r=30:d=2", "-vf", "noise=alls=40:allf=t",
               "-c:v", "libx264", "-preset", "ultrafast", "-qp", "5", "-f", "mpegts"},
              file("red.ts"));
    TestHttpServer server;
    TestHttpServer::Response clip;
    clip.contentType = "video/mp2t";
    clip.body = readTextFile(file("red.ts"));
    // Over 16 MiB, so a new pass cannot be served from what was kept.
    ASSERT_GT(clip.body.size(), 16u << 20);
    server.route("/red.ts", clip);

    OBSSourceAutoRelease source = playInput(server.url("/red.ts"), false, [](obs_data_t *s) {
        obs_data_set_bool(s, video::looping, true);
    });
    SignalCounter ended(source, "media_ended");
    ASSERT_TRUE(waitForColour(isRed));
    EXPECT_TRUE(waitUntil(
        [&]() {
            // Three requests mean the file was asked for anew for later passes. An end also stops
            // the wait and fails the count of ends below.
            return server.requestCount("/red.ts") >= 3 || state(source) == OBS_MEDIA_STATE_ENDED;
        },
        kMachineWait))
        << "state " << state(source) << ", " << server.requestCount("/red.ts") << " requests";
    EXPECT_TRUE(waitForColour(isRed));
    EXPECT_EQ(ended.count(), 0);
    obs_set_output_source(0, nullptr);
}
