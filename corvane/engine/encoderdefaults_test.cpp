/*
 * Unit tests for encoderdefaults with no engine running: encoder availability is faked by a set of
 * ids, and profiles are ini text opened in memory. They pin the family priority for the stream
 * encoder and the audio encoder order. They also cover the three preset rows, unknown preset names
 * leaving a profile untouched, the old-to-new NVENC name table, and when the NVENC migration runs.
 */
#include "encoderdefaults.h"

#include <vce-encoder/vceencodercontract.h>

#include <gtest/gtest.h>

#include <util/config-file.h>
#include <util/util.hpp>

#include <set>

namespace {

encoderdefaults::EncoderAvailable registered(std::set<std::string> ids)
{
    // The set is captured by value, so the predicate stays valid after the caller's set is gone.
    return [ids](const char *id) { return ids.count(id) > 0; };
}

ConfigFile profile(const char *content)
{
    // An expectation rather than an assertion: a text that fails to parse is reported, and the
    // test goes on with the config as it stands.
    ConfigFile config;
    EXPECT_EQ(config.OpenString(content), CONFIG_SUCCESS);
    return config;
}

} // namespace

TEST(EncoderDefaults, StreamEncoderFromRegisteredEncoders)
{
    // Each case lists the registered ids and the family expected. When several families are
    // registered the earlier one in the priority order wins, and the pre23 flag ignores them all.
    struct Case {
        bool pre23;
        std::set<std::string> ids;
        const char *encoder;
    } cases[] = {
        {false, {}, "x264"},
        {false, {"h264_amf"}, "amd"},
        {false, {"h264_texture_amf"}, "amd"},
        {false, {"obs_qsv11", "h264_amf"}, "qsv"},
        {false, {"ffmpeg_nvenc", "obs_qsv11", "h264_amf"}, "nvenc"},
        // our own AMD encoders do not take part
        {false, {vceencoder::h264EncoderId, vceencoder::h265EncoderId}, "x264"},
        {true, {"ffmpeg_nvenc"}, "x264"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(encoderdefaults::chooseStreamEncoder(c.pre23, registered(c.ids)),
                  c.encoder);
    }
}

TEST(EncoderDefaults, AudioEncoderPreference)
{
    // Each call drops the preferred encoder of the previous one; an empty set still gets
    // ffmpeg_aac.
    EXPECT_STREQ(encoderdefaults::chooseAudioEncoder(
                     registered({"ffmpeg_aac", "libfdk_aac", "CoreAudio_AAC"})),
                 "CoreAudio_AAC");
    EXPECT_STREQ(encoderdefaults::chooseAudioEncoder(registered({"libfdk_aac"})),
                 "libfdk_aac");
    EXPECT_STREQ(encoderdefaults::chooseAudioEncoder(registered({})), "ffmpeg_aac");
}

TEST(EncoderDefaults, QualityPresetTable)
{
    struct Case {
        const char *preset;
        unsigned videoBitrate;
        const char *scale;
        const char *x264;
        const char *nvenc;
    } cases[] = {
        {"speed", 4500, "bicubic", "faster", "p5"},
        {"balanced", 8000, "bicubic", "fast", "p6"},
        {"quality", 12500, "lanczos", "fast", "p6"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.preset);
        // The starting values differ from every preset's, so each write shows: ABitrate 320 must
        // become 128 and ColorFormat I444 must become NV12 for all three rows.
        ConfigFile basic = profile("[SimpleOutput]\nVBitrate=999\nABitrate=320\n"
                                   "[Video]\nColorFormat=I444\nScaleType=area\n");
        ASSERT_TRUE(encoderdefaults::applyQualityPreset(basic, c.preset));
        EXPECT_EQ(config_get_uint(basic, "SimpleOutput", "VBitrate"), c.videoBitrate);
        EXPECT_EQ(config_get_uint(basic, "SimpleOutput", "ABitrate"), 128u);
        EXPECT_STREQ(config_get_string(basic, "Video", "ColorFormat"), "NV12");
        EXPECT_STREQ(config_get_string(basic, "Video", "ScaleType"), c.scale);
        EXPECT_STREQ(config_get_string(basic, "SimpleOutput", "Preset"), c.x264);
        EXPECT_STREQ(config_get_string(basic, "SimpleOutput", "NVENCPreset2"), c.nvenc);
    }
}

TEST(EncoderDefaults, UnknownPresetChangesNothing)
{
    ConfigFile basic = profile("[SimpleOutput]\nVBitrate=999\nPreset=slow\n"
                               "[Video]\nScaleType=area\n");
    // Wrong case and the empty name are unknown too; after three failed calls every value set by
    // the text is still there.
    for (const char *name : {"custom", "Quality", ""})
        EXPECT_FALSE(encoderdefaults::applyQualityPreset(basic, name)) << name;
    EXPECT_EQ(config_get_uint(basic, "SimpleOutput", "VBitrate"), 999u);
    EXPECT_STREQ(config_get_string(basic, "SimpleOutput", "Preset"), "slow");
    EXPECT_STREQ(config_get_string(basic, "Video", "ScaleType"), "area");
}

TEST(EncoderDefaults, NvencPresetTable)
{
    // Covers every row of the old table in both columns, the pass-through of names starting with p
    // or P with their case kept, and unknown or upper-case old names mapping to "".
    struct Case {
        const char *old;
        const char *h264;
        const char *hevc;
    } cases[] = {
        {"mq", "p5", "p6"},      {"hq", "p5", "p6"},   {"default", "p3", "p5"},
        {"hp", "p1", "p1"},      {"ll", "p3", "p3"},   {"llhq", "p4", "p4"},
        {"llhp", "p2", "p2"},    {"p7", "p7", "p7"},   {"P3", "P3", "P3"},
        {"bd", "", ""},          {"HQ", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(encoderdefaults::nvencPreset2(c.old, false), c.h264) << c.old;
        EXPECT_EQ(encoderdefaults::nvencPreset2(c.old, true), c.hevc) << c.old;
    }
}

TEST(EncoderDefaults, NvencMigrationRunsOnlyForOldProfiles)
{
    // Encoder text in upper case still counts as HEVC, so "default" must become p5, not p3.
    ConfigFile hevc = profile(
        "[SimpleOutput]\nNVENCPreset=default\nStreamEncoder=NVENC_HEVC\n");
    EXPECT_TRUE(encoderdefaults::migrateNvencPreset(hevc));
    EXPECT_STREQ(config_get_string(hevc, "SimpleOutput", "NVENCPreset2"), "p5");

    // A stored new key wins: migration declines and p7 is kept.
    ConfigFile migrated = profile(
        "[SimpleOutput]\nNVENCPreset=default\nNVENCPreset2=p7\n");
    EXPECT_FALSE(encoderdefaults::migrateNvencPreset(migrated));
    EXPECT_STREQ(config_get_string(migrated, "SimpleOutput", "NVENCPreset2"), "p7");

    // Without the old key there is nothing to migrate and nothing is written.
    ConfigFile fresh = profile("");
    EXPECT_FALSE(encoderdefaults::migrateNvencPreset(fresh));
    EXPECT_FALSE(config_has_user_value(fresh, "SimpleOutput", "NVENCPreset2"));
}
