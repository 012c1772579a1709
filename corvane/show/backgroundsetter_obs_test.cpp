// The background on the program output of a real libobs, with clips and
// pictures made by ffmpeg and pages from a local server.

#include "backgroundsetter.h"

#include "engine/programscene.h"

#include "testsupport/deadline.h"
#include "testsupport/logcapture.h"
#include "testsupport/mediafixtures.h"
#include "testsupport/obsengine.h"
#include "testsupport/qtwait.h"
#include "testsupport/sceneitems.h"
#include "testsupport/soundserver.h"
#include "testsupport/testhttpserver.h"

#include <obs-browser/obsbrowsercontract.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace std::chrono_literals;

namespace {

struct Material {
    const char *what;
    MaterialType type;
    std::function<bool(Bgra)> looks;
};

class BackgroundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.started());
        ASSERT_TRUE(engine.loadModule("media-sources"));
        ASSERT_TRUE(engine.loadModule("obs-browser"));
        server.route("/account", {200, "text/html", "<body style='background:transparent'></body>"});
        server.route("/blue", {200, "text/html", "<body style='background:#0000ff'></body>"});
        WebPageSettings page;
        page.url = server.url("/account");
        page.width = 320;
        page.height = 180;
        program.create(page);
        makeColourClip(path("red.mp4"), "red", 3);
        makeColourPicture(path("green.png"), "green");
    }

    std::string path(const char *name) const { return dir.filePath(QLatin1String(name)).toStdString(); }

    QString name(const Material &m) const
    {
        return m.type == MaterialType::WebPage ? QString::fromStdString(server.url(m.what))
                                               : QString::fromStdString(path(m.what));
    }

    // Waits until the output's centre looks like the material.
    bool shows(const std::function<bool(Bgra)> &looks,
               std::chrono::milliseconds timeout = kMachineWait)
    {
        return waitProcessing([&] { return frames.waitFrames(1, 1s) && looks(frames.centre()); },
                              timeout);
    }

    // The names of the scene's items, bottom first.
    std::vector<std::string> items() const
    {
        std::vector<std::string> names;
        obs_scene_enum_items(
            program.scene(),
            [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
                static_cast<std::vector<std::string> *>(param)->push_back(
                    obs_source_get_name(obs_sceneitem_get_source(item)));
                return true;
            },
            &names);
        return names;
    }

    QTemporaryDir dir;
    TestHttpServer server;
    ObsTestEngine engine;
    ProgramScene program;
    FrameReader frames;
    BackgroundSetter setter{&program, {320, 180}};
};

const Material video{"red.mp4", MaterialType::Video, isRed};
const Material picture{"green.png", MaterialType::Picture, isGreen};
const Material page{"/blue", MaterialType::WebPage, isBlue};

} // namespace

// The old material holds on the output while the new one starts beneath it;
// then exactly one background remains, below the account's page.
TEST_F(BackgroundTest, SwitchKeepsTheOldPictureUntilTheNewOneTakesOver)
{
    const struct {
        Material from, to;
    } switches[] = {{video, picture}, {picture, video}, {video, page}};
    for (const auto &s : switches) {
        SCOPED_TRACE(std::string(s.from.what) + " to " + s.to.what);
        ASSERT_EQ(setter.addBG(name(s.from), s.from.type, false), BackgroundSetter::AddResult::Started);
        ASSERT_TRUE(shows(s.from.looks));
        // The earlier switch is done.
        ASSERT_TRUE(waitProcessing([&] { return items().size() == 2; }, kMachineWait));

        ASSERT_EQ(setter.addBG(name(s.to), s.to.type, false), BackgroundSetter::AddResult::Started);
        EXPECT_EQ(items(), (std::vector<std::string>{"bg_source_name_pending", "bg_source_name",
                                                     "HX-BROWSER"}));
        ASSERT_TRUE(frames.waitFrames(2, kMachineWait));
        EXPECT_TRUE(s.from.looks(frames.centre())) << describe(frames.centre());

        ASSERT_TRUE(shows(s.to.looks));
        ASSERT_TRUE(waitProcessing([&] { return items().size() == 2; }, kMachineWait));
        EXPECT_EQ(items(), (std::vector<std::string>{"bg_source_name", "HX-BROWSER"}));
        EXPECT_STREQ(obs_source_get_name(setter.source()), "bg_source_name");
    }
}

