// The main window's preview panel with a real libobs: the display covers its
// host, and the page reset asks first and then starts the account's page
// afresh without its stored data.

#include "obsqtdisplay.h"
#include "previewpanel.h"

#include "base/userpaths.h"
#include "engine/programscene.h"
#include "store/configstore.h"
#include "store/profile.h"

#include "testsupport/deadline.h"
#include "testsupport/obsengine.h"
#include "testsupport/qtprinters.h"
#include "testsupport/qtwait.h"
#include "testsupport/temphome.h"
#include "testsupport/testhttpserver.h"

#include <QTemporaryDir>

#include <obs-browser/obsbrowsercontract.h>

#include <util/config-file.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace std::chrono_literals;

// The panel sits on a shown 400x300 host. Its display must fill the host at once, follow a later
// resize, and be gone from the host's children once the panel is deleted.
TEST(PreviewPanel, TheDisplayCoversItsHostAndGoesWithThePanel)
{
    ObsTestEngine engine;
    ASSERT_TRUE(engine.started());
    QWidget host;
    host.resize(400, 300);
    host.show();
    PanelContext context;
    context.window = &host;
    // Allocated with new so the test can delete it while the host still lives; the point callback
    // does nothing.
    auto *panel = new PreviewPanel(&host, context, [](const QPoint &) {});
    ASSERT_NE(panel->display(), nullptr);
    EXPECT_EQ(panel->display()->geometry(), host.rect());
    host.resize(640, 200);
    // The resize to 640x200 reaches the display through the event loop, so the check polls until
    // the geometry matches or kMachineWait runs out.
    EXPECT_TRUE(
        waitProcessing([&] { return panel->display()->geometry() == host.rect(); }, kMachineWait));
    delete panel;
    // findChildren searches recursively, so this fails if any OBSQTDisplay outlives the panel
    // anywhere under the host.
    EXPECT_TRUE(host.findChildren<OBSQTDisplay *>().isEmpty());
}

// The page loads twice to show that storage survives an ordinary refresh. A declined reset must
// then change nothing. An accepted one must empty the storage folder and recreate the source with
// the same URL and the profile's frame rate.
TEST(PreviewPanel, PageResetAsksThenDropsTheStoredDataAndKeepsTheAddress)
{
    TempHome home;
    // The engine gets this module config dir, so obs-browser keeps its local storage in the folder
    // checked below, inside the temporary home.
    const std::string moduleConfig = userpaths::configPath(userpaths::moduleConfigDir);
    const std::filesystem::path storage =
        std::filesystem::path(moduleConfig) / obsbrowser::localStorageFolder;
    TestHttpServer server;
    // The page tells what it finds stored, then stores something.
    server.route("/page", {200, "text/html",
                           "<body style='background:blue'><script>"
                           "var seen=localStorage.getItem('venue');"
                           "localStorage.setItem('venue','hall 3');"
                           "document.title=seen===null?'nothing stored':'stored '+seen;"
                           "</script></body>"});
    ObsTestEngine engine(320, 180, moduleConfig);
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.loadModule("obs-browser"));

    QTemporaryDir dir;
    ConfigStore store(dir.filePath(QStringLiteral("lumora")), dir.path());
    config_t *basic = nullptr;
    ASSERT_EQ(config_open(&basic, dir.filePath(QStringLiteral("basic.ini")).toUtf8().constData(),
                          CONFIG_OPEN_ALWAYS),
              CONFIG_SUCCESS);
    // 24 fps in the profile's Video section is the fps setting the recreated page source must
    // carry.
    config_set_uint(basic, "Video", "FPSInt", 24);
    Profile profile(basic);

    ProgramScene program;
    WebPageSettings page;
    page.url = server.url("/page");
    page.width = 640;
    page.height = 360;
    program.create(page);

    // Reads the page title through the source's procedure handler. A missing title yields an empty
    // string, so the waits below simply keep polling.
    auto title = [&program]() {
        calldata_t cd = {};
        proc_handler_call(obs_source_get_proc_handler(program.webPage()), obsbrowser::getPageState,
                          &cd);
        const char *t = calldata_string(&cd, obsbrowser::pageTitle);
        const std::string result = t ? t : "";
        calldata_free(&cd);
        return result;
    };
    ASSERT_TRUE(waitProcessing([&] { return title() == "nothing stored"; }, kMachineWait))
        << title();
    // An ordinary refresh keeps local storage, so the second load sees the value the first one
    // stored.
    program.refreshWebPage();
    ASSERT_TRUE(waitProcessing([&] { return title() == "stored hall 3"; }, kMachineWait))
        << title();

    QWidget window;
    QStringList asked;
    bool answer = false;
    PanelContext context;
    context.window = &window;
    context.program = &program;
    context.store = &store;
    context.profile = &profile;
    // Records each question's title and returns whatever answer holds at that moment, so the same
    // panel can be declined and then accepted.
    context.presenter = [&](const MessageRequest &request) {
        asked << request.title;
        EXPECT_EQ(request.text,
                  QStringLiteral("重置页面，将清除所有本地缓存数据并重新加载页面，您确认吗？"));
        EXPECT_TRUE(request.question);
        return answer;
    };
    PreviewPanel panel(&window, context, [](const QPoint &) {});

    // A marker file in the storage folder; whether it survives shows whether the reset cleared the
    // stored data.
    std::filesystem::create_directories(storage);
    std::ofstream(storage / "leveldb.log") << "stored";
    // Source identity before the declined reset, to show that no new source was made.
    obs_source_t *before = program.webPage();

    panel.resetPage(); // declined
    EXPECT_EQ(asked, QStringList{QStringLiteral("重置页面")});
    EXPECT_EQ(program.webPage(), before);
    EXPECT_TRUE(std::filesystem::exists(storage / "leveldb.log"));

    // Accepting must delete the marker and leave a page source with the original URL and 24 fps,
    // and the reloaded page must find nothing stored.
    answer = true;
    panel.resetPage();
    EXPECT_EQ(asked.size(), 2);
    EXPECT_FALSE(std::filesystem::exists(storage / "leveldb.log"));
    ASSERT_NE(program.webPage(), nullptr);
    OBSDataAutoRelease now = obs_source_get_settings(program.webPage());
    EXPECT_EQ(std::string(obs_data_get_string(now, obsbrowser::url)), server.url("/page"));
    EXPECT_EQ(obs_data_get_int(now, obsbrowser::fps), 24);
    // What the page stored is gone for the page itself.
    EXPECT_TRUE(waitProcessing([&] { return title() == "nothing stored"; }, kMachineWait))
        << title();
    config_close(basic);
}
