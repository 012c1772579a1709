// The program scene in a real libobs with the project's modules.

#include "programscene.h"

#include "platform/webrenderers.h"

#include "testsupport/deadline.h"
#include "testsupport/obsengine.h"
#include "testsupport/qtwait.h"
#include "testsupport/sceneitems.h"
#include "testsupport/testhttpserver.h"

#include <media-sources/mediasourcescontract.h>
#include <obs-browser/obsbrowsercontract.h>

#include <gtest/gtest.h>

#include <graphics/vec2.h>

#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace std::chrono_literals;

namespace {

// Uses 640x360 at 25 fps so the tests can tell these values apart from the WebPageSettings
// defaults of 1920x1080 at 30.
WebPageSettings testPage(const std::string &url)
{
    WebPageSettings s;
    s.url = url;
    s.width = 640;
    s.height = 360;
    s.fps = 25;
    return s;
}

class ProgramSceneTest : public ::testing::Test {
protected:
    // Every test here needs media-sources, because create() always sets up the desktop-audio
    // capture. obs-browser is loaded only by the tests that want a page.
    void SetUp() override
    {
        ASSERT_TRUE(engine.started());
        ASSERT_TRUE(engine.loadModule("media-sources"));
    }

    WebPageSettings settings() { return testPage(server.url("/page")); }

    // server is declared before engine, so members are destroyed in reverse order and the server
    // outlives the engine.
    TestHttpServer server;
    ObsTestEngine engine;
};

} // namespace

TEST_F(ProgramSceneTest, SceneIsChannelZeroWithTheWebPageOnTop)
{
    ASSERT_TRUE(engine.loadModule("obs-browser"));
    ProgramScene program;
    program.create(settings());

    OBSSourceAutoRelease channel0 = obs_get_output_source(0);
    ASSERT_NE(channel0.Get(), nullptr);
    EXPECT_STREQ(obs_source_get_name(channel0), "HX-SENCE");
    // Channel 0 must hold this very scene's source, not merely a source with the same name.
    EXPECT_EQ(channel0.Get(), obs_scene_get_source(program.scene()));
    ASSERT_NE(program.webPage(), nullptr);
    EXPECT_EQ(sceneItemsNamed(program.scene(), "HX-BROWSER"), 1);

    OBSDataAutoRelease page = obs_source_get_settings(program.webPage());
    EXPECT_EQ(obs_data_get_int(page, obsbrowser::width), 640);
    EXPECT_EQ(obs_data_get_int(page, obsbrowser::height), 360);
    EXPECT_TRUE(obs_data_get_bool(page, obsbrowser::fpsCustom));
    EXPECT_EQ(obs_data_get_int(page, obsbrowser::fps), 25);
    EXPECT_EQ(std::string(obs_data_get_string(page, obsbrowser::url)), server.url("/page"));

    // A second creation keeps exactly one page.
    program.create(settings());
    EXPECT_EQ(sceneItemsNamed(program.scene(), "HX-BROWSER"), 1);
}

TEST_F(ProgramSceneTest, RefreshReloadsThePageFromTheServer)
{
    ASSERT_TRUE(engine.loadModule("obs-browser"));
    server.route("/page", {200, "text/html",
                           "<title>loaded</title><body style='background:red'></body>"});
    ProgramScene program;
    program.create(settings());
    // Once the page has really loaded (its title is known), refresh it; a
    // reload while the first load is still under way may be folded into it.
    ASSERT_TRUE(waitProcessing(
        [&]() {
            // getPageState fills cd with the page's title. Polling continues until the title reads
            // "loaded", for up to 15 s.
            calldata_t cd = {};
            proc_handler_call(obs_source_get_proc_handler(program.webPage()),
                              obsbrowser::getPageState, &cd);
            const char *title = calldata_string(&cd, obsbrowser::pageTitle);
            const bool loaded = title && strcmp(title, "loaded") == 0;
            calldata_free(&cd);
            return loaded;
        },
        15s));
    // Comparing request counts before and after shows that the refresh reached the server.
    const int before = server.requestCount("/page");
    program.refreshWebPage();
    EXPECT_TRUE(
        waitProcessing([&]() { return server.requestCount("/page") > before; }, kMachineWait));
}

