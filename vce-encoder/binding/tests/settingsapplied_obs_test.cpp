// What the settings do to an encoder that libobs creates and runs with the
// module loaded on a fixture machine: the rate control they set up, changes
// while encoding, settings of older versions, and starts that fail.

#include "moduleonmachine.h"
#include "startedencoder.h"

#include "testsupport/deadline.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

const char *const H264 = "amd_amf_h264";
const char *const H265 = "amd_amf_h265";

// A parameter-log line of the running encoder, as the module writes it.
std::string ParameterLine(const char *text) { return std::string("> ") + text; }

bool LogHasLineEndingWith(const LogCapture &log, int level, const std::string &ending)
{
    for (const LogCapture::Line &line : log.lines())
        if (line.level == level && line.text.size() >= ending.size() &&
            line.text.compare(line.text.size() - ending.size(), ending.size(), ending) == 0)
            return true;
    return false;
}

// Kilobits per second of `count` packets from `first` on, at 30 fps.
double KilobitsPerSecond(const std::vector<PacketRecorder::Packet> &packets, size_t first,
                         size_t count)
{
    size_t bytes = 0;
    for (size_t i = first; i < first + count; ++i)
        bytes += packets[i].size;
    return double(bytes) * 8.0 / (double(count) / 30.0) / 1000.0;
}

// The automatic VBV buffer (strictness 50) holds one second of the
// bitrate the encoder runs with: 3500 kbit with the defaults.
TEST(VceSettingsApplied, AutomaticVBVBufferHoldsOneSecondOfTheBitrate)
{
    ModuleOnMachine module;
    ASSERT_TRUE(module.ready());
    for (const char *id : {H264, H265}) {
        SCOPED_TRACE(id);
        LogCapture log;
        OBSDataAutoRelease settings = obs_data_create();
        StartedEncoder started = StartEncoder(id, settings);
        ASSERT_TRUE(started.ok);
        EXPECT_TRUE(WaitForLine(log, LOG_INFO, ParameterLine("      Target: 3500000 bit/s")));
        EXPECT_TRUE(LogHasLineEndingWith(log, LOG_INFO, "      Buffer Size: 3500000 bits"));
        started.recorder->stop();
        if (::testing::Test::HasFailure())
            PrintLog(log);
    }
}

// A new constant bitrate while encoding shapes the stream from the next
// keyframe on at the latest: 300 kbit/s before, 3000 kbit/s after (filler
// data keeps a constant-bitrate stream at its rate even for a still
// picture). At 640x360 the automatic level allows 3000 kbit/s for both
// codecs.
TEST(VceSettingsApplied, BitrateChangedWhileEncodingShapesTheStream)
{
    ModuleOnMachine module;
    ASSERT_TRUE(module.ready());
    for (const char *id : {H264, H265}) {
        SCOPED_TRACE(id);
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_int(settings, "bitrate", 300);
        obs_data_set_int(settings, "FillerData", 1);
        obs_data_set_int(settings, "keyint_sec", 1);
        StartedEncoder started = StartEncoder(id, settings, 640, 360);
        ASSERT_TRUE(started.ok);
        ASSERT_TRUE(started.recorder->waitPackets(60, kMachineWait));

        LogCapture log;
        OBSDataAutoRelease change = obs_data_create();
        obs_data_set_int(change, "bitrate", 3000);
        obs_encoder_update(started.encoder, change);
        ASSERT_TRUE(WaitForLine(log, LOG_INFO, ParameterLine("      Target: 3000000 bit/s")));
        const size_t changed = started.recorder->packets().size();
        // The packets lag the frames by the queue; the new rate starts
        // within a keyframe interval (30 frames) of the change. Two seconds
        // after that are measured.
        const size_t measured = changed + 60;
        ASSERT_TRUE(started.recorder->waitPackets(measured + 60, kMachineWait));
        started.recorder->stop();

        const auto packets = started.recorder->packets();
        const double before = KilobitsPerSecond(packets, 30, 30);
        const double after = KilobitsPerSecond(packets, measured, 60);
        EXPECT_GT(before, 300 * 0.7);
        EXPECT_LT(before, 300 * 1.3);
        EXPECT_GT(after, 3000 * 0.8);
        EXPECT_LT(after, 3000 * 1.2);
        if (::testing::Test::HasFailure())
            PrintLog(log);
    }
}

