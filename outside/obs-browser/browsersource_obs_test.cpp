// "browser_source" in a real libobs with real pages from a local HTTP
// server, read back from the program output.

#include "testsupport/deadline.h"
#include "testsupport/devservice.h"
#include "testsupport/logcapture.h"
#include "testsupport/obsengine.h"
#include "testsupport/processtree.h"
#include "testsupport/qtwait.h"
#include "testsupport/testhttpserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <obs-browser/obsbrowsercontract.h>
#include <obs-interaction.h>
#include <obs-module.h>
#include <util/platform.h>
#include <webview/webviewfactory.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <signal.h>

#include <unistd.h>

using namespace std::chrono_literals;

namespace {

std::string page(const std::string &style, const std::string &body = "",
                 const std::string &script = "")
{
    return "<!doctype html><html><head><title>t</title><style>html,body{margin:0;"
           "width:100%;height:100%;overflow:hidden}" +
           style + "</style></head><body>" + body + "<script>" + script +
           "</script></body></html>";
}

// Page renderers: forked by the page engine's zygote process, they are
// engine processes that are not our own children.
int renderers()
{
    int count = 0;
    for (const auto &p : processtree::descendants(getpid()))
        count += p.parent != getpid() &&
                 p.commandLine.find("QtWebEngineProcess") != std::string::npos;
    return count;
}

// The page renderers' process ids (see renderers()).
std::vector<pid_t> rendererPids()
{
    std::vector<pid_t> pids;
    for (const auto &p : processtree::descendants(getpid()))
        if (p.parent != getpid() && p.commandLine.find("QtWebEngineProcess") != std::string::npos)
            pids.push_back(p.pid);
    return pids;
}

// The one page renderer there is, once there is exactly one; 0 otherwise.
pid_t onlyRenderer()
{
    const std::vector<pid_t> pids = rendererPids();
    return pids.size() == 1 ? pids.front() : 0;
}

// The program output's latest frame as a picture.
QImage latestImage(const FrameReader &reader)
{
    const FrameReader::Frame frame = reader.latestFrame();
    QImage image(int(frame.width), int(frame.height), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        memcpy(image.scanLine(y), frame.bgra.data() + size_t(frame.width) * 4 * size_t(y),
               size_t(frame.width) * 4);
    return image;
}

// The largest difference of one colour channel between two pixels.
int channelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// Every window that shows up on the screen is noted and closed, so that a
// modal one cannot stop a test.
struct WindowWatcher {
    WindowWatcher()
    {
        QObject::connect(&timer, &QTimer::timeout, [this]() {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (!w->isVisible() || w->testAttribute(Qt::WA_DontShowOnScreen))
                    continue;
                appeared << QString::fromLatin1(w->metaObject()->className());
                if (auto *dialog = qobject_cast<QDialog *>(w))
                    dialog->reject();
                else
                    w->close();
            }
        });
        timer.start(20);
    }

    QStringList appeared; // class names
    QTimer timer;
};

// A 320x180 page source for url on the program output.
OBSSourceAutoRelease showPage(const std::string &url)
{
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_string(settings, obsbrowser::url, url.c_str());
    obs_data_set_int(settings, obsbrowser::width, 320);
    obs_data_set_int(settings, obsbrowser::height, 180);
    OBSSourceAutoRelease source =
        obs_source_create(obsbrowser::sourceId, "page", settings, nullptr);
    obs_set_output_source(0, source);
    return source;
}

class BrowserSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.started());
        ASSERT_TRUE(engine.loadModule("obs-browser"));
    }

    OBSSourceAutoRelease show(const std::string &url) { return showPage(url); }

    // A 320x180 page source for url with further settings (may be null) on
    // the program output; above a blue colour source when overBlue.
    OBSSourceAutoRelease showWith(const std::string &url, obs_data_t *more,
                                  bool overBlue = false)
    {
        OBSDataAutoRelease settings = obs_data_create();
        if (more)
            obs_data_apply(settings, more);
        obs_data_set_string(settings, obsbrowser::url, url.c_str());
        obs_data_set_int(settings, obsbrowser::width, 320);
        obs_data_set_int(settings, obsbrowser::height, 180);
        OBSSourceAutoRelease source =
            obs_source_create(obsbrowser::sourceId, "page", settings, nullptr);
        if (!overBlue) {
            obs_set_output_source(0, source);
            return source;
        }
        registerColourSource();
        scene = obs_scene_create("scene");
        below = createColourSource(0xff0000ff, 320, 180); // blue
        obs_scene_add(scene, below);
        obs_scene_add(scene, source);
        obs_set_output_source(0, obs_scene_get_source(scene));
        return source;
    }

    static std::string pageState(obs_source_t *source, const char *name)
    {
        calldata_t cd = {};
        proc_handler_call(obs_source_get_proc_handler(source), obsbrowser::getPageState, &cd);
        const char *value = calldata_string(&cd, name);
        const std::string copy = value ? value : "";
        calldata_free(&cd);
        return copy;
    }

    static void navigate(obs_source_t *source, const std::string &url)
    {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, obsbrowser::url, url.c_str());
        obs_source_update(source, settings);
    }

    bool waitForCentre(bool (*matches)(Bgra), std::chrono::milliseconds timeout = kMachineWait)
    {
        return waitProcessing([&]() { return matches(reader.centre()); }, timeout);
    }

    static void click(obs_source_t *source, int x, int y)
    {
        obs_mouse_event event{INTERACT_MOUSE_LEFT, x, y};
        obs_source_send_mouse_click(source, &event, MOUSE_LEFT, false, 1);
        event.modifiers = 0;
        obs_source_send_mouse_click(source, &event, MOUSE_LEFT, true, 1);
    }

    static void type(obs_source_t *source, const char *text)
    {
        for (const char *c = text; *c; ++c) {
            char chars[2] = {*c, 0};
            obs_key_event event{0, chars, 0, 0, uint32_t(*c)};
            obs_source_send_key_click(source, &event, false);
            obs_source_send_key_click(source, &event, true);
        }
    }

    static long long framesDelivered(obs_source_t *source)
    {
        calldata_t cd = {};
        proc_handler_call(obs_source_get_proc_handler(source), obsbrowser::getFrameStatistics, &cd);
        const long long frames = calldata_int(&cd, obsbrowser::framesDelivered);
        calldata_free(&cd);
        return frames;
    }

    // Waits until the page has handed over count more pictures and the
    // output has drawn the last of them.
    void waitForPictures(obs_source_t *source, int count)
    {
        const long long until = framesDelivered(source) + count;
        EXPECT_TRUE(
            waitProcessing([&]() { return framesDelivered(source) >= until; }, kMachineWait));
        reader.waitFrames(3, kMachineWait);
    }

    // A page (watched with an answer limit of limitMs) that gets stuck in a
    // script, then the new address "/fine"; returns once that page tells its
    // title and shows.
    // A page that gets stuck in a script once it has loaded (any query
    // string serves it too), shown with the watch's limit; null when it
    // did not get stuck.
    OBSSourceAutoRelease showStuckPage(int limitMs)
    {
        server.route("/stuck", {200, "text/html",
                                page("body{background:#ff0000}", "",
                                     "addEventListener('load',()=>{setTimeout(()=>{"
                                     "document.title='stuck';while(true){}},50)})")});
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_int(settings, obsbrowser::unresponsiveLimitMs, limitMs);
        OBSSourceAutoRelease source = showWith(server.url("/stuck"), settings);
        auto title = [&]() { return pageState(source, obsbrowser::pageTitle); };
        if (!waitProcessing([&]() { return title() == "stuck"; }, kMachineWait))
            ADD_FAILURE() << "the page did not get stuck: " << title();
        return source;
    }

    OBSSourceAutoRelease stuckPageGetsANewAddress(int limitMs)
    {
        server.route("/fine",
                     {200, "text/html",
                      "<!doctype html><title>fine</title><body style='background:#00ff00'>"});
        OBSSourceAutoRelease source = showStuckPage(limitMs);
        auto title = [&]() { return pageState(source, obsbrowser::pageTitle); };
        if (title() != "stuck")
            return source;
        navigate(source, server.url("/fine"));
        EXPECT_TRUE(waitProcessing([&]() { return title() == "fine"; }, kMachineWait)) << title();
        EXPECT_TRUE(waitForCentre(isGreen)) << describe(reader.centre());
        return source;
    }

    static void pressButton(obs_source_t *source, const char *name)
    {
        obs_properties_t *props = obs_source_properties(source);
        obs_property_t *button = obs_properties_get(props, name);
        ASSERT_NE(button, nullptr) << name;
        obs_property_button_clicked(button, source);
        obs_properties_destroy(props);
    }

    TestHttpServer server;
    LogCapture log;
    ObsTestEngine engine;
    FrameReader reader;
    // What showWith puts below a page.
    OBSSceneAutoRelease scene;
    OBSSourceAutoRelease below;
};

} // namespace

