// The encoder types in a real libobs with the module loaded on a fixture
// machine: registration, defaults, what create makes of the settings, and
// failed creates.

#include "moduleonmachine.h"
#include "packetrecorder.h"
#include "startedencoder.h"

#include "testsupport/deadline.h"
#include "testsupport/drmfixturetree.h"
#include "testsupport/logcapture.h"
#include "testsupport/obsengine.h"

#include <obs-avc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// The type ids the module registers and these tests create and look up through libobs.
const char *const H264 = "amd_amf_h264";
const char *const H265 = "amd_amf_h265";

// The packets in showing order. Keyframes follow the frame numbers (pts):
// frames libobs skipped on a busy machine leave gaps there (KeyframesDue).
std::vector<PacketRecorder::Packet> FramesInShowingOrder(const PacketRecorder &recorder)
{
    // Sorting by pts gives showing order whatever order the packets were recorded in, such as
    // decode order with B-frames; std::sort is not stable, so equal pts keep no defined order.
    std::vector<PacketRecorder::Packet> shown = recorder.packets();
    std::sort(shown.begin(), shown.end(),
              [](const auto &a, const auto &b) { return a.pts < b.pts; });
    return shown;
}

// libobs's video as the test engine sets it, at another frame rate.
bool ResetVideoRate(uint32_t numerator, uint32_t denominator)
{
    // Keeps every other field of the current video info and swaps only the rate. Returns false if
    // libobs has no video info or the reset fails, so callers assert on it before creating
    // encoders.
    obs_video_info ovi{};
    if (!obs_get_video_info(&ovi))
        return false;
    ovi.fps_num = numerator;
    ovi.fps_den = denominator;
    return obs_reset_video(&ovi) == OBS_VIDEO_SUCCESS;
}

// obs_enum_encoder_types returns false past the last index, which ends the loop; each id maps to
// its display name.
std::map<std::string, std::string> EncoderTypes()
{
    std::map<std::string, std::string> types;
    const char *id = nullptr;
    for (size_t i = 0; obs_enum_encoder_types(i, &id); ++i)
        types[id] = obs_encoder_get_display_name(id);
    return types;
}

// The fixture machine gets a card with or without H.265 support. H.264 is registered in both
// cases, H.265 only when some card encodes it (with a warning otherwise), and both types carry the
// deprecated capability.
TEST(VceBinding, RegistersTheTypesOfTheCodecsSomeAdapterEncodes)
{
    struct Case {
        const char *name;
        bool h265Card;
        bool h265Registered;
    };
    for (const Case &c : {Case{"standard machine", true, true},
                          Case{"H.264-only card", false, false}}) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        ModuleOnMachine module(c.h265Card);
        ASSERT_TRUE(module.ready());

        const auto types = EncoderTypes();
        ASSERT_EQ(types.count(H264), 1u);
        EXPECT_EQ(types.at(H264), "H264/AVC Encoder (AMD Advanced Media Framework)");
        EXPECT_STREQ(obs_get_encoder_codec(H264), "h264");
        EXPECT_EQ(obs_get_encoder_type(H264), OBS_ENCODER_VIDEO);
        EXPECT_EQ(obs_get_encoder_caps(H264), uint32_t(OBS_ENCODER_CAP_DEPRECATED));
        EXPECT_TRUE(log.contains(LOG_DEBUG, "[AMF] [H264/AVC] Registered."));

        EXPECT_EQ(types.count(H265), c.h265Registered ? 1u : 0u);
        EXPECT_EQ(log.contains(LOG_WARNING, "[AMF] [H265/HEVC] Not supported by any GPU, disabling..."),
                  !c.h265Registered);
        if (c.h265Registered) {
            EXPECT_EQ(types.at(H265), "H265/HEVC Encoder (AMD Advanced Media Framework)");
            EXPECT_STREQ(obs_get_encoder_codec(H265), "hevc");
            EXPECT_EQ(obs_get_encoder_caps(H265), uint32_t(OBS_ENCODER_CAP_DEPRECATED));
        }
        // Neither case may report H.264 as unsupported, since both machines have a card that
        // encodes it.
        EXPECT_FALSE(log.contains("[H264/AVC] Not supported"));
        if (::testing::Test::HasFailure())
            PrintLog(log);
    }
}

