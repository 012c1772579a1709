/*
 * Checks globalconfig's migrations and defaults against a real file. Each case writes an INI text,
 * runs migrate, setDefaults or setProfileDefaults on the open configuration, and then reads the
 * file back from disk. Reading back tells saved user values apart from defaults that only live in
 * memory. The version cases mark where each Pre flag's cut-off lies, and the last case checks that
 * an up-to-date file is left byte for byte.
 */
#include "globalconfig.h"

#include "testsupport/inifile.h"
#include "testsupport/temphome.h"
#include "testsupport/textfiles.h"

#include <gtest/gtest.h>


namespace {

class GlobalConfigTest : public ::testing::Test {
protected:
    void open(const std::string &content) { ASSERT_TRUE(config.open(content)); }
    ConfigFile reread() { return config.reread(); }

    bool flag(config_t *c, const char *key)
    {
        return config_get_bool(c, "General", key);
    }

    TempHome home;
    IniFile config{home.path().toStdString() + "/global.ini"};
};

std::string lastVersion(uint32_t major, uint32_t minor, uint32_t patch)
{
    return "[General]\nLastVersion=" +
           std::to_string(globalconfig::packVersion(major, minor, patch)) + "\n";
}

} // namespace

TEST_F(GlobalConfigTest, FreshFileGetsFalseFlagsAndUntitledProfileOnDisk)
{
    open("");
    // An empty file has no LastVersion, yet migrate still saves it, and the loop below expects all
    // four flags stored as false user values.
    EXPECT_TRUE(globalconfig::migrate(config));
    globalconfig::setDefaults(config);
    globalconfig::setProfileDefaults(config);

    // reread returns what is on disk, so config_has_user_value on it separates values that were
    // saved from defaults set only in memory.
    ConfigFile disk = reread();
    for (const char *key : {"Pre19Defaults", "Pre21Defaults", "Pre23Defaults",
                            "Pre24.1Defaults"}) {
        EXPECT_TRUE(config_has_user_value(disk, "General", key)) << key;
        EXPECT_FALSE(flag(disk, key)) << key;
    }
    for (const char *key :
         {"Profile", "ProfileDir", "SceneCollection", "SceneCollectionFile"})
        EXPECT_STREQ(config_get_string(disk, "Basic", key), "Untitled") << key;

    // Defaults stay in memory only.
    EXPECT_EQ(config_get_uint(config, "General", "MaxLogs"), 10u);
    // MaxLogs reads 10 through the in-memory configuration but has no user value on disk, because
    // setDefaults never saves.
    EXPECT_FALSE(config_has_user_value(disk, "General", "MaxLogs"));
    EXPECT_STREQ(config_get_string(config, "Video", "Renderer"), "OpenGL");
    EXPECT_FALSE(config_get_bool(config, "General", "BrowserHWAccel"));
    EXPECT_DOUBLE_EQ(config_get_double(config, "BasicWindow", "SnapDistance"), 10.0);
}

// 19.0.0 no longer counts as pre-19 but still counts as pre-21, and 24.1.0 clears every flag, so
// each cut-off compares with "less than".
TEST_F(GlobalConfigTest, LastVersionDecidesWhichFlagsAreSet)
{
    struct Case {
        std::string file;
        bool pre19, pre21, pre23, pre24_1;
    } cases[] = {
        {lastVersion(19, 0, 0), false, true, true, true},
        {lastVersion(18, 0, 2), true, true, true, true},
        {lastVersion(23, 2, 1), false, false, false, true},
        {lastVersion(24, 1, 0), false, false, false, false},
        {lastVersion(30, 0, 0), false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        open(c.file);
        // The return value is ignored here; only the flags that end up on disk matter.
        globalconfig::migrate(config);
        ConfigFile disk = reread();
        EXPECT_EQ(flag(disk, "Pre19Defaults"), c.pre19);
        EXPECT_EQ(flag(disk, "Pre21Defaults"), c.pre21);
        EXPECT_EQ(flag(disk, "Pre23Defaults"), c.pre23);
        EXPECT_EQ(flag(disk, "Pre24.1Defaults"), c.pre24_1);
    }
}

// At 19.0.0 the stored false values of Pre21 and Pre23 stay untouched, while Pre24.1 had no user
// value and is therefore computed as true. The existing profile also survives setProfileDefaults.
TEST_F(GlobalConfigTest, StoredFlagsAndProfileAreKept)
{
    open(lastVersion(19, 0, 0) +
         "Pre21Defaults=false\nPre23Defaults=false\n"
         "[Basic]\nProfile=Hall A\nProfileDir=HallA\n");
    globalconfig::migrate(config);
    globalconfig::setProfileDefaults(config);

    ConfigFile disk = reread();
    EXPECT_FALSE(flag(disk, "Pre21Defaults"));
    EXPECT_FALSE(flag(disk, "Pre23Defaults"));
    EXPECT_TRUE(flag(disk, "Pre24.1Defaults"));
    EXPECT_STREQ(config_get_string(disk, "Basic", "Profile"), "Hall A");
    EXPECT_STREQ(config_get_string(disk, "Basic", "ProfileDir"), "HallA");
}

// All four flags are already stored, but a LastVersion of 23.0.0 is before 24.0.0, so migrate must
// save anyway. The old boolean becomes HotkeyFocusType holding the name DisableHotkeysInFocus.
TEST_F(GlobalConfigTest, Pre24FileMovesHotkeySettingAndIsSavedEvenWithoutFlagChanges)
{
    open(lastVersion(23, 0, 0) +
         "DisableHotkeysInFocus=true\nPre19Defaults=false\nPre21Defaults=false\n"
         "Pre23Defaults=false\nPre24.1Defaults=true\n");
    EXPECT_TRUE(globalconfig::migrate(config));
    EXPECT_STREQ(config_get_string(reread(), "General", "HotkeyFocusType"),
                 "DisableHotkeysInFocus");
}

TEST_F(GlobalConfigTest, CurrentFileWithAllFlagsIsNotRewritten)
{
    const std::string content = lastVersion(28, 0, 0) +
                                "Pre19Defaults=false\nPre21Defaults=false\n"
                                "Pre23Defaults=false\nPre24.1Defaults=false\n";
    open(content);
    // With no flag to set and a version of at least 24, migrate returns false and the file text
    // stays exactly as written.
    EXPECT_FALSE(globalconfig::migrate(config));
    EXPECT_EQ(readTextFile(config.path()), content);
}
