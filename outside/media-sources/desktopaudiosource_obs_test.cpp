#include "testsupport/childprocess.h"
#include "testsupport/deadline.h"
#include "testsupport/logcapture.h"
#include "testsupport/mediafixtures.h"
#include "testsupport/obsengine.h"
#include "testsupport/soundserver.h"
#include "testsupport/textfiles.h"

#include <media-sources/mediasourcescontract.h>

#include <QTemporaryDir>

#include <atomic>
#include <cmath>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <thread>

using namespace std::chrono_literals;

namespace desktopaudio = mediasources::desktopaudio;

// The test machine has no sound server: the source says so once and stays
// a silent, harmless source; showing it again tries again.
TEST(DesktopAudio, WithoutASoundServerItStaysSilent)
{
    setenv("PULSE_SERVER", "unix:/nonexistent/corvane-test-pulse", 1);
    LogCapture log;
    ObsTestEngine engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.loadModule("media-sources"));

    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_string(settings, desktopaudio::deviceId, desktopaudio::defaultDevice);
    OBSSourceAutoRelease source =
        obs_source_create(desktopaudio::id, "DesktopOutput", settings, nullptr);
    ASSERT_NE(source.Get(), nullptr);

    auto attempts = [&]() {
        int n = 0;
        for (const auto &line : log.lines())
            n += line.text.find("no sound server") != std::string::npos;
        return n;
    };
    obs_set_output_source(1, source);
    ASSERT_TRUE(waitUntil([&]() { return attempts() == 1; }, kMachineWait));

    // Hiding and showing take effect on the engine's next tick: two ticks on,
    // the source is hidden.
    std::atomic<int> ticks{0};
    auto countTick = [](void *param, float) { ++*static_cast<std::atomic<int> *>(param); };
    obs_add_tick_callback(countTick, &ticks);
    obs_set_output_source(1, nullptr);
    const int hiddenAt = ticks;
    ASSERT_TRUE(waitUntil([&]() { return ticks >= hiddenAt + 2; }, kMachineWait));
    obs_remove_tick_callback(countTick, &ticks);
    obs_set_output_source(1, source);
    EXPECT_TRUE(waitUntil([&]() { return attempts() == 2; }, kMachineWait));
    obs_set_output_source(1, nullptr);
}

namespace {

// The engine with the module, a desktop-audio source on the program output
// and a count of the loud chunks that reach the mix.
class ShownCapture {
public:
    explicit ShownCapture(const std::string &deviceId = desktopaudio::defaultDevice)
    {
        ok = engine.started() && engine.loadModule("media-sources");
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, desktopaudio::deviceId, deviceId.c_str());
        source = obs_source_create(desktopaudio::id, "DesktopOutput", settings, nullptr);
        obs_source_add_audio_capture_callback(source, callback, &loudChunks);
        obs_set_output_source(1, source);
    }
    ~ShownCapture()
    {
        obs_set_output_source(1, nullptr);
        obs_source_remove_audio_capture_callback(source, callback, &loudChunks);
    }

    bool waitCapturing()
    {
        return waitUntil([&]() { return log.contains("[desktop-audio] capturing"); },
                         5s);
    }

    LogCapture log;
    ObsTestEngine engine;
    OBSSourceAutoRelease source;
    std::atomic<int> loudChunks{0};
    bool ok = false;

private:
    static void callback(void *param, obs_source_t *, const audio_data *audio, bool)
    {
        float peak = 0.0f;
        const auto *samples = reinterpret_cast<const float *>(audio->data[0]);
        for (uint32_t i = 0; samples && i < audio->frames; ++i)
            peak = std::max(peak, std::abs(samples[i]));
        if (peak > 0.1f)
            (*static_cast<std::atomic<int> *>(param))++;
    }
};

void countFrame(void *param, uint32_t, uint32_t)
{
    (*static_cast<std::atomic<int> *>(param))++;
}

} // namespace

// What is played reaches the mix, also after the server went away and came
// back (without the source being shown anew).
TEST(DesktopAudio, CapturesWhatTheMachinePlays)
{
    for (const bool serverRestarts : {false, true}) {
        SCOPED_TRACE(serverRestarts ? "server restarted" : "server running");
        SoundServer sound;
        ASSERT_TRUE(sound.ready) << "pulseaudio did not start";
        const std::string tone = sound.makeTone();
        ShownCapture capture;
        ASSERT_TRUE(capture.ok);
        ASSERT_TRUE(capture.waitCapturing());

        if (serverRestarts) {
            sound.stop();
            // The source finds the server gone (its stream fails) before it
            // comes back; under load it may only notice after, which tests
            // less but never fails.
            std::this_thread::sleep_for(300ms);
            sound.start();
            ASSERT_TRUE(sound.ready) << "pulseaudio did not start again";
        }
        sound.play(tone);
        EXPECT_TRUE(waitUntil([&]() { return capture.loudChunks > 20; }, kMachineWait));
    }
}

// Hiding the source happens on the graphics thread; a sound server that no
// longer answers must not hold the program picture.
TEST(DesktopAudio, HidingWhileTheSoundServerHangsKeepsThePictureGoing)
{
    SoundServer sound;
    ASSERT_TRUE(sound.ready) << "pulseaudio did not start";
    std::atomic<int> frames{0};
    {
        ShownCapture capture;
        ASSERT_TRUE(capture.ok);
        ASSERT_TRUE(capture.waitCapturing());
        obs_add_main_render_callback(countFrame, &frames);

        sound.server->signal(SIGSTOP);
        ASSERT_TRUE(waitUntil(
            [&]() {
                const std::string stat = readTextFile(
                    "/proc/" + std::to_string(sound.server->pid()) + "/stat");
                const size_t name = stat.rfind(") ");
                return name != std::string::npos && stat.compare(name + 2, 1, "T") == 0;
            },
            kMachineWait))
            << "the sound server did not stop";
        obs_set_output_source(1, nullptr);
        const int before = frames;
        // Well within the sound server's own 30 s timeout for an answer.
        const bool going = waitUntil([&]() { return frames > before + 15; }, 10s);
        sound.server->signal(SIGCONT);
        EXPECT_TRUE(going) << "the picture stopped while hiding the source";
        obs_remove_main_render_callback(countFrame, &frames);
    }
}

// A device the server does not have is named in the log; the server itself
// is there.
TEST(DesktopAudio, AnUnknownDeviceIsReportedAsSuch)
{
    SoundServer sound;
    ASSERT_TRUE(sound.ready) << "pulseaudio did not start";
    ShownCapture capture("nosuchsink.monitor");
    ASSERT_TRUE(capture.ok);
    EXPECT_TRUE(waitUntil(
        [&]() {
            return capture.log.contains(
                "[desktop-audio] the sound server has no device 'nosuchsink.monitor'");
        },
        5s));
    EXPECT_FALSE(capture.log.contains("no sound server"));
}