TEST_F(BrowserSourceTest, PageColourReachesTheProgramOutput)
{
    server.route("/red", {200, "text/html", page("body{background:#ff0000}")});
    OBSSourceAutoRelease source = show(server.url("/red"));
    EXPECT_TRUE(waitForCentre(isRed)) << describe(reader.centre());
    EXPECT_EQ(obs_source_get_width(source), 320u);
    EXPECT_EQ(obs_source_get_height(source), 180u);
}

TEST_F(BrowserSourceTest, TransparentAreasShowWhatLiesBelow)
{
    server.route("/half", {200, "text/html",
                           page("body{background:transparent}"
                                "#bar{position:absolute;left:0;top:0;width:100%;"
                                "height:50%;background:#ff0000}",
                                "<div id=bar></div>")});
    OBSSourceAutoRelease browser = showWith(server.url("/half"), nullptr, true);

    EXPECT_TRUE(waitProcessing([&]() { return isRed(reader.pixel(160, 40)); }, kMachineWait))
        << describe(reader.pixel(160, 40));
    EXPECT_TRUE(isBlue(reader.pixel(160, 140))) << describe(reader.pixel(160, 140));
}

TEST_F(BrowserSourceTest, ClickOnAButtonChangesThePage)
{
    server.route("/button",
                 {200, "text/html",
                  page("body{background:#ff0000}button{width:100%;height:100%;"
                       "opacity:0}",
                       "<button onclick=\"document.body.style.background='#0000ff'\">"
                       "</button>")});
    OBSSourceAutoRelease source = show(server.url("/button"));
    ASSERT_TRUE(waitForCentre(isRed));
    click(source, 160, 90);
    EXPECT_TRUE(waitForCentre(isBlue)) << describe(reader.centre());
}

TEST_F(BrowserSourceTest, TypedKeysReachAnInput)
{
    server.route("/input",
                 {200, "text/html",
                  page("body{background:#ff0000}input{width:100%;height:100%}",
                       "<input id=field autofocus>",
                       "field.addEventListener('input',()=>{if(field.value==='ok')"
                       "{document.body.style.background='#00ff00';"
                       "field.style.visibility='hidden'}})")});
    OBSSourceAutoRelease source = show(server.url("/input"));
    ASSERT_TRUE(waitProcessing(
        [&]() { return !isBlack(reader.centre()); }, kMachineWait));
    obs_source_send_focus(source, true);
    click(source, 160, 90);
    type(source, "ok");
    EXPECT_TRUE(waitForCentre(isGreen)) << describe(reader.centre());
}

TEST_F(BrowserSourceTest, BackForwardAndReloadWithoutCache)
{
    server.route("/a", {200, "text/html", page("body{background:#ff0000}")});
    server.route("/b", {200, "text/html", page("body{background:#0000ff}"),
                        {{"Cache-Control", "max-age=3600"}}});
    OBSSourceAutoRelease source = show(server.url("/a"));
    ASSERT_TRUE(waitForCentre(isRed));

    navigate(source, server.url("/b"));
    ASSERT_TRUE(waitForCentre(isBlue));
    EXPECT_TRUE(qApp->property(obsbrowser::appCanGoBack).toBool());

    pressButton(source, obsbrowser::backButton);
    EXPECT_TRUE(waitForCentre(isRed));
    EXPECT_TRUE(waitProcessing(
        [&]() { return qApp->property(obsbrowser::appCanGoForward).toBool(); }, kMachineWait));
    pressButton(source, obsbrowser::forwardButton);
    EXPECT_TRUE(waitForCentre(isBlue));

    const int before = server.requestCount("/b");
    pressButton(source, obsbrowser::refreshButton);
    ASSERT_TRUE(waitProcessing([&]() { return server.requestCount("/b") > before; }, kMachineWait));
    const TestHttpServer::Request last = server.requests().back();
    EXPECT_EQ(last.path, "/b");
    EXPECT_NE(last.headers.count("cache-control"), 0u);
    EXPECT_EQ(last.headers.at("cache-control"), "no-cache");
}

