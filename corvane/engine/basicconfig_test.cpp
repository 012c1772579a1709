/*
 * Tests for basicconfig against a real ini file in a temporary home. They check that setDefaults
 * writes some values to disk and holds the rest only as in-memory defaults, that stored canvas
 * sizes are kept or rebuilt from the pixel ratio, and that migrate rewrites old keys and saves
 * them while leaving migrated profiles byte-for-byte alone. The fixture opens the file with given
 * text and runs the code under test on that in-memory IniFile. It then rereads the file from disk
 * to see what was actually saved.
 */
#include "basicconfig.h"

#include "testsupport/inifile.h"
#include "testsupport/temphome.h"
#include "testsupport/textfiles.h"

#include <gtest/gtest.h>


namespace {

class BasicConfigTest : public ::testing::Test {
protected:
    // Opens the fixture's file with the given text as its contents; a failed open is a fatal test
    // failure.
    void open(const std::string &content) { ASSERT_TRUE(basic.open(content)); }
    // A second, independent read of the file, so it shows only what has been saved.
    ConfigFile reread() { return basic.reread(); }

    // Shared defaults input; the tests look for these plain values verbatim, e.g. MediaPath must
    // come back as "/media/cache" and SimpleOutput/FilePath as "/home/op/Videos".
    basicconfig::DefaultsContext context()
    {
        basicconfig::DefaultsContext c;
        c.monitoringDeviceName = "Default";
        c.mediaPath = "/media/cache";
        c.videosPath = "/home/op/Videos";
        return c;
    }

    TempHome home;
    // The profile file sits inside the fixture's temporary home directory.
    IniFile basic{home.path().toStdString() + "/basic.ini"};
};

} // namespace

TEST_F(BasicConfigTest, FreshProfileStoresItsSizesAndKeepsDefaultsInMemory)
{
    // An empty profile has no sizes, so setDefaults has to write them. Frame rate, colour and
    // audio values stay defaults, which is why FPSCommon is absent on disk but reads "30" in
    // memory.
    open("");
    basicconfig::setDefaults(basic, context());

    ConfigFile disk = reread();
    EXPECT_EQ(config_get_uint(disk, "Video", "BaseCX"), 1920u);
    EXPECT_EQ(config_get_uint(disk, "Video", "BaseCY"), 1080u);
    EXPECT_EQ(config_get_uint(disk, "Video", "OutputCX"), 1920u);
    EXPECT_EQ(config_get_uint(disk, "Video", "OutputCY"), 1080u);
    EXPECT_FALSE(config_has_user_value(disk, "Video", "FPSCommon"));

    EXPECT_STREQ(config_get_string(basic, "Video", "FPSCommon"), "30");
    EXPECT_EQ(config_get_uint(basic, "Video", "FPSInt"), 30u);
    EXPECT_STREQ(config_get_string(basic, "Video", "ColorFormat"), "NV12");
    EXPECT_STREQ(config_get_string(basic, "Video", "ColorSpace"), "709");
    EXPECT_STREQ(config_get_string(basic, "Video", "ColorRange"), "Partial");
    EXPECT_STREQ(config_get_string(basic, "Video", "QualityPreset"), "");
    EXPECT_EQ(config_get_uint(basic, "Audio", "SampleRate"), 48000u);
    EXPECT_STREQ(config_get_string(basic, "Audio", "ChannelSetup"), "Stereo");
    EXPECT_STREQ(config_get_string(basic, "Audio", "MonitoringDeviceId"), "default");
    EXPECT_STREQ(config_get_string(basic, "Audio", "MonitoringDeviceName"), "Default");
    EXPECT_DOUBLE_EQ(config_get_double(basic, "Audio", "MeterDecayRate"), 23.53);
    EXPECT_STREQ(config_get_string(basic, "General", "MediaPath"), "/media/cache");
    EXPECT_FALSE(config_get_bool(basic, "General", "AutoRun"));
    EXPECT_EQ(config_get_uint(basic, "SimpleOutput", "VBitrate"), 2500u);
    EXPECT_EQ(config_get_uint(basic, "SimpleOutput", "ABitrate"), 160u);
    EXPECT_STREQ(config_get_string(basic, "SimpleOutput", "FilePath"), "/home/op/Videos");
}