// A picture that takes long to read (a large photo) comes in without a
// black moment: the old material holds until the new one has something to
// show, not only for the switch's usual delay.
TEST_F(BackgroundTest, SlowPictureTakesOverWithoutABlackMoment)
{
    makeColourPicture(path("large.png"), "blue", "8000x6000");
    setter.addBG(name(picture), MaterialType::Picture, false);
    ASSERT_TRUE(shows(isGreen));
    ASSERT_TRUE(waitProcessing([&] { return items().size() == 2; }, kMachineWait));

    frames.clearHistory();
    setter.addBG(QString::fromStdString(path("large.png")), MaterialType::Picture, false);
    ASSERT_TRUE(shows(isBlue));
    for (const Bgra &p : frames.centreHistory())
        ASSERT_TRUE(isGreen(p) || isBlue(p)) << describe(p) << " while switching";
    ASSERT_TRUE(waitProcessing([&] { return items().size() == 2; }, kMachineWait));

    // A file of sound alone has no frame to wait for: it takes over once it
    // plays, long before the longest wait (10 s).
    makeMedia({"-f", "lavfi", "-i", "sine=frequency=440:duration=20", "-c:a", "aac"},
              path("sound.mp4"));
    QElapsedTimer switching;
    switching.start();
    setter.addBG(QString::fromStdString(path("sound.mp4")), MaterialType::Video, false);
    ASSERT_TRUE(waitProcessing([&] { return items().size() == 2; }, kMachineWait));
    EXPECT_LT(switching.elapsed(), 5000);
}

TEST_F(BackgroundTest, BurstOfSwitchesLeavesOnlyTheLatest)
{
    makeColourPicture(path("blue.png"), "blue");
    setter.addBG(name(video), MaterialType::Video, false);
    ASSERT_TRUE(shows(isRed));

    setter.addBG(name(picture), MaterialType::Picture, false);
    setter.addBG(QString::fromStdString(path("blue.png")), MaterialType::Picture, false);
    setter.addBG(name(picture), MaterialType::Picture, false);
    EXPECT_EQ(sceneItemsNamed(program.scene(), "bg_source_name"), 1);
    EXPECT_EQ(sceneItemsNamed(program.scene(), "bg_source_name_pending"), 1);

    ASSERT_TRUE(shows(isGreen));
    ASSERT_TRUE(waitProcessing([&] { return items().size() == 2; }, kMachineWait));
    EXPECT_EQ(items(), (std::vector<std::string>{"bg_source_name", "HX-BROWSER"}));
    // No late timer brings anything back (the switch timers run on this
    // thread and are due before this one).
    processFor(300ms);
    EXPECT_EQ(items(), (std::vector<std::string>{"bg_source_name", "HX-BROWSER"}));
    EXPECT_TRUE(isGreen(frames.centre()));
}

TEST_F(BackgroundTest, StopDuringASwitchLeavesNothing)
{
    setter.addBG(name(video), MaterialType::Video, false);
    ASSERT_TRUE(shows(isRed));
    setter.addBG(name(picture), MaterialType::Picture, false);
    setter.stop();

    EXPECT_FALSE(setter.hasBackground());
    processFor(500ms); // past the switch's delay (a timer on this thread)
    EXPECT_EQ(items(), std::vector<std::string>{"HX-BROWSER"});
    ASSERT_TRUE(frames.waitFrames(2, kMachineWait));
    EXPECT_TRUE(isBlack(frames.centre())) << describe(frames.centre());
}

// A server file plays from the media folder once it is there; until then
// nothing changes. File names are told apart without regard to case.
TEST_F(BackgroundTest, ServerFilesPlayFromTheMediaFolderOnceDownloaded)
{
    QDir(dir.path()).mkdir(QStringLiteral("media"));
    setter.setMediaPath(dir.filePath(QStringLiteral("media")));
    setter.addBG(name(picture), MaterialType::Picture, false);
    ASSERT_TRUE(shows(isGreen));

    const QString address = QString::fromStdString(server.url("/files/CLIP%20ONE.MP4?v=2"));
    const MaterialType type = materialTypeOf(QStringLiteral("CLIP ONE.MP4"));
    ASSERT_EQ(type, MaterialType::Video);
    LogCapture log;
    EXPECT_EQ(setter.addBG(address, type, true), BackgroundSetter::AddResult::Deferred);
    EXPECT_TRUE(log.contains("addBG: server file not yet downloaded, deferring: " +
                             dir.filePath(QStringLiteral("media/CLIP ONE.MP4")).toStdString()));
    EXPECT_EQ(items(), (std::vector<std::string>{"bg_source_name", "HX-BROWSER"}));

    ASSERT_TRUE(QFile::copy(name(video), dir.filePath(QStringLiteral("media/CLIP ONE.MP4"))));
    EXPECT_EQ(setter.addBG(address, type, true), BackgroundSetter::AddResult::Started);
    EXPECT_TRUE(shows(isRed));
}