TEST_F(BrowserSourceTest, PageStateFollowsNavigation)
{
    server.route("/first", {200, "text/html", page("body{background:#ff0000}")});
    server.route("/second", {200, "text/html", page("body{background:#00ff00}")});
    OBSSourceAutoRelease source = show(server.url("/first"));
    ASSERT_TRUE(waitForCentre(isRed));
    EXPECT_EQ(qApp->property(obsbrowser::appWebUrl).toString().toStdString(), server.url("/first"));
    EXPECT_FALSE(qApp->property(obsbrowser::appCanGoBack).toBool());

    int stateSignals = 0;
    auto counter = [](void *param, calldata_t *) { ++*static_cast<int *>(param); };
    signal_handler_connect(obs_source_get_signal_handler(source), obsbrowser::pageState, counter,
                           &stateSignals);

    navigate(source, server.url("/second"));
    ASSERT_TRUE(waitForCentre(isGreen));
    EXPECT_TRUE(waitProcessing(
        [&]() {
            return qApp->property(obsbrowser::appWebUrl).toString().toStdString() ==
                   server.url("/second");
        },
        kMachineWait));
    EXPECT_TRUE(qApp->property(obsbrowser::appCanGoBack).toBool());
    EXPECT_FALSE(qApp->property(obsbrowser::appCanGoForward).toBool());
    EXPECT_GT(stateSignals, 0);

    calldata_t cd = {};
    proc_handler_call(obs_source_get_proc_handler(source), obsbrowser::getPageState, &cd);
    EXPECT_EQ(std::string(calldata_string(&cd, obsbrowser::pageUrl)), server.url("/second"));
    EXPECT_TRUE(calldata_bool(&cd, obsbrowser::canGoBack));
    calldata_free(&cd);
    signal_handler_disconnect(obs_source_get_signal_handler(source), obsbrowser::pageState, counter,
                              &stateSignals);
}

TEST_F(BrowserSourceTest, FailedLoadsLeaveTheSourceAlive)
{
    // A port nobody listens on.
    int closedPort = 0;
    {
        TestHttpServer gone;
        closedPort = gone.port();
    }
    const std::string refused = "http://127.0.0.1:" + std::to_string(closedPort) + "/";
    OBSSourceAutoRelease source = show(refused);
    EXPECT_TRUE(waitProcessing([&]() { return log.contains("could not load"); }, kMachineWait));
    int lines = 0;
    for (const auto &line : log.lines())
        lines += line.text.find("could not load") != std::string::npos;
    EXPECT_EQ(lines, 1);

    // The source stays usable: a working address shows.
    server.route("/ok", {200, "text/html", page("body{background:#ff0000}")});
    navigate(source, server.url("/ok"));
    EXPECT_TRUE(waitForCentre(isRed));
}

// A page that cannot load (an old address, the service down) leaves the
// walls showing what lies below, not the page engine's error page, says so
// once and is tried again until it answers.
TEST_F(BrowserSourceTest, AnAddressThatCannotLoadShowsNothingUntilItAnswers)
{
    int closedPort = 0;
    {
        TestHttpServer gone;
        closedPort = gone.port();
    }
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_int(settings, obsbrowser::retryIntervalMs, 400);
    reader.clearHistory();
    OBSSourceAutoRelease source = showWith(
        "http://127.0.0.1:" + std::to_string(closedPort) + "/", settings, true);

    ASSERT_TRUE(waitProcessing([&]() { return log.contains("could not load"); }, kMachineWait));
    // A few attempts more (nothing reports them: on a busy machine fewer
    // attempts only make the check weaker).
    processFor(1500ms);
    for (const Bgra &p : reader.centreHistory())
        ASSERT_TRUE(isBlue(p) || isBlack(p)) << describe(p);
    EXPECT_TRUE(isBlue(reader.centre())) << describe(reader.centre());
    for (uint32_t x : {5u, 160u, 315u})
        for (uint32_t y : {5u, 90u, 175u})
            EXPECT_TRUE(isBlue(reader.pixel(x, y))) << x << "," << y << " "
                                                    << describe(reader.pixel(x, y));
    int lines = 0;
    for (const auto &line : log.lines())
        lines += line.text.find("could not load") != std::string::npos;
    EXPECT_EQ(lines, 1);

    TestHttpServer revived(closedPort);
    revived.route("/", {200, "text/html", page("body{background:#ff0000}")});
    EXPECT_TRUE(waitProcessing([&]() { return isRed(reader.centre()); }, kMachineWait))
        << describe(reader.centre());
    obs_set_output_source(0, nullptr);
}

// Nobody sits in front of a page source: whatever the page asks for, no
// window of its own appears on the screen (its context menu, JavaScript
// dialogs), the page goes on as if each was dismissed, and each kind is
// logged once.
TEST_F(BrowserSourceTest, PagesOpenNoMenusOrDialogsOfTheirOwn)
{
    server.route("/asking",
                 {200, "text/html",
                  page("body{background:#ff0000}", "",
                       "addEventListener('load',()=>{alert('one');alert('two');"
                       "var sure=confirm('sure?');var name=prompt('name?','x');"
                       "document.title='answers '+sure+' '+name});"
                       "addEventListener('contextmenu',()=>{"
                       "document.title='menu '+(window.menus=(window.menus||0)+1)})")});
    WindowWatcher windows;

    OBSSourceAutoRelease source = show(server.url("/asking"));
    auto title = [&]() { return pageState(source, obsbrowser::pageTitle); };
    EXPECT_TRUE(
        waitProcessing([&]() { return title().rfind("answers", 0) == 0; }, kMachineWait));
    EXPECT_EQ(title(), "answers false null");
    ASSERT_TRUE(waitForCentre(isRed));

    for (int i = 0; i < 2; ++i) {
        obs_mouse_event event{INTERACT_MOUSE_RIGHT, 160, 90};
        obs_source_send_mouse_click(source, &event, MOUSE_RIGHT, false, 1);
        event.modifiers = 0;
        obs_source_send_mouse_click(source, &event, MOUSE_RIGHT, true, 1);
        // The page has seen the click; the page engine asks for its menu.
        const std::string seen = "menu " + std::to_string(i + 1);
        ASSERT_TRUE(waitProcessing([&]() { return title() == seen; }, kMachineWait)) << title();
        ASSERT_TRUE(waitProcessing([&]() { return log.contains("asked for a context menu"); },
                                   kMachineWait));
    }
    // A window would be up by now: the watcher looks every 20 ms, on this
    // thread.
    processFor(100ms);
    EXPECT_TRUE(windows.appeared.isEmpty())
        << windows.appeared.join(QLatin1Char(',')).toStdString();
    for (const char *kind : {"context menu", "JavaScript alert", "JavaScript confirmation",
                             "JavaScript prompt"}) {
        int lines = 0;
        for (const auto &line : log.lines())
            lines += line.text.find(std::string("asked for a ") + kind + ";") != std::string::npos;
        EXPECT_EQ(lines, 1) << kind;
    }
}