// Each row gives one key's default for H.264 and H.265. "Version" 1 equals CurrentSettingsVersion,
// so fresh settings are not migrated again.
TEST(VceBinding, DefaultsDifferPerCodecAndIncludeTheBookkeepingKeys)
{
    ModuleOnMachine module;
    ASSERT_TRUE(module.ready());
    OBSDataAutoRelease h264 = obs_encoder_defaults(H264);
    OBSDataAutoRelease h265 = obs_encoder_defaults(H265);
    ASSERT_TRUE(h264 && h265);

    struct Integer {
        const char *key;
        long long avc, hevc;
    };
    for (const Integer &d : {Integer{"Profile", 100, 77}, Integer{"MaximumReferenceFrames", 4, 1},
                             Integer{"DeblockingFilter", 1, 0}, Integer{"RateControlMethod", 3, 3},
                             Integer{"bitrate", 3500, 3500}, Integer{"Bitrate.Peak", 9000, 9000},
                             Integer{"QueueSize", 8, 8}, Integer{"HighMotionQualityBoost", -1, -1},
                             Integer{"lastView", -1, -1}, Integer{"Version", 1, 1},
                             Integer{"keyint_sec", 0, 0}}) {
        EXPECT_EQ(obs_data_get_default_int(h264, d.key), d.avc) << d.key;
        EXPECT_EQ(obs_data_get_default_int(h265, d.key), d.hevc) << d.key;
    }
    // Keys of one codec only.
    EXPECT_EQ(obs_data_get_default_int(h264, "Preset"), -1);
    EXPECT_EQ(obs_data_get_default_int(h264, "lastBFrame.Pattern"), -1);
    EXPECT_EQ(obs_data_get_default_int(h264, "QP.Minimum"), 18);
    // obs_data_has_default_value tells a missing key apart from a default of 0, which
    // obs_data_get_default_int alone would return for both.
    EXPECT_FALSE(obs_data_has_default_value(h265, "Preset"));
    EXPECT_FALSE(obs_data_has_default_value(h265, "QP.BFrame"));
    EXPECT_EQ(obs_data_get_default_int(h265, "GOP.Size"), 60);
    EXPECT_EQ(obs_data_get_default_int(h265, "GOP.Size.Maximum"), 16);
    EXPECT_EQ(obs_data_get_default_int(h265, "QP.PFrame.Minimum"), 18);
    EXPECT_FALSE(obs_data_has_default_value(h264, "GOP.Size"));

    EXPECT_DOUBLE_EQ(obs_data_get_default_double(h264, "Interval.Keyframe"), 2.0);
    EXPECT_DOUBLE_EQ(obs_data_get_default_double(h265, "VBVBuffer.Strictness"), 50.0);
    EXPECT_STREQ(obs_data_get_default_string(h264, "rate_control"), "");
    EXPECT_STREQ(obs_data_get_default_string(h264, "Video.API"), "");
    EXPECT_FALSE(obs_data_get_default_bool(h265, "Debug"));
}

// The type of the first NAL unit of Annex B data; -1 without a start code.
int FirstNalType(const uint8_t *data, size_t size, bool hevc)
{
    // Only three-byte start codes are searched, which also finds a four-byte one at its last three
    // bytes; i + 3 < size guarantees the header byte exists. H.264 keeps the type in the low five
    // bits (0x67 gives 7, the SPS), HEVC in bits 1 to 6 (0x40 gives 32, the VPS).
    for (size_t i = 0; i + 3 < size; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1)
            return hevc ? (data[i + 3] >> 1) & 0x3f : data[i + 3] & 0x1f;
    }
    return -1;
}