TEST_F(BasicConfigTest, CanvasSizeFromPixelRatioAndStoredSizesKept)
{
    // Each case pairs a starting file and a pixel ratio with the sizes expected on disk. With no
    // stored sizes, ratio 1.5 gives 1920x1080 unless pre19 is set. With pre19 it gives 1920*1.5 by
    // 1080*1.5 = 2880x1620. Ratio 0.75 gives 1440x810. Output stays 1920x1080 in those three, and
    // a complete stored set is left untouched.
    struct Case {
        std::string file;
        double ratio;
        bool pre19;
        unsigned cx, cy, outCx, outCy;
    } cases[] = {
        {"", 1.5, false, 1920, 1080, 1920, 1080},
        {"", 1.5, true, 2880, 1620, 1920, 1080},
        {"", 0.75, false, 1440, 810, 1920, 1080},
        // half a size counts as missing: both are rewritten
        {"[Video]\nBaseCX=1280\nOutputCY=720\n", 1.0, false, 1920, 1080, 1920, 1080},
        {"[Video]\nBaseCX=1280\nBaseCY=720\nOutputCX=640\nOutputCY=360\n", 1.0,
         false, 1280, 720, 640, 360},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file + " ratio " + std::to_string(c.ratio));
        // The same fixture file is reopened with each case's own text before setDefaults runs.
        open(c.file);
        basicconfig::DefaultsContext ctx = context();
        ctx.devicePixelRatio = c.ratio;
        ctx.pre19Defaults = c.pre19;
        basicconfig::setDefaults(basic, ctx);
        ConfigFile disk = reread();
        EXPECT_EQ(config_get_uint(disk, "Video", "BaseCX"), c.cx);
        EXPECT_EQ(config_get_uint(disk, "Video", "BaseCY"), c.cy);
        EXPECT_EQ(config_get_uint(disk, "Video", "OutputCX"), c.outCx);
        EXPECT_EQ(config_get_uint(disk, "Video", "OutputCY"), c.outCy);
    }
}

TEST_F(BasicConfigTest, OldProfileKeysAreMigratedAndSaved)
{
    // Old-style keys only. The expected values match shifting one bit by the track number minus
    // one: FFAudioTrack 3 gives 4 and RecTrackIndex 2 gives 2. EnforceBitrate=false ends up as
    // Stream1/IgnoreRecommended, and a RetryDelay of 0 is raised to 1.
    open("[AdvOut]\nFFAudioTrack=3\nRecTrackIndex=2\n"
         "[SimpleOutput]\nEnforceBitrate=false\n"
         "[Output]\nRetryDelay=0\n");
    // True means something changed and was saved, which the reread below confirms.
    EXPECT_TRUE(basicconfig::migrate(basic, true));

    ConfigFile disk = reread();
    EXPECT_EQ(config_get_int(disk, "AdvOut", "FFAudioMixes"), 4);
    EXPECT_TRUE(config_get_bool(disk, "AdvOut", "Pre22.1Settings"));
    EXPECT_EQ(config_get_int(disk, "AdvOut", "RecTracks"), 2);
    // The old key is removed from the file, not just left beside the new one.
    EXPECT_FALSE(config_has_user_value(disk, "AdvOut", "RecTrackIndex"));
    EXPECT_EQ(config_get_int(disk, "Twitch", "AddonChoice"), 3);
    EXPECT_TRUE(config_get_bool(disk, "Stream1", "IgnoreRecommended"));
    EXPECT_TRUE(config_get_bool(disk, "Stream1", "MovedOldEnforce"));
    EXPECT_EQ(config_get_uint(disk, "Output", "RetryDelay"), 1u);
}

TEST_F(BasicConfigTest, MigratedProfileIsLeftAlone)
{
    const std::string content =
        "[AdvOut]\nFFAudioTrack=3\nPre22.1Settings=true\nFFAudioMixes=1\n"
        "RecTrackIndex=2\nRecTracks=1\n"
        "[SimpleOutput]\nEnforceBitrate=true\n"
        "[Stream1]\nMovedOldEnforce=true\n"
        "[Output]\nRetryDelay=5\n";
    open(content);
    // Every marker of a finished migration is present, so migrate reports no change and the file
    // text must match exactly; it was not even rewritten.
    EXPECT_FALSE(basicconfig::migrate(basic, false));
    EXPECT_EQ(readTextFile(basic.path()), content);
}

TEST_F(BasicConfigTest, NonsenseTrackNumbersDoNotShiftOutOfRange)
{
    // Track 0 and index -4 have no valid bit to shift to, so no mask is written, yet the
    // Pre22.1Settings marker is still set. These checks read the open config, not the file, and
    // the return value is not checked.
    open("[AdvOut]\nFFAudioTrack=0\nRecTrackIndex=-4\n");
    basicconfig::migrate(basic, false);
    EXPECT_FALSE(config_has_user_value(basic, "AdvOut", "FFAudioMixes"));
    EXPECT_FALSE(config_has_user_value(basic, "AdvOut", "RecTracks"));
    EXPECT_TRUE(config_get_bool(basic, "AdvOut", "Pre22.1Settings"));
}