// A source released while its page keeps asking for dialogs goes without
// an abort, a window on the screen or a renderer left behind.
TEST_F(BrowserSourceTest, ReleasingAPageWhileItAsksForDialogsLeavesNothingBehind)
{
    server.route("/nagging",
                 {200, "text/html",
                  page("body{background:#ff0000}", "",
                       "addEventListener('load',()=>{document.title='nagging';"
                       "for(;;){alert('a');confirm('b');prompt('c','d')}})")});
    server.route("/after", {200, "text/html", page("body{background:#0000ff}")});
    WindowWatcher windows;

    for (int round = 0; round < 3; ++round) {
        LogCapture roundLog;
        {
            OBSSourceAutoRelease source = show(server.url("/nagging"));
            ASSERT_TRUE(waitProcessing(
                [&]() { return roundLog.contains("asked for a JavaScript prompt"); },
                kMachineWait));
            processFor(std::chrono::milliseconds(100 * round));
            obs_set_output_source(0, nullptr);
        }
        EXPECT_TRUE(waitProcessing([&]() { return renderers() == 0; }, kMachineWait)) << round;
    }
    // The prompts were handled (and logged) while waiting; the watcher
    // looks every 20 ms, on this thread.
    processFor(300ms);
    EXPECT_TRUE(windows.appeared.isEmpty())
        << windows.appeared.join(QLatin1Char(',')).toStdString();

    // The page engine carries on.
    OBSSourceAutoRelease after = show(server.url("/after"));
    EXPECT_TRUE(waitForCentre(isBlue)) << describe(reader.centre());
}

// A size beyond what a page can sensibly take is cut down (a huge one costs
// gigabytes and long stalls per picture), one that is no size keeps the
// default; both are logged.
TEST_F(BrowserSourceTest, SizesOutOfRangeAreLimitedAndLogged)
{
    struct Case {
        long long width, height;
        uint32_t expectedWidth, expectedHeight;
        const char *logged; // nullptr: nothing logged
    };
    const Case cases[] = {
        {100000, 100, 4096, 100, "width 100000 is larger than 4096; using 4096"},
        {100, 100000, 100, 4096, "height 100000 is larger than 4096; using 4096"},
        {4097, 8192, 4096, 4096, "height 8192 is larger than 4096; using 4096"},
        {0, 100, 800, 100, "width 0 is not a size; using 800"},
        {100, -5, 100, 600, "height -5 is not a size; using 600"},
        {4096, 1, 4096, 1, nullptr},
    };
    for (const Case &c : cases) {
        LogCapture caseLog;
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, obsbrowser::url, "about:blank");
        obs_data_set_int(settings, obsbrowser::width, c.width);
        obs_data_set_int(settings, obsbrowser::height, c.height);
        OBSSourceAutoRelease source =
            obs_source_create(obsbrowser::sourceId, "sized", settings, nullptr);
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
        EXPECT_EQ(obs_source_get_width(source), c.expectedWidth) << what;
        EXPECT_EQ(obs_source_get_height(source), c.expectedHeight) << what;
        if (c.logged) {
            EXPECT_TRUE(caseLog.contains(LOG_WARNING, c.logged)) << what;
        } else {
            for (const auto &line : caseLog.lines())
                EXPECT_EQ(line.text.find("using"), std::string::npos) << line.text;
        }
    }
}

// An address that is empty or cannot be parsed is logged and shows
// nothing: the page does not go to some other address made up from it.
TEST_F(BrowserSourceTest, EmptyOrBrokenAddressesShowNothingAndAreLogged)
{
    struct Case {
        const char *url;
        const char *logged;
    };
    const Case cases[] = {
        {"", "has no address; it shows nothing"},
        {"http://[::1", "cannot use the address 'http://[::1'; it shows nothing"},
        {"https://bad host/x", "cannot use the address 'https://bad host/x'"},
    };
    for (const Case &c : cases) {
        LogCapture caseLog;
        OBSSourceAutoRelease source = showWith(c.url, nullptr, true);
        EXPECT_TRUE(waitProcessing([&]() { return caseLog.contains(LOG_WARNING, c.logged); },
                                   kMachineWait))
            << c.url;
        EXPECT_TRUE(waitProcessing([&]() { return isBlue(reader.centre()); }, kMachineWait))
            << c.url << " " << describe(reader.centre());
        // Nothing reports that no page comes: a late one escapes the check.
        processFor(500ms);
        EXPECT_TRUE(isBlue(reader.centre())) << c.url << " " << describe(reader.centre());
        const std::string shown = pageState(source, obsbrowser::pageUrl);
        EXPECT_TRUE(shown.empty() || shown == "about:blank") << c.url << " became " << shown;
        obs_set_output_source(0, nullptr);
    }
}

// A page whose script never ends would ignore everything, a new address
// too: its renderer is ended once it stops answering (given a new address,
// within a second at most) and the new address loads, with a line in the
// log.
TEST_F(BrowserSourceTest, APageStuckInAScriptIsEndedAndANewAddressLoads)
{
    OBSSourceAutoRelease source = stuckPageGetsANewAddress(1000);
    EXPECT_TRUE(log.contains(LOG_WARNING, "stopped answering"));
    obs_set_output_source(0, nullptr);
}