TEST_F(ProgramSceneTest, ANewAddressLoadsThatPage)
{
    ASSERT_TRUE(engine.loadModule("obs-browser"));
    server.route("/other", {200, "text/html", "<title>other</title>"});
    ProgramScene program;
    program.create(settings());
    program.setWebPageUrl(server.url("/other"));
    // Success means the server received a request for /other. The next check confirms the page
    // item was not duplicated.
    EXPECT_TRUE(waitProcessing([&]() { return server.requestCount("/other") > 0; }, kMachineWait));
    EXPECT_EQ(sceneItemsNamed(program.scene(), "HX-BROWSER"), 1);
}

TEST_F(ProgramSceneTest, WithoutTheWebPageModuleTheSceneGoesWithoutThePage)
{
    // obs-browser is not loaded here, so latestInputType finds no page type and webPage() stays
    // null.
    ProgramScene program;
    program.create(settings());
    EXPECT_EQ(program.webPage(), nullptr);
    OBSSourceAutoRelease channel0 = obs_get_output_source(0);
    EXPECT_STREQ(obs_source_get_name(channel0), "HX-SENCE");
}

TEST_F(ProgramSceneTest, DesktopAudioTakesAFreeName)
{
    // A source named DesktopOutput exists before create(), so the capture must take the next free
    // name.
    OBSDataAutoRelease none = obs_data_create();
    OBSSourceAutoRelease existing =
        obs_source_create(mediasources::desktopaudio::id, "DesktopOutput", none, nullptr);
    ProgramScene program;
    program.create(settings());

    OBSSourceAutoRelease channel1 = obs_get_output_source(1);
    ASSERT_NE(channel1.Get(), nullptr);
    EXPECT_STREQ(obs_source_get_name(channel1), "DesktopOutput (2)");
    EXPECT_STREQ(obs_source_get_id(channel1), mediasources::desktopaudio::id);
    OBSDataAutoRelease audio = obs_source_get_settings(channel1);
    EXPECT_STREQ(obs_data_get_string(audio, mediasources::desktopaudio::deviceId),
                 mediasources::desktopaudio::defaultDevice);
}

// The item covers the canvas whatever size its source reports, also when
// the size comes (or changes) after the fit.
TEST_F(ProgramSceneTest, FitToCanvasCoversTheCanvasWhateverSizeTheSourceReports)
{
    registerColourSource();
    ProgramScene program;
    program.create(settings());
    // Width and height 0 mean the source has no size when fitToCanvas runs.
    OBSSourceAutoRelease colour = createColourSource(0xffff0000, 0, 0); // no size yet
    obs_sceneitem_t *item = obs_scene_add(program.scene(), colour);
    // The item is hidden first, so the test can see fitToCanvas make it visible.
    obs_sceneitem_set_visible(item, false);

    fitToCanvas(program.scene(), colour);
    EXPECT_TRUE(obs_sceneitem_visible(item));

    FrameReader frames;
    // Two sizes, 2:1 and 4:3, each set after the fit and neither matching the 16:9 canvas.
    for (const auto size : {std::pair{100, 50}, std::pair{640, 480}}) {
        OBSDataAutoRelease data = obs_data_create();
        obs_data_set_int(data, "width", size.first);
        obs_data_set_int(data, "height", size.second);
        obs_source_update(colour, data);
        // Waits for a few frames so the new size has reached the render before pixels are read.
        ASSERT_TRUE(frames.waitFrames(3, 5s));
        // Pixels near opposite corners are red only when the item is stretched over the whole
        // canvas.
        for (const auto &corner : {std::pair{1u, 1u}, std::pair{318u, 178u}}) // canvas 320 x 180
            EXPECT_TRUE(isRed(frames.pixel(corner.first, corner.second)))
                << size.first << "x" << size.second << " at " << corner.first << ","
                << corner.second << ": " << describe(frames.pixel(corner.first, corner.second));
    }
}

