/*
 * Runs initializeApplication against a temporary home and a temporary program directory, which is
 * made the current directory while each test runs. The fixture writes a base en-US locale under
 * data/obs-studio/locale before each test and restores the previous working directory afterwards.
 * The tests cover a fresh home, a configured language layered over the base, a missing language
 * file, the move of the old single-profile layout, and the three startup failures with their
 * messages.
 */
#include "appinitializer.h"

#include "base/startuperror.h"

#include "testsupport/logcapture.h"
#include "testsupport/temphome.h"
#include "testsupport/textfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <util/text-lookup.h>

namespace {

// A fresh home and a program directory holding the engine texts.
class AppInitializerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousDir = QDir::currentPath();
        // TearDown restores the previous directory, since programDir is deleted along with the
        // fixture.
        QDir::setCurrent(programDir.path());
        // OnlyBase exists only in the base file, so a test can tell whether a key fell back to
        // en-US.
        writeLocale("en-US", "Untitled=\"Untitled\"\nOnlyBase=\"base\"\n");
    }
    void TearDown() override { QDir::setCurrent(previousDir); }

    void writeLocale(const std::string &language, const std::string &content)
    {
        writeTextFile(programDir.path().toStdString() +
                          "/data/obs-studio/locale/" + language + ".ini",
                      content);
    }

    void writeGlobal(const std::string &content)
    {
        writeTextFile(home.configPath("lumora/global.ini"), content);
    }

    static std::string lookup(const AppInitResult &result, const char *key)
    {
        const char *value = nullptr;
        // A missing key yields "<missing>", so a failed comparison stays readable instead of
        // reading a null pointer.
        return text_lookup_getstr(result.textLookup.get(), key, &value)
                   ? value
                   : "<missing>";
    }

    // Returns the StartupError message of the step. Any other exception passes through, and a step
    // that returns normally gives "<no failure>".
    static std::string failureOf(const std::function<void()> &step)
    {
        try {
            step();
        } catch (const StartupError &error) {
            return error.what();
        }
        return "<no failure>";
    }

    TempHome home;
    QTemporaryDir programDir;
    QString previousDir;
};

} // namespace

TEST_F(AppInitializerTest, FreshHomeGetsTheUserTree)
{
    AppInitResult result = initializeApplication();

    for (const char *dir :
         {"lumora/basic/profiles", "lumora/basic/scenes", "lumora/logs",
          "lumora/profiler_data", "lumora/crashes", "lumora/plugin_config"})
        EXPECT_TRUE(QDir(QString::fromStdString(home.configPath(dir))).exists())
            << dir;
    EXPECT_EQ(result.language, "en-US");
    EXPECT_EQ(lookup(result, "Untitled"), "Untitled");
    // The cast exposes the ConfigFile's handle so it can be compared with null.
    ASSERT_NE(static_cast<config_t *>(result.globalConfig), nullptr);
    // setProfileDefaults writes "Untitled" here because the fresh global.ini has no profile.
    EXPECT_STREQ(config_get_string(result.globalConfig, "Basic", "ProfileDir"),
                 "Untitled");
}

TEST_F(AppInitializerTest, ConfiguredLanguageIsLoadedOnTopOfTheBase)
{
    writeGlobal("[General]\nLanguage=de-DE\n");
    writeLocale("de-DE", "Untitled=\"Unbenannt\"\n");
    LogCapture log;

    AppInitResult result = initializeApplication();

    EXPECT_EQ(result.language, "de-DE");
    EXPECT_EQ(lookup(result, "Untitled"), "Unbenannt");
    // de-DE lacks OnlyBase, so getting "base" shows the en-US file is still consulted beneath it.
    EXPECT_EQ(lookup(result, "OnlyBase"), "base");
    EXPECT_FALSE(log.contains(LOG_ERROR, "locale"));
}

TEST_F(AppInitializerTest, MissingLanguageFileIsOnlyLogged)
{
    writeGlobal("[General]\nLanguage=fr-FR\n");
    LogCapture log;

    AppInitResult result = initializeApplication();

    EXPECT_EQ(lookup(result, "Untitled"), "Untitled");
    EXPECT_TRUE(log.contains(LOG_ERROR,
                             "Could not find locale file 'locale/fr-FR.ini'"));
}

TEST_F(AppInitializerTest, OldSingleProfileLayoutMovesIntoUntitled)
{
    const std::string basic = home.configPath("lumora/basic/");
    writeTextFile(basic + "basic.ini", "[Video]\nBaseCX=1280\n");
    writeTextFile(basic + "notes.txt", "keep me");
    writeTextFile(basic + "scenes.json", "{\"scenes\":[]}");
    QDir().mkpath(QString::fromStdString(basic + "extra.dir"));

    initializeApplication();

    // Files of the old flat layout move into profiles/Untitled, and scenes.json becomes
    // scenes/Untitled.json. The subdirectory extra.dir stays where it was.
    EXPECT_EQ(listDirectory(basic + "profiles/Untitled"),
              (std::vector<std::string>{"basic.ini", "notes.txt"}));
    EXPECT_EQ(readTextFile(basic + "profiles/Untitled/basic.ini"),
              "[Video]\nBaseCX=1280\n");
    EXPECT_EQ(listDirectory(basic + "scenes"),
              (std::vector<std::string>{"Untitled.json"}));
    EXPECT_EQ(listDirectory(basic),
              (std::vector<std::string>{"extra.dir", "profiles", "scenes"}));
}

TEST_F(AppInitializerTest, FailuresStopWithTheOperatorsMessage)
{
    // The engine texts are missing.
    QDir(programDir.path() + QStringLiteral("/data")).removeRecursively();
    EXPECT_EQ(failureOf(initializeApplication), "Failed to load locale");
    writeLocale("en-US", "Untitled=\"Untitled\"\n");

    // global.ini cannot be opened (a directory in its place).
    const QString global = QString::fromStdString(home.configPath("lumora/global.ini"));
    // A directory at the file's path makes opening global.ini fail. The locale was restored just
    // above, so the run gets that far.
    QFile::remove(global);
    ASSERT_TRUE(QDir().mkpath(global));
    EXPECT_EQ(failureOf(initializeApplication),
              "Failed to initialize global config");

    // The configuration root is a file.
    QDir(home.path() + QStringLiteral("/.config")).removeRecursively();
    // With .config a plain file, the first user directory cannot be created, so this failure comes
    // before global.ini is tried.
    writeTextFile(home.path().toStdString() + "/.config", "not a directory");
    EXPECT_EQ(failureOf(initializeApplication),
              "Failed to create required user directories");
}