// Pages and server files come only from web addresses: a local page, a data:
// page or a script named as a page is refused, and the background stays.
TEST_F(BackgroundTest, OnlyHttpAndHttpsAddressesBecomeBackgrounds)
{
    QDir(dir.path()).mkdir(QStringLiteral("media"));
    setter.setMediaPath(dir.filePath(QStringLiteral("media")));
    ASSERT_TRUE(QFile::copy(name(picture), dir.filePath(QStringLiteral("media/green.png"))));
    QFile local(dir.filePath(QStringLiteral("red.html")));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.write("<body style='background:#ff0000'></body>");
    local.close();
    setter.addBG(name(video), MaterialType::Video, false);
    ASSERT_TRUE(shows(isRed));
    setter.addBG(name(picture), MaterialType::Picture, false);
    ASSERT_TRUE(shows(isGreen));
    ASSERT_TRUE(waitProcessing([&] { return items().size() == 2; }, kMachineWait));

    const QString localPage = QStringLiteral("file://") + local.fileName();
    const QString port = QString::number(QUrl(QString::fromStdString(server.url("/"))).port());
    const QStringList refused{
        localPage,
        QStringLiteral("FILE://") + local.fileName(),
        QStringLiteral("data:text/html,<body style='background:#ff0000'></body>"),
        QStringLiteral("javascript:document.body.style.background='red'"),
        QStringLiteral("ftp://127.0.0.1:") + port + QStringLiteral("/blue"),
        QStringLiteral("../red.html"),
        QStringLiteral("pages/red.html"),
        local.fileName(),
        QString(),
    };
    for (const QString &address : refused) {
        SCOPED_TRACE(address.toStdString());
        LogCapture log;
        EXPECT_EQ(setter.addBG(address, MaterialType::WebPage, false),
                  BackgroundSetter::AddResult::Ignored);
        EXPECT_TRUE(log.contains(LOG_WARNING, "addBG: refused address with the scheme"));
        // A server picture named by the same kind of address is not looked
        // for in the media folder either, though a file of its name is there.
        const QString serverPicture = address + QStringLiteral("/green.png");
        EXPECT_EQ(setter.addBG(serverPicture, MaterialType::Picture, true),
                  BackgroundSetter::AddResult::Ignored);
        EXPECT_EQ(items(), (std::vector<std::string>{"bg_source_name", "HX-BROWSER"}));
    }
    ASSERT_TRUE(frames.waitFrames(2, kMachineWait));
    EXPECT_TRUE(isGreen(frames.centre())) << describe(frames.centre());

    // http in any case is loaded; https is taken (this server has no TLS).
    const QString upper = QStringLiteral("HTTP://127.0.0.1:") + port + QStringLiteral("/blue");
    EXPECT_EQ(setter.addBG(upper, MaterialType::WebPage, false), BackgroundSetter::AddResult::Started);
    EXPECT_TRUE(shows(isBlue));
    const QString secure = QStringLiteral("https://127.0.0.1:") + port + QStringLiteral("/blue");
    EXPECT_EQ(setter.addBG(secure, MaterialType::WebPage, false), BackgroundSetter::AddResult::Started);
    OBSDataAutoRelease settings = obs_source_get_settings(setter.source());
    EXPECT_EQ(QString::fromUtf8(obs_data_get_string(settings, obsbrowser::url)), secure);
}

// What the venue hears on the monitoring device follows the sound setting,
// also for a background set while the sound is off.
TEST(BackgroundSound, MonitoringFollowsTheSoundSetting)
{
    SoundServer sound; // before the engine: libobs monitors on it
    ASSERT_TRUE(sound.ready) << "pulseaudio did not start";
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("tone.mp4"));
    makeColourClip(clip.toStdString(), "red", 10, true);
    ObsTestEngine engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.loadModule("media-sources"));
    ProgramScene program;
    program.create({});
    BackgroundSetter setter(&program, {320, 180});

    ASSERT_EQ(setter.addBG(clip, MaterialType::Video, false), BackgroundSetter::AddResult::Started);
    ASSERT_TRUE(waitProcessing([&] { return sound.loudestHeard(500ms) > 0.05; }, kMachineWait))
        << "the background's sound did not reach the monitoring device";

    setter.setSoundOn(false);
    // What was already on its way to the device drains meanwhile.
    processFor(300ms);
    EXPECT_LT(sound.loudestHeard(1s), 0.01);

    setter.addBG(clip, MaterialType::Video, false);
    // The switch is complete and the new clip plays: it would be heard now.
    ASSERT_TRUE(waitProcessing(
        [&] {
            return !program.findItem(ProgramScene::pendingBackgroundName) &&
                   obs_source_media_get_time(setter.source()) > 300;
        },
        kMachineWait));
    EXPECT_LT(sound.loudestHeard(1s), 0.01);

    setter.setSoundOn(true);
    EXPECT_TRUE(waitProcessing([&] { return sound.loudestHeard(500ms) > 0.05; }, kMachineWait));

    // Muted while a switch is under way (the clip holds while a large
    // picture is read): the clip is silent too.
    const QString large = dir.filePath(QStringLiteral("large.png"));
    makeColourPicture(large.toStdString(), "green", "10000x7000");
    setter.addBG(large, MaterialType::Picture, false);
    setter.setSoundOn(false);
    processFor(300ms);
    const bool switching = program.findItem(ProgramScene::pendingBackgroundName);
    EXPECT_LT(sound.loudestHeard(500ms), 0.01) << (switching ? "during" : "after") << " the switch";
}