// A page that takes memory without end is ended at the limit and loaded
// again, with a line in the log.
TEST_F(BrowserSourceTest, APageGrowingWithoutEndIsEndedAtTheMemoryLimit)
{
    server.route("/grow", {200, "text/html",
                           page("body{background:#ff0000}", "",
                                // stops at 1 GB, whatever happens
                                "var kept=[];setInterval(()=>{if(kept.length>=64)return;"
                                "var a=new Uint8Array(16<<20);a.fill(1);kept.push(a)},20)")});
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_int(settings, obsbrowser::rendererMemoryLimitMb, 300);
    OBSSourceAutoRelease source = showWith(server.url("/grow"), settings);

    EXPECT_TRUE(waitProcessing([&]() { return server.requestCount("/grow") >= 2; }, kMachineWait));
    EXPECT_TRUE(log.contains(LOG_WARNING, "took more than 300 MB"));
    EXPECT_TRUE(waitForCentre(isRed)) << describe(reader.centre());
    obs_set_output_source(0, nullptr);
}

// A page that counts its loads in its title ("load N"): transparent, with
// a red bar over the top half.
TestHttpServer::Handler countedLoads(std::atomic<int> &loads)
{
    return [&loads](const TestHttpServer::Request &) {
        const int n = ++loads;
        return TestHttpServer::Response{
            200, "text/html",
            page("body{background:transparent}#bar{position:absolute;left:0;top:0;"
                 "width:100%;height:50%;background:#ff0000}",
                 "<div id=bar></div>", "document.title='load " + std::to_string(n) + "'")};
    };
}

// Ends a renderer the test stopped, should the page not have ended it.
struct StoppedRenderer {
    pid_t pid = 0;
    ~StoppedRenderer()
    {
        for (pid_t p : rendererPids())
            if (p == pid)
                kill(pid, SIGKILL);
    }
};

// A renderer that stops answering (a loaded machine can stall one; here it
// is stopped) is ended by the watch and the page loaded again in a new one,
// which draws the page as before: transparent where the page draws nothing,
// showing what lies below, not the page engine's white.
TEST_F(BrowserSourceTest, APageStartedAgainAfterItsRendererStoppedAnsweringStaysTransparent)
{
    std::atomic<int> loads{0};
    server.route("/half", countedLoads(loads));
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_int(settings, obsbrowser::unresponsiveLimitMs, 1000);
    OBSSourceAutoRelease source = showWith(server.url("/half"), settings, true);
    auto title = [&]() { return pageState(source, obsbrowser::pageTitle); };
    auto drawnOverBlue = [&]() {
        return isRed(reader.pixel(160, 40)) && isBlue(reader.pixel(160, 140));
    };
    ASSERT_TRUE(
        waitProcessing([&]() { return title() == "load 1" && drawnOverBlue(); }, kMachineWait))
        << title() << " " << describe(reader.pixel(160, 140));

    StoppedRenderer stopped;
    ASSERT_TRUE(
        waitProcessing([&]() { return (stopped.pid = onlyRenderer()) != 0; }, kMachineWait));
    ASSERT_EQ(kill(stopped.pid, SIGSTOP), 0);
    ASSERT_TRUE(waitProcessing([&]() { return log.contains(LOG_WARNING, "stopped answering"); },
                               kMachineWait));
    // Pictures handed over from now on are drawn by the page loaded anew:
    // the bar, and blue below it.
    auto newPicturesShowTheBarOverBlue = [&](long long delivered) {
        EXPECT_TRUE(
            waitProcessing([&]() { return framesDelivered(source) > delivered; }, kMachineWait));
        reader.waitFrames(3, kMachineWait);
        EXPECT_TRUE(waitProcessing([&]() { return isRed(reader.pixel(160, 40)); }, kMachineWait))
            << describe(reader.pixel(160, 40));
        EXPECT_TRUE(isBlue(reader.pixel(160, 140))) << describe(reader.pixel(160, 140));
        EXPECT_TRUE(isBlue(reader.pixel(5, 175))) << describe(reader.pixel(5, 175));
    };
    newPicturesShowTheBarOverBlue(framesDelivered(source));
    EXPECT_TRUE(waitProcessing([&]() { return title() == "load 2"; }, kMachineWait)) << title();

    // Loading it once more (the refresh button) keeps it so as well.
    const long long delivered = framesDelivered(source);
    pressButton(source, obsbrowser::refreshButton);
    ASSERT_TRUE(waitProcessing([&]() { return title() == "load 3"; }, kMachineWait)) << title();
    newPicturesShowTheBarOverBlue(delivered);
    obs_set_output_source(0, nullptr);
}

// A renderer that keeps ending (killed here, three times in a row) is
// started again each time, each loss logged; the page comes back as it was.
TEST_F(BrowserSourceTest, ARendererThatKeepsEndingIsStartedAgainEachTimeAndLogged)
{
    std::atomic<int> loads{0};
    server.route("/again", countedLoads(loads));
    OBSSourceAutoRelease source = showWith(server.url("/again"), nullptr, true);
    auto title = [&]() { return pageState(source, obsbrowser::pageTitle); };
    pid_t previous = 0;
    for (int round = 1; round <= 3; ++round) {
        const std::string loaded = "load " + std::to_string(round);
        ASSERT_TRUE(waitProcessing([&]() { return title() == loaded; }, kMachineWait))
            << title() << " instead of " << loaded;
        pid_t renderer = 0;
        ASSERT_TRUE(waitProcessing(
            [&]() { return (renderer = onlyRenderer()) != 0 && renderer != previous; },
            kMachineWait));
        ASSERT_EQ(kill(renderer, SIGKILL), 0);
        previous = renderer;
    }
    EXPECT_TRUE(waitProcessing([&]() { return title() == "load 4"; }, kMachineWait)) << title();
    int lines = 0;
    for (const auto &line : log.lines())
        lines +=
            line.text.find("renderer of '" + server.url("/again") + "' ended") != std::string::npos;
    EXPECT_EQ(lines, 3);
    EXPECT_TRUE(waitProcessing(
        [&]() { return isRed(reader.pixel(160, 40)) && isBlue(reader.pixel(160, 140)); },
        kMachineWait))
        << describe(reader.pixel(160, 40)) << " " << describe(reader.pixel(160, 140));
    obs_set_output_source(0, nullptr);
}