// The rate-control method is fixed while encoding: a change is refused
// with a warning, the encoder goes on with its method and the settings
// show that method again.
TEST(VceSettingsApplied, MethodChangeWhileEncodingIsRefusedAndNotShown)
{
    struct Case {
        const char *name;
        const char *id;
        std::function<void(obs_data_t *)> change;
        const char *refused;
    };
    const Case cases[] = {
        {"H.264 to constant QP", H264,
         [](obs_data_t *data) { obs_data_set_int(data, "RateControlMethod", 0); },
         "Constant Quantization Parameter"},
        {"H.265 to peak-constrained VBR", H265,
         [](obs_data_t *data) { obs_data_set_int(data, "RateControlMethod", 2); },
         "Peak Constrained Variable Bitrate"},
        {"H.264 through libobs's common key", H264,
         [](obs_data_t *data) { obs_data_set_string(data, "rate_control", "CQP"); },
         "Constant Quantization Parameter"},
    };
    ModuleOnMachine module;
    ASSERT_TRUE(module.ready());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OBSDataAutoRelease settings = obs_data_create();
        StartedEncoder started = StartEncoder(c.id, settings);
        ASSERT_TRUE(started.ok);
        ASSERT_TRUE(started.recorder->waitPackets(1, kMachineWait));

        LogCapture log;
        OBSDataAutoRelease change = obs_data_create();
        c.change(change);
        obs_encoder_update(started.encoder, change);
        const std::string refusal =
            std::string("The rate control method cannot change while encoding: '") + c.refused +
            "' is refused, 'Constant Bitrate' stays in effect.";
        EXPECT_TRUE(WaitForLine(log, LOG_WARNING, refusal)) << refusal;
        EXPECT_TRUE(WaitForLine(log, LOG_INFO, ParameterLine("    Method: Constant Bitrate")));
        EXPECT_FALSE(log.contains(std::string("    Method: ") + c.refused));
        OBSDataAutoRelease shown = obs_encoder_get_settings(started.encoder);
        EXPECT_EQ(obs_data_get_int(shown, "RateControlMethod"), 3);
        const size_t before = started.recorder->packets().size();
        EXPECT_TRUE(started.recorder->waitPackets(before + 5, kMachineWait));
        started.recorder->stop();
        if (::testing::Test::HasFailure())
            PrintLog(log);
    }
}

// Settings stored by older versions work without the settings view: create
// and update carry their old keys over.
TEST(VceSettingsApplied, SettingsOfOlderVersionsTakeEffectWithoutTheDialog)
{
    struct Case {
        const char *name;
        const char *id;
        long long version;
        const char *oldKey;
    };
    const long long version1_4_3_5 = 0x0001000400030005LL;
    const long long version2_3 = 0x0002000300000000LL;
    const Case cases[] = {
        {"H.264 of 1.4.3.5", H264, version1_4_3_5, "AMF.H264.Bitrate.Target"},
        {"H.264 of 2.3", H264, version2_3, "Bitrate.Target"},
        {"H.265 of 2.3", H265, version2_3, "Bitrate.Target"},
    };
    ModuleOnMachine module;
    ASSERT_TRUE(module.ready());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_int(settings, "Version", c.version);
        obs_data_set_int(settings, c.oldKey, 4200);
        StartedEncoder started = StartEncoder(c.id, settings);
        ASSERT_TRUE(started.ok);
        EXPECT_TRUE(WaitForLine(log, LOG_INFO, ParameterLine("      Target: 4200000 bit/s")));
        OBSDataAutoRelease stored = obs_encoder_get_settings(started.encoder);
        EXPECT_EQ(obs_data_get_int(stored, "bitrate"), 4200);
        EXPECT_EQ(obs_data_get_int(stored, "Version"), 1);

        // The same through an update of the running encoder.
        OBSDataAutoRelease change = obs_data_create();
        obs_data_set_int(change, "Version", c.version);
        obs_data_set_int(change, c.oldKey, 2500);
        obs_encoder_update(started.encoder, change);
        EXPECT_TRUE(WaitForLine(log, LOG_INFO, ParameterLine("      Target: 2500000 bit/s")));
        started.recorder->stop();
        if (::testing::Test::HasFailure())
            PrintLog(log);
    }
}

// A start that fails tells the output why, for the program to show.
TEST(VceSettingsApplied, FailedStartLeavesTheReasonWithTheOutput)
{
    struct Case {
        const char *name;
        long long bitrate;
        uint32_t width, height; // 0: libobs's own size
        const char *reason;
    };
    const Case cases[] = {
        {"bitrate 0", 0, 0, 0, "SetTargetBitrate"},
        {"bitrate 10^9 kbit/s", 1000000000, 0, 0, "SetTargetBitrate"},
        {"7x5 picture", 3500, 7, 5, "SetResolution"},
    };
    ModuleOnMachine module;
    ASSERT_TRUE(module.ready());
    for (const char *id : {H264, H265}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(id) + ", " + c.name);
            OBSDataAutoRelease settings = obs_data_create();
            obs_data_set_int(settings, "bitrate", c.bitrate);
            OBSEncoderAutoRelease encoder =
                obs_video_encoder_create(id, "failing", settings, nullptr);
            ASSERT_TRUE(encoder);
            obs_encoder_set_video(encoder, obs_get_video());
            if (c.width)
                obs_encoder_set_scaled_size(encoder, c.width, c.height);
            PacketRecorder recorder(encoder);
            EXPECT_FALSE(recorder.start());
            const std::string error = recorder.lastError();
            EXPECT_NE(error.find(" could not start: "), std::string::npos) << error;
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
    }
}

} // namespace
