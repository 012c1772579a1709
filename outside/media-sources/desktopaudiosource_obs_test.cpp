#include "childprocess.h"
#include "logcapture.h"
#include "obsengine.h"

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
