// The settings views as a libobs client gets them: the module loaded on a
// fixture machine, the dialog built by libobs from the encoder type and
// from a running encoder, with the module's installed texts.

#include "moduleonmachine.h"
#include "packetrecorder.h"

#include <obs.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Properties = std::unique_ptr<obs_properties_t, decltype(&obs_properties_destroy)>;

bool Enabled(obs_properties_t *props, const char *key)
{
    return obs_property_enabled(obs_properties_get(props, key));
}

} // namespace

// libobs asks the type for its dialog and opens it with the type's
// defaults; the installed texts label it and a preset acts through
// libobs's modified call.
TEST(VceSettingsViewObs, DialogOfTheTypeWithTheModuleTextsAndDefaults)
{
    ModuleOnMachine module;
    ASSERT_TRUE(module.ready());
    for (const char *id : {"amd_amf_h264", "amd_amf_h265"}) {
        SCOPED_TRACE(id);
        Properties props(obs_get_encoder_properties(id), &obs_properties_destroy);
        ASSERT_TRUE(props);
        EXPECT_STREQ(obs_property_name(obs_properties_first(props.get())),
                     std::string(id) == "amd_amf_h264" ? "Preset" : "QualityPreset");
        EXPECT_STREQ(obs_property_description(obs_properties_get(props.get(), "bitrate")),
                     "Target Bitrate (kbit/s)");
        EXPECT_STREQ(obs_property_long_description(obs_properties_get(props.get(), "Bitrate.Peak")),
                     "The highest bitrate allowed for short moments; should be at least the "
                     "Target Bitrate (kbit/s).");

        OBSDataAutoRelease settings = obs_encoder_defaults(id);
        obs_properties_apply_settings(props.get(), settings);
        EXPECT_EQ(obs_data_get_int(settings, "Version"), 1);
        EXPECT_EQ(obs_property_int_max(obs_properties_get(props.get(), "bitrate")), 100000);
        EXPECT_TRUE(obs_property_visible(obs_properties_get(props.get(), "FillerData")));
        EXPECT_FALSE(obs_property_visible(obs_properties_get(props.get(), "QueueSize")));
    }

    Properties props(obs_get_encoder_properties("amd_amf_h264"), &obs_properties_destroy);
    OBSDataAutoRelease settings = obs_encoder_defaults("amd_amf_h264");
    obs_data_set_int(settings, "bitrate", 200);
    obs_properties_apply_settings(props.get(), settings);
    obs_data_set_int(settings, "Preset", 6);
    obs_property_modified(obs_properties_get(props.get(), "Preset"), settings);
    EXPECT_EQ(obs_data_get_int(settings, "bitrate"), 500);
    EXPECT_FALSE(Enabled(props.get(), "RateControlMethod"));
}

// The dialog of a running encoder disables what cannot change while it
// encodes; the same encoder before it starts leaves everything editable.
TEST(VceSettingsViewObs, RunningEncoderDisablesItsFixedSettings)
{
    ModuleOnMachine module;
    ASSERT_TRUE(module.ready());
    OBSDataAutoRelease settings = obs_data_create();
    OBSEncoderAutoRelease encoder =
        obs_video_encoder_create("amd_amf_h264", "settings view test", settings, nullptr);
    ASSERT_TRUE(encoder);
    obs_encoder_set_video(encoder, obs_get_video());

    Properties idle(obs_encoder_properties(encoder), &obs_properties_destroy);
    ASSERT_TRUE(idle);
    EXPECT_TRUE(Enabled(idle.get(), "Profile"));

    PacketRecorder recorder(encoder);
    ASSERT_TRUE(recorder.start());
    ASSERT_TRUE(recorder.waitPackets(1, std::chrono::seconds(10)));
    Properties running(obs_encoder_properties(encoder), &obs_properties_destroy);
    ASSERT_TRUE(running);
    for (const char *key : {"QualityPreset", "Profile", "ProfileLevel", "BFrame.Pattern",
                            "Video.Adapter", "QueueSize", "Debug"})
        EXPECT_FALSE(Enabled(running.get(), key)) << key;
    for (const char *key : {"bitrate", "RateControlMethod", "View"})
        EXPECT_TRUE(Enabled(running.get(), key)) << key;
    recorder.stop();
}