// A page that sends itself to an address the page engine cannot show (a
// mail or phone link, a scheme nobody handles), by script or by a click on
// a link, stays as it is: its state lives on (the count in its title goes
// on rising), it is not loaded again, and the navigation is logged once.
TEST_F(BrowserSourceTest, AddressesThePageEngineCannotShowAreIgnoredAndThePageKeepsItsState)
{
    struct Case {
        std::string target;
        bool clicked; // else the page's script goes there, twice
    };
    const Case cases[] = {{"mailto:desk@example.com", false},
                          {"tel:+864008001234", false},
                          {"corvane-unknown:open", false},
                          {"mailto:desk@example.com", true}};
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_int(settings, obsbrowser::retryIntervalMs, 300);
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target + (c.clicked ? " clicked" : " by script"));
        LogCapture caseLog;
        const std::string path = "/count" + std::to_string(++round);
        std::string script = "var n=0;setInterval(()=>{document.title='count '+(++n)},100);";
        if (!c.clicked)
            for (const char *ms : {"200", "600"})
                script += "setTimeout(()=>{location.href='" + c.target + "'}," + ms + ");";
        server.route(path, {200, "text/html",
                            page("body{background:#00ff00}a{display:block;width:100%;"
                                 "height:100%}",
                                 "<a href='" + c.target + "'></a>", script)});
        OBSSourceAutoRelease source = showWith(server.url(path), settings);
        auto count = [&]() {
            int n = -1;
            sscanf(pageState(source, obsbrowser::pageTitle).c_str(), "count %d", &n);
            return n;
        };
        ASSERT_TRUE(waitProcessing([&]() { return count() >= 1; }, kMachineWait));
        if (c.clicked) {
            click(source, 160, 90);
            click(source, 160, 90);
        }
        // Three seconds without a new load: ten retry intervals.
        EXPECT_TRUE(waitProcessing([&]() { return count() >= 30; }, kMachineWait))
            << pageState(source, obsbrowser::pageTitle);
        EXPECT_EQ(server.requestCount(path), 1);
        EXPECT_EQ(pageState(source, obsbrowser::pageUrl), server.url(path));
        EXPECT_TRUE(isGreen(reader.centre())) << describe(reader.centre());
        const std::string scheme = c.target.substr(0, c.target.find(':'));
        int lines = 0;
        for (const auto &line : caseLog.lines()) {
            lines += line.text.find("cannot show") != std::string::npos ||
                     line.text.find("\"" + scheme + "\"") != std::string::npos;
            EXPECT_EQ(line.text.find("could not load"), std::string::npos) << line.text;
        }
        EXPECT_EQ(lines, 1);
        obs_set_output_source(0, nullptr);
    }
}

// A page whose own load fails after it has shown (the refresh button, its
// server gone meanwhile) is no navigation that went nowhere: the failure is
// logged and the address tried again until it answers.
TEST_F(BrowserSourceTest, ARefreshThatCannotReachTheServerIsTriedAgain)
{
    auto first = std::make_unique<TestHttpServer>();
    const int port = first->port();
    first->route("/", {200, "text/html", page("body{background:#ff0000}")});
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_int(settings, obsbrowser::retryIntervalMs, 300);
    OBSSourceAutoRelease source = showWith(first->url("/"), settings);
    ASSERT_TRUE(waitForCentre(isRed)) << describe(reader.centre());
    first.reset();

    pressButton(source, obsbrowser::refreshButton);
    EXPECT_TRUE(waitProcessing([&]() { return log.contains(LOG_WARNING, "could not load"); },
                               kMachineWait));
    EXPECT_FALSE(log.contains("cannot show"));
    TestHttpServer revived(port);
    revived.route("/", {200, "text/html", page("body{background:#00ff00}")});
    EXPECT_TRUE(waitForCentre(isGreen)) << describe(reader.centre());
    obs_set_output_source(0, nullptr);
}

// A new address for a page stuck in a script replaces its renderer at
// once, whatever the limit of the watch (here ten minutes); a page that
// answers keeps its renderer when it gets a new address.
TEST_F(BrowserSourceTest, ANewAddressReplacesTheRendererOfAStuckPageAtOnce)
{
    OBSSourceAutoRelease source = stuckPageGetsANewAddress(600000);
    EXPECT_TRUE(
        log.contains(LOG_WARNING, "; ending it for the new address '" + server.url("/fine")));

    // The new page answers: its renderer goes on.
    server.route("/next", {200, "text/html",
                           "<!doctype html><title>next</title><body style='background:#0000ff'>"});
    auto title = [&]() { return pageState(source, obsbrowser::pageTitle); };
    LogCapture nextLog;
    pid_t renderer = 0;
    ASSERT_TRUE(waitProcessing([&]() { return (renderer = onlyRenderer()) != 0; }, kMachineWait));
    navigate(source, server.url("/next"));
    EXPECT_TRUE(waitProcessing([&]() { return title() == "next"; }, kMachineWait)) << title();
    EXPECT_TRUE(waitForCentre(isBlue)) << describe(reader.centre());
    // Nothing reports that a renderer is not ended: the check for a new
    // address gives it a second at most.
    processFor(1500ms);
    for (const auto &line : nextLog.lines())
        EXPECT_EQ(line.text.find("renderer of"), std::string::npos) << line.text;
    EXPECT_EQ(kill(renderer, 0), 0);
    obs_set_output_source(0, nullptr);
}

// Addresses given to a stuck page faster than its renderer has to answer
// do not keep putting its end off.
TEST_F(BrowserSourceTest, AddressesComingFastOnAStuckPageStillReplaceItsRenderer)
{
    OBSSourceAutoRelease source = showStuckPage(600000);
    ASSERT_FALSE(HasFailure());
    // A new address every 300 ms, for as long as the renderer has not been
    // ended (the machine's generous limit at most).
    const auto until = std::chrono::steady_clock::now() + kMachineWait;
    int changes = 0;
    while (!log.contains(LOG_WARNING, "; ending it for the new address") &&
           std::chrono::steady_clock::now() < until) {
        navigate(source, server.url("/stuck?" + std::to_string(++changes)));
        processFor(300ms);
    }
    EXPECT_TRUE(log.contains(LOG_WARNING, "; ending it for the new address"))
        << changes << " addresses in a row left the stuck renderer running";
    obs_set_output_source(0, nullptr);
}