// At 60 fps, "keyint_sec" 3 becomes an IDR period of 3 x 60 = 180 frames and "Interval.Keyframe"
// 3.0; "main" becomes Profile 77 and "VBR" becomes RateControlMethod 2. Afterwards the common keys
// themselves are no longer stored as user values.
TEST(VceBinding, CreateTakesOverTheKeyframeIntervalOfTheCommonKeys)
{
    ModuleOnMachine module;
    ASSERT_TRUE(module.ready());
    // The rate is set to 60 fps so that the expected 180 frames follow from 3 s x 60.
    ASSERT_TRUE(ResetVideoRate(60, 1));
    LogCapture log;

    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_int(settings, "keyint_sec", 3);
    obs_data_set_string(settings, "profile", "main");
    obs_data_set_string(settings, "rate_control", "VBR");
    StartedEncoder started = StartEncoder(H264, settings);
    ASSERT_TRUE(started.ok);
    ASSERT_TRUE(started.recorder->waitPackets(2, std::chrono::seconds(5)));

    // The stream header starts with the sequence parameter set.
    uint8_t *header = nullptr;
    size_t headerSize = 0;
    ASSERT_TRUE(obs_encoder_get_extra_data(started.encoder, &header, &headerSize));
    EXPECT_EQ(FirstNalType(header, headerSize, false), 7);

    OBSDataAutoRelease stored = obs_encoder_get_settings(started.encoder);
    EXPECT_EQ(obs_data_get_int(stored, "Period.IDR.H264"), 180);
    EXPECT_DOUBLE_EQ(obs_data_get_double(stored, "Interval.Keyframe"), 3.0);
    EXPECT_EQ(obs_data_get_int(stored, "Profile"), 77);
    EXPECT_EQ(obs_data_get_int(stored, "RateControlMethod"), 2);
    for (const char *common : {"keyint_sec", "profile", "rate_control"})
        EXPECT_FALSE(obs_data_has_user_value(stored, common)) << common;

    // The recorder is stopped and destroyed before the encoder reference is dropped, so the
    // interface's finalizing lines can reach the log that is checked next.
    started.recorder->stop();
    started.recorder.reset();
    started.encoder = nullptr;
    EXPECT_TRUE(log.contains(LOG_DEBUG, "[AMF] <Plugin::Interface::H264Interface::H264Interface> Complete."));
    EXPECT_TRUE(log.contains(LOG_DEBUG, "[AMF] <Plugin::Interface::H264Interface::~H264Interface> Finalizing..."));
    EXPECT_TRUE(log.contains(LOG_DEBUG, "[AMF] <Plugin::Interface::H264Interface::~H264Interface> Complete."));
    EXPECT_FALSE(log.contains("Unexpected"));
    if (::testing::Test::HasFailure())
        PrintLog(log);
}

// "Interval.IFrame" 0.5 at 30 fps is 15 frames, more than "Period.IFrame"
// 10: every 15th picture is an I (or IDR) picture, and only those.
TEST(VceBinding, ForcedIntraPeriodIsTheLargerOfPeriodAndInterval)
{
    ModuleOnMachine module;
    ASSERT_TRUE(module.ready());
    LogCapture log;

    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_double(settings, "Interval.IFrame", 0.5);
    obs_data_set_int(settings, "Period.IFrame", 10);
    StartedEncoder started = StartEncoder(H264, settings);
    ASSERT_TRUE(started.ok);
    ASSERT_TRUE(started.recorder->waitPackets(40, kMachineWait));
    started.recorder->stop();

    const auto packets = FramesInShowingOrder(*started.recorder);
    // Keyframes every 2 s ("Interval.Keyframe"), 60 frames.
    const std::vector<bool> keyframeDue = KeyframesDue(packets, 60);
    int intra = 0;
    for (size_t i = 0; i < packets.size(); ++i) {
        const int64_t frame = packets[i].pts;
        const bool due = frame % 15 == 0 || keyframeDue[i];
        EXPECT_EQ(packets[i].priority == OBS_NAL_PRIORITY_HIGHEST, due) << "frame " << frame;
        intra += due;
        // Nothing else becomes a keyframe (the runtime may send a forced I
        // picture as IDR).
        if (packets[i].keyframe)
            EXPECT_TRUE(due) << "frame " << frame;
    }
    // At least two are expected: pts 0 plus at least one multiple of 15 among 40 or more frames.
    EXPECT_GE(intra, 2);
    EXPECT_TRUE(packets.front().keyframe);
    if (::testing::Test::HasFailure())
        PrintLog(log);
}