TEST(ProgramSceneReset, StartsThePageAfreshWithoutItsStorage)
{
    // A temporary config dir keeps the storage folder and its deletion inside the test.
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const std::filesystem::path storage =
        std::filesystem::path(config.path().toStdString()) / obsbrowser::localStorageFolder;
    TestHttpServer server;
    server.route("/page", {200, "text/html", "<body style='background:blue'></body>"});
    // The same dir goes to the engine and to resetWebPage, so both agree on where the page's local
    // storage lies.
    ObsTestEngine engine(320, 180, config.path().toStdString());
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.loadModule("obs-browser"));

    ProgramScene program;
    program.create(testPage(server.url("/page")));
    ASSERT_TRUE(
        waitProcessing([]() { return !webrenderers::ownRenderers().empty(); }, kMachineWait));
    // Renderer process ids from before the reset, used later to check that each one has gone.
    const std::vector<pid_t> before = webrenderers::ownRenderers();
    std::filesystem::create_directories(storage);
    // Puts a file in the storage folder so that its removal can be checked.
    std::ofstream(storage / "leveldb.log") << "stored";

    // Declined: nothing happens.
    EXPECT_FALSE(program.resetWebPage([] { return false; }, "http://127.0.0.1:1/account", 30,
                                      config.path().toStdString()));
    EXPECT_TRUE(std::filesystem::exists(storage / "leveldb.log"));

    // The account address is not used on this reset, because the page still has its /page address.
    ASSERT_TRUE(program.resetWebPage([] { return true; }, "http://127.0.0.1:1/account", 30,
                                     config.path().toStdString()));
    EXPECT_FALSE(std::filesystem::exists(storage / "leveldb.log"));
    EXPECT_EQ(sceneItemsNamed(program.scene(), "HX-BROWSER"), 1);
    OBSDataAutoRelease now = obs_source_get_settings(program.webPage());
    EXPECT_EQ(std::string(obs_data_get_string(now, obsbrowser::url)), server.url("/page"));
    EXPECT_EQ(obs_data_get_int(now, obsbrowser::width), 640);
    // fps comes from the reset's argument, 30, not from the page's 25.
    EXPECT_EQ(obs_data_get_int(now, obsbrowser::fps), 30);
    // The renderers that showed the old page are gone.
    EXPECT_TRUE(waitProcessing(
        [&]() {
            const auto current = webrenderers::ownRenderers();
            // Passes only once no pid from before the reset is still among the current renderers.
            return std::none_of(before.begin(), before.end(), [&](pid_t pid) {
                return std::find(current.begin(), current.end(), pid) != current.end();
            });
        },
        10s));

    // A page that showed nothing comes back with the account's address.
    OBSDataAutoRelease blank = obs_data_create();
    // An empty address leaves previous.url empty, so the next reset falls back to the account
    // address.
    obs_data_set_string(blank, obsbrowser::url, "");
    obs_source_update(program.webPage(), blank);
    ASSERT_TRUE(program.resetWebPage([] { return true; }, "http://127.0.0.1:1/account", 30,
                                     config.path().toStdString()));
    EXPECT_EQ(sceneItemsNamed(program.scene(), "HX-BROWSER"), 1);
    OBSDataAutoRelease fallback = obs_source_get_settings(program.webPage());
    EXPECT_STREQ(obs_data_get_string(fallback, obsbrowser::url), "http://127.0.0.1:1/account");
}

TEST(UniqueSourceName, SmallestFreeNumberFromTwo)
{
    EXPECT_EQ(uniqueSourceName("DesktopOutput", {}), "DesktopOutput");
    EXPECT_EQ(uniqueSourceName("DesktopOutput", {"DesktopOutput"}), "DesktopOutput (2)");
    // The gap at 3 is found before 4 is reached, so the fact that 4 is taken does not matter.
    EXPECT_EQ(uniqueSourceName("DesktopOutput",
                               {"DesktopOutput", "DesktopOutput (2)", "DesktopOutput (4)"}),
              "DesktopOutput (3)");
}