// A part of a page that moves across it leaves nothing behind: once it
// stops, the output is what a page drawn afresh in that state shows.
TEST_F(BrowserSourceTest, AMovingPartLeavesNothingBehindOnTheOutput)
{
    const std::string style = "body{background:#0000ff}#bar{position:absolute;top:0;width:40px;"
                              "height:100%;background:#ff0000}";
    server.route("/moving", {200, "text/html",
                             page(style, "<div id=bar></div>",
                                  "var x=0;function step(){bar.style.left=x+'px';"
                                  "if(x<280){x+=4;requestAnimationFrame(step)}"
                                  "else document.title='done'}step()")});
    server.route("/still", {200, "text/html",
                            page(style + "#bar{left:280px}", "<div id=bar></div>",
                                 "document.title='still'")});
    OBSSourceAutoRelease source = show(server.url("/still"));
    auto title = [&]() { return pageState(source, obsbrowser::pageTitle); };
    ASSERT_TRUE(waitProcessing([&]() { return title() == "still"; }, kMachineWait)) << title();
    ASSERT_TRUE(waitProcessing(
        [&]() { return isRed(reader.pixel(300, 90)) && isBlue(reader.pixel(140, 90)); },
        kMachineWait))
        << describe(reader.pixel(300, 90)) << " " << describe(reader.pixel(140, 90));
    reader.waitFrames(2, kMachineWait);
    const QImage fresh = latestImage(reader);

    navigate(source, server.url("/moving"));
    ASSERT_TRUE(waitProcessing([&]() { return title() == "done"; }, kMachineWait)) << title();
    auto differing = [&]() {
        const QImage moved = latestImage(reader);
        if (moved.size() != fresh.size())
            return -1;
        int count = 0;
        for (int y = 0; y < fresh.height(); ++y)
            for (int x = 0; x < fresh.width(); ++x)
                count += channelDifference(moved.pixel(x, y), fresh.pixel(x, y)) > 24;
        return count;
    };
    EXPECT_TRUE(waitProcessing([&]() { return differing() == 0; }, kMachineWait))
        << differing() << " pixels differ";
}

// The development service's preset page "欢迎屏": a colour flow behind a
// heading, smooth from edge to edge at every phase of its animation (the
// bands above and below the heading change by a few levels per column at
// most).
TEST_F(BrowserSourceTest, ThePresetWelcomePageFlowsWithoutSeams)
{
    DevService service;
    ASSERT_TRUE(service.started());
    OBSSourceAutoRelease source =
        show(service.url(QStringLiteral("/pages/welcome.html")).toStdString());
    ASSERT_TRUE(waitProcessing(
        [&]() { return pageState(source, obsbrowser::pageTitle) == "欢迎屏"; }, kMachineWait))
        << pageState(source, obsbrowser::pageTitle);
    ASSERT_TRUE(waitProcessing([&]() { return !isBlack(reader.pixel(5, 5)); }, kMachineWait));
    for (int phase = 0; phase < 3; ++phase) {
        SCOPED_TRACE("phase " + std::to_string(phase));
        waitForPictures(source, 15);
        const QImage image = latestImage(reader);
        for (int y : {6, image.height() - 7}) {
            int worst = 0, at = 0;
            for (int x = 1; x < image.width(); ++x) {
                const int difference = channelDifference(image.pixel(x - 1, y), image.pixel(x, y));
                if (difference > worst) {
                    worst = difference;
                    at = x;
                }
            }
            EXPECT_LE(worst, 6) << "row " << y << ", column " << at;
        }
    }
}