// A create that fails leaves libobs without an encoder: the output does not
// start and the reason is in the log.
TEST(VceBinding, FailedCreateStartsNothingAndLogsWhy)
{
    struct Case {
        const char *name;
        const char *id;
        const char *key;
        long long value;
        const char *logged;
    };
    // Profile 12 lies outside the profile list and is expected to fail at error level with
    // "Invalid Parameter".
    const Case cases[] = {
        // The second card of the standard machine encodes H.264 only.
        {"H.265 on an H.264-only adapter", H265, "Video.Adapter",
         DrmFixtureTree::StandardSecondId, "Unable to create H265/HEVC encoder"},
        {"profile outside the list", H264, "Profile", 12, "[AMF] Invalid Parameter"},
    };
    ModuleOnMachine module;
    ASSERT_TRUE(module.ready());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_int(settings, c.key, c.value);
        StartedEncoder started = StartEncoder(c.id, settings);
        // A failed start with no "Unexpected" line shows that the failure took the logged error
        // path, not the generic exception report.
        EXPECT_FALSE(started.ok);
        EXPECT_TRUE(log.contains(LOG_ERROR, c.logged)) << c.logged;
        EXPECT_FALSE(log.contains("Unexpected"));
        if (::testing::Test::HasFailure())
            PrintLog(log);
    }
}

} // namespace

namespace {

// Settings changed while encoding reach the running encoder; a change it
// refuses is logged under the callback's name and encoding goes on.
TEST(VceBinding, UpdateWhileEncodingLogsRefusedChanges)
{
    // With the default "RateControlMethod" 3, the bitrate case takes ApplyFillerData's
    // constant-bitrate branch. Method 9 makes RateControlMethodToString throw, which update
    // reports as an unexpected exception. "View" 3 is the Master level that FinishUpdate warns
    // about.
    struct Case {
        const char *name;
        const char *key;
        long long value;
        int level;
        const char *logged;
    };
    const Case cases[] = {
        // Constant bitrate: the peak follows the target.
        {"bitrate raised", "bitrate", 6000, LOG_INFO, "      Peak: 6000000 bit/s"},
        {"method outside the list", "RateControlMethod", 9, LOG_ERROR,
         "[AMF] Unexpected exception in Plugin::Interface::H264Interface::update: Invalid Parameter"},
        {"view Master", "View", 3, LOG_ERROR,
         "[AMF] View Mode 'Master' is active, avoid giving anything but basic support. Error is "
         "most likely caused by user settings themselves."},
    };
    ModuleOnMachine module;
    ASSERT_TRUE(module.ready());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OBSDataAutoRelease settings = obs_data_create();
        StartedEncoder started = StartEncoder(H264, settings);
        ASSERT_TRUE(started.ok);
        ASSERT_TRUE(started.recorder->waitPackets(1, std::chrono::seconds(5)));

        // The capture starts after the first packet, so only lines caused by this update are
        // searched.
        LogCapture log;
        OBSDataAutoRelease change = obs_data_create();
        obs_data_set_int(change, c.key, c.value);
        obs_encoder_update(started.encoder, change);
        EXPECT_TRUE(WaitForLine(log, c.level, c.logged)) << c.logged;
        // Five more packets after the update show that encoding went on, including after the
        // refused method.
        const size_t before = started.recorder->packets().size();
        EXPECT_TRUE(started.recorder->waitPackets(before + 5, std::chrono::seconds(5)));
        if (::testing::Test::HasFailure())
            PrintLog(log);
    }
}

