#include "testsupport/childprocess.h"
#include "testsupport/logcapture.h"
#include "testsupport/mediafixtures.h"
#include "testsupport/obsengine.h"

#include <QTemporaryDir>

#include <atomic>
#include <cmath>

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

using namespace std::chrono_literals;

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
    obs_data_set_string(settings, "device_id", "default");
    OBSSourceAutoRelease source = obs_source_create(
        "wasapi_output_capture", "DesktopOutput", settings, nullptr);
    ASSERT_NE(source.Get(), nullptr);

    auto attempts = [&]() {
        int n = 0;
        for (const auto &line : log.lines())
            n += line.text.find("no sound server") != std::string::npos;
        return n;
    };
    obs_set_output_source(1, source);
    ASSERT_TRUE(waitUntil([&]() { return attempts() == 1; }, 5s));

    // Hiding and showing take effect on the engine's next frame.
    obs_set_output_source(1, nullptr);
    std::this_thread::sleep_for(200ms);
    obs_set_output_source(1, source);
    EXPECT_TRUE(waitUntil([&]() { return attempts() == 2; }, 5s));
    obs_set_output_source(1, nullptr);
}

namespace {

// A private sound server whose default output is a null sink; what is played
// into it appears on its monitor.
class SoundServer {
public:
    SoundServer()
    {
        const std::string runtime = dir.path().toStdString();
        socket = runtime + "/pulse.sock";
        server = std::make_unique<ChildProcess>(
            "/usr/bin/pulseaudio",
            std::vector<std::string>{
                "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                "-L", "module-native-protocol-unix socket=" + socket +
                          " auth-anonymous=1",
                "-L", "module-null-sink sink_name=venue",
                "-L", "module-always-sink"},
            std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", runtime},
                                               {"HOME", runtime}},
            runtime + "/pulseaudio.log");
        setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
        ready = waitUntil(
            [&]() {
                ChildProcess info("/usr/bin/pactl", {"info"}, {}, "/dev/null");
                return info.waitForExit(5s) == std::optional<int>(0);
            },
            10s);
    }

    // Plays a file into the default output (in the background).
    void play(const std::string &file)
    {
        player = std::make_unique<ChildProcess>(
            "/usr/bin/paplay", std::vector<std::string>{file},
            std::map<std::string, std::string>{}, "/dev/null");
    }

    QTemporaryDir dir;
    std::string socket;
    std::unique_ptr<ChildProcess> server;
    std::unique_ptr<ChildProcess> player;
    bool ready = false;
};

} // namespace

TEST(DesktopAudio, CapturesWhatTheMachinePlays)
{
    SoundServer sound;
    ASSERT_TRUE(sound.ready) << "pulseaudio did not start";
    const std::string tone = sound.dir.path().toStdString() + "/tone.wav";
    makeMedia({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=6"},
              tone);

    LogCapture log;
    ObsTestEngine engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.loadModule("media-sources"));
    OBSSourceAutoRelease source =
        obs_source_create("wasapi_output_capture", "DesktopOutput", nullptr, nullptr);

    std::atomic<int> loudChunks{0};
    auto callback = [](void *param, obs_source_t *, const audio_data *audio, bool) {
        float peak = 0.0f;
        const auto *samples = reinterpret_cast<const float *>(audio->data[0]);
        for (uint32_t i = 0; samples && i < audio->frames; ++i)
            peak = std::max(peak, std::abs(samples[i]));
        if (peak > 0.1f)
            (*static_cast<std::atomic<int> *>(param))++;
    };
    obs_source_add_audio_capture_callback(source, callback, &loudChunks);
    obs_set_output_source(1, source);
    ASSERT_TRUE(waitUntil([&]() { return log.contains("[desktop-audio] capturing"); }, 5s));

    sound.play(tone);
    EXPECT_TRUE(waitUntil([&]() { return loudChunks > 20; }, 10s));

    obs_set_output_source(1, nullptr);
    obs_source_remove_audio_capture_callback(source, callback, &loudChunks);
}