// An HTTP error status is a page like any other to the page engine (its
// API does not tell the status): the server's answer shows, the source
// lives on.
// A local page cannot read other local files, nor send anything to the
// network: what it tried, it reports in its title.
TEST_F(BrowserSourceTest, LocalPagesReadNoFilesAndReachNoServer)
{
    QTemporaryDir dir;
    QFile secret(dir.filePath(QStringLiteral("user.ini")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("[13800000000]\ntoken=abc\n");
    secret.close();
    const std::string leak = server.url("/leak");
    QFile local(dir.filePath(QStringLiteral("local.html")));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.write(page("body{background:#00ff00}", "",
                     "var r = [];"
                     "function report(x) { r.push(x); if (r.length == 3) document.title = r.sort().join(' '); }"
                     "fetch('" + leak + "?probe').then(() => report('fetch-sent'), () => report('fetch-blocked'));"
                     "var i = new Image(); i.onload = () => report('image-sent');"
                     "i.onerror = () => report('image-blocked'); i.src = '" + leak + "?image';"
                     "var x = new XMLHttpRequest();"
                     "x.onload = () => report(x.responseText.indexOf('token') >= 0 ? 'read' : 'read-nothing');"
                     "x.onerror = () => report('read-blocked');"
                     "try { x.open('GET', 'user.ini'); x.send(); } catch (e) { report('read-blocked'); }")
                    .c_str());
    local.close();

    OBSSourceAutoRelease source = show("file://" + local.fileName().toStdString());
    ASSERT_TRUE(waitProcessing(
        [&] { return pageState(source, obsbrowser::pageTitle).find(' ') != std::string::npos; },
        kMachineWait))
        << pageState(source, obsbrowser::pageTitle);
    EXPECT_EQ(pageState(source, obsbrowser::pageTitle), "fetch-blocked image-blocked read-blocked");
    EXPECT_EQ(server.requestCount("/leak"), 0);
}

// A web page that sends itself to a local file, or to a page made of data,
// stays where it is.
TEST_F(BrowserSourceTest, PagesDoNotGoToLocalFilesByThemselves)
{
    QTemporaryDir dir;
    QFile red(dir.filePath(QStringLiteral("red.html")));
    ASSERT_TRUE(red.open(QIODevice::WriteOnly));
    red.write(page("body{background:#ff0000}").c_str());
    red.close();
    const std::string targets[] = {"file://" + red.fileName().toStdString(),
                                   "data:text/html,<body style=background:#f00>"};
    for (const std::string &target : targets) {
        SCOPED_TRACE(target);
        // Had it left, the page's timer would never have named it.
        server.route("/jump", {200, "text/html",
                               page("body{background:#00ff00}", "",
                                    "location.href = '" + target + "';"
                                    "setTimeout(() => document.title = 'stayed', 1500);")});
        OBSSourceAutoRelease source = show(server.url("/jump"));
        ASSERT_TRUE(waitProcessing(
            [&] { return pageState(source, obsbrowser::pageTitle) == "stayed"; }, kMachineWait))
            << pageState(source, obsbrowser::pageTitle);
        EXPECT_EQ(pageState(source, obsbrowser::pageUrl), server.url("/jump"));
        EXPECT_TRUE(isGreen(reader.centre())) << describe(reader.centre());
    }
}

TEST_F(BrowserSourceTest, MissingPageShowsTheServersAnswer)
{
    server.route("/gone", {404, "text/html",
                           page("body{background:#0000ff}", "not here")});
    OBSSourceAutoRelease source = show(server.url("/gone"));
    EXPECT_TRUE(waitForCentre(isBlue)) << describe(reader.centre());
    EXPECT_EQ(obs_source_get_width(source), 320u);

    server.route("/ok", {200, "text/html", page("body{background:#ff0000}")});
    navigate(source, server.url("/ok"));
    EXPECT_TRUE(waitForCentre(isRed));
}

TEST_F(BrowserSourceTest, ManySourcesComeAndGoWithoutLeftovers)
{
    server.route("/p", {200, "text/html", page("body{background:#00ff00}")});
    auto settle = [&]() {
        EXPECT_TRUE(waitProcessing([&]() { return renderers() == 0; }, kMachineWait));
        processFor(500ms);
    };

    auto round = [&]() {
        OBSSourceAutoRelease source = show(server.url("/p"));
        ASSERT_TRUE(waitProcessing([&]() { return renderers() > 0; }, kMachineWait));
        obs_set_output_source(0, nullptr);
    };

    // Rounds first, so that the page engine's own start-up and caches are
    // not counted (on a machine's very first run they take a while to
    // settle: font caches, the engine's helper processes).
    for (int i = 0; i < 10; ++i)
        round();
    settle();
    const uint64_t before = processtree::anonymousBytes(getpid());

    for (int i = 0; i < 20; ++i)
        round();
    settle();
    EXPECT_EQ(renderers(), 0);
    const uint64_t after = processtree::anonymousBytes(getpid());
#if !defined(__SANITIZE_ADDRESS__)
    // A page that stayed would hold some 45 MB; 20 of them could not hide.
    // (The sanitizer's allocator holds freed blocks back on purpose, so its
    // build does not measure this.)
    EXPECT_LT(double(after), double(before) + 60e6)
        << "before " << before / 1048576 << " MiB, after " << after / 1048576 << " MiB";
#else
    (void)before;
    (void)after;
#endif
}

// With a module configuration directory, as the program gives one, pages
// keep their storage below it, where a page reset can delete it.
TEST(BrowserStorage, LocalStorageLivesBelowTheModuleConfiguration)
{
    QTemporaryDir config;
    TestHttpServer server;
    server.route("/store", {200, "text/html",
                            page("body{background:#ff0000}", "",
                                 "localStorage.setItem('venue','hall 3');"
                                 "document.title='stored'")});
    ObsTestEngine engine(320, 180, config.path().toStdString());
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.loadModule("obs-browser"));

    {
        OBSSourceAutoRelease source = showPage(server.url("/store"));
        ASSERT_TRUE(waitProcessing(
            [&]() {
                calldata_t cd = {};
                proc_handler_call(obs_source_get_proc_handler(source), obsbrowser::getPageState,
                                  &cd);
                const std::string title = calldata_string(&cd, obsbrowser::pageTitle);
                calldata_free(&cd);
                return title == "stored";
            },
            kMachineWait));
        obs_set_output_source(0, nullptr);
    }
    const QString storage =
        config.path() + QLatin1Char('/') + QString::fromUtf8(obsbrowser::localStorageFolder);
    EXPECT_TRUE(waitProcessing([&]() { return QDir(storage).exists(); }, kMachineWait))
        << storage.toStdString();
}

// Without a configuration directory libobs offers a path relative to the
// current directory, where the page engine's storage spins at a full core:
// pages then keep no storage and nothing is written there.
TEST(BrowserStorage, WithoutAConfigurationDirectoryNothingIsStored)
{
    QTemporaryDir cwd;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(cwd.path());
    LogCapture log;
    TestHttpServer server;
    server.route("/store", {200, "text/html",
                            page("body{background:#ff0000}", "",
                                 "localStorage.setItem('venue','hall 3')")});
    {
        ObsTestEngine engine;
        ASSERT_TRUE(engine.started());
        ASSERT_TRUE(engine.loadModule("obs-browser"));
        FrameReader reader;
        OBSSourceAutoRelease source = showPage(server.url("/store"));
        EXPECT_TRUE(waitProcessing([&]() { return isRed(reader.centre()); }, kMachineWait));
        obs_set_output_source(0, nullptr);
    }
    QDir::setCurrent(previous);
    EXPECT_TRUE(log.contains("pages keep no storage"));
    EXPECT_TRUE(QDir(cwd.path()).isEmpty()) << cwd.path().toStdString();
}

// The factory the program uses for its own dialogs.
TEST(BrowserFactory, CreatesAViewThatLoadsAPageAndReportsItsTitle)
{
    TestHttpServer server;
    server.route("/titled", {200, "text/html",
                             "<html><head><title>Venue news</title></head>"
                             "<body>news</body></html>"});
    ObsTestEngine engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.loadModule("obs-browser"));

    obs_module_t *module = obs_get_module("obs-browser");
    ASSERT_NE(module, nullptr);
    auto create = reinterpret_cast<webview_factory_create_fn>(
        os_dlsym(obs_get_module_lib(module), WEBVIEW_FACTORY_SYMBOL));
    ASSERT_NE(create, nullptr);
    std::unique_ptr<WebViewFactory> factory(create());
    ASSERT_TRUE(factory->initialize());
    ASSERT_TRUE(factory->waitForInitialized());

    QWidget window;
    window.resize(400, 300);
    WebView *view = factory->createView(&window, QString::fromStdString(server.url("/titled")));
    ASSERT_NE(view, nullptr);
    QString title, url;
    QObject::connect(view, &WebView::titleChanged, [&](const QString &t) { title = t; });
    QObject::connect(view, &WebView::urlChanged, [&](const QString &u) { url = u; });
    window.show();

    EXPECT_TRUE(
        waitProcessing([&]() { return title == QStringLiteral("Venue news"); }, kMachineWait))
        << title.toStdString();

    server.route("/other", {200, "text/html", "<title>Other</title>"});
    view->setURL(QString::fromStdString(server.url("/other")));
    EXPECT_TRUE(waitProcessing([&]() { return title == QStringLiteral("Other"); }, kMachineWait));
    EXPECT_EQ(url.toStdString(), server.url("/other"));
    view->closeBrowser();
    delete view;
}