// H.265 counts its IDR period in GOPs: "keyint_sec" 1 at 30 fps with the
// basic view's GOP of 30 frames is one GOP, a keyframe every 30 frames.
TEST(VceBinding, H265KeyframeIntervalCountsWholeGOPs)
{
    ModuleOnMachine module;
    ASSERT_TRUE(module.ready());
    LogCapture log;
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_int(settings, "keyint_sec", 1);
    StartedEncoder started = StartEncoder(H265, settings);
    ASSERT_TRUE(started.ok);
    ASSERT_TRUE(started.recorder->waitPackets(40, kMachineWait));
    // The stream header starts with the video parameter set.
    uint8_t *header = nullptr;
    size_t headerSize = 0;
    ASSERT_TRUE(obs_encoder_get_extra_data(started.encoder, &header, &headerSize));
    EXPECT_EQ(FirstNalType(header, headerSize, true), 32);
    started.recorder->stop();

    OBSDataAutoRelease stored = obs_encoder_get_settings(started.encoder);
    // The stored period counts GOPs: 30 frames divided by a 30-frame GOP gives 1, while
    // "Interval.Keyframe" stays in seconds.
    EXPECT_EQ(obs_data_get_int(stored, "Period.IDR.H265"), 1);
    EXPECT_DOUBLE_EQ(obs_data_get_double(stored, "Interval.Keyframe"), 1.0);
    EXPECT_FALSE(obs_data_has_user_value(stored, "keyint_sec"));
    const auto shown = FramesInShowingOrder(*started.recorder);
    const std::vector<bool> due = KeyframesDue(shown, 30);
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i].keyframe, due[i]) << "pts " << shown[i].pts;
    if (::testing::Test::HasFailure())
        PrintLog(log);
}

} // namespace

namespace {

// Settings that take other paths through create and update: the encoder
// starts, encodes without an error line, and its keyframes come at the
// period the settings make (0: only the first).
TEST(VceBinding, OtherCreatePathsEncodeWithTheirKeyframePeriod)
{
    struct Setting {
        const char *key;
        long long value;
    };
    struct Case {
        const char *name;
        const char *id;
        std::vector<Setting> settings;
        int keyframePeriod;
    };
    const Case cases[] = {
        // Constant QP takes the hardware's full QP ranges.
        {"H.265 constant QP", H265, {{"RateControlMethod", 0}, {"Interval.Keyframe", 1}}, 30},
        // Expert view: a variable GOP of (10 + 20) / 2 = 15 frames, 2 GOPs
        // between IDR pictures.
        {"H.265 variable GOP", H265,
         {{"View", 2}, {"GOP.Type", 1}, {"GOP.Size.Minimum", 10}, {"GOP.Size.Maximum", 20},
          {"Period.IDR.H265", 2}},
         30},
        {"H.264 constant QP with B-frames", H264,
         {{"RateControlMethod", 0}, {"BFrame.Pattern", 2}, {"BFrame.Reference", 1},
          {"Period.IDR.H264", 20}},
         20},
        {"H.264 peak-constrained VBR, worker threads", H264,
         {{"RateControlMethod", 2}, {"MultiThreading", 1}, {"VBVBuffer", 1},
          {"VBVBuffer.Size", 2000}, {"Period.IDR.H264", 25}},
         25},
    };
    ModuleOnMachine module;
    ASSERT_TRUE(module.ready());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        OBSDataAutoRelease settings = obs_data_create();
        for (const Setting &setting : c.settings)
            obs_data_set_int(settings, setting.key, setting.value);
        StartedEncoder started = StartEncoder(c.id, settings);
        ASSERT_TRUE(started.ok);
        // 35 packets cover more than the longest keyframe period here, which is 30.
        ASSERT_TRUE(started.recorder->waitPackets(35, kMachineWait));
        started.recorder->stop();
        const auto shown = FramesInShowingOrder(*started.recorder);
        const std::vector<bool> due = KeyframesDue(shown, c.keyframePeriod);
        for (size_t i = 0; i < shown.size(); ++i)
            EXPECT_EQ(shown[i].keyframe, due[i]) << "pts " << shown[i].pts;
        // libobs levels grow less severe as the number grows, so each line must be a warning, info
        // or debug line; any error line fails the case.
        for (const LogCapture::Line &line : log.lines())
            EXPECT_GT(line.level, LOG_ERROR) << line.text;
        if (::testing::Test::HasFailure())
            PrintLog(log);
    }
}

} // namespace
