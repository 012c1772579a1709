// The page browser on a real libobs with the project's web-page module and
// pages from a local HTTP server: the background's page drawn, used with
// the mouse and its history buttons, its title bar following that page.

#include "show/backgroundsetter.h"
#include "hx2webdialog2.h"
#include "pagebrowsergeometry.h"

#include "engine/programscene.h"
#include "preview/obsqtdisplay.h"

#include "testsupport/deadline.h"
#include "testsupport/obsengine.h"
#include "testsupport/qtwait.h"
#include "testsupport/testhttpserver.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QUrlQuery>

#include <obs-browser/obsbrowsercontract.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

std::string colourPage(const char *colour, const std::string &script = "")
{
    return std::string("<!doctype html><html><head><title>t</title><style>html,body{margin:0;"
                       "width:100%;height:100%;overflow:hidden;background:") +
           colour + "}</style></head><body><script>" + script + "</script></body></html>";
}

// Pages are never cached, so that every visit reaches the server.
TestHttpServer::Response uncached(const std::string &body)
{
    return {200, "text/html; charset=utf-8", body, {{"Cache-Control", "no-store"}}};
}

class PageBrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.started());
        ASSERT_TRUE(engine.loadModule("obs-browser"));
        server.route("/account", uncached("<body style='background:transparent'></body>"));
        server.route("/other", uncached("<body style='background:transparent'></body>"));
        server.route("/red", uncached(colourPage("#ff0000")));
        server.route("/blue", uncached(colourPage("#0000ff")));
        WebPageSettings page;
        page.url = server.url("/account");
        page.width = 320;
        page.height = 180;
        program.create(page);
    }

    // The background shows the page at path, loaded.
    obs_source_t *playPage(const std::string &path)
    {
        const int before = server.requestCount(path);
        EXPECT_EQ(setter.addBG(QString::fromStdString(server.url(path)), MaterialType::WebPage,
                               false),
                  BackgroundSetter::AddResult::Started);
        EXPECT_TRUE(waitProcessing(
            [&] { return setter.source() && server.requestCount(path) > before; }, kMachineWait));
        return setter.source();
    }

    static void navigate(obs_source_t *source, const std::string &url)
    {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, obsbrowser::url, url.c_str());
        obs_source_update(source, settings);
    }

    static std::string pageState(obs_source_t *source, const char *field)
    {
        calldata_t cd = {};
        proc_handler_call(obs_source_get_proc_handler(source), obsbrowser::getPageState, &cd);
        const char *value = calldata_string(&cd, field);
        const std::string copy = value ? value : "";
        calldata_free(&cd);
        return copy;
    }
    static std::string pageUrl(obs_source_t *source) { return pageState(source, obsbrowser::pageUrl); }
    // The page has been read (its title is known): a navigation now adds to
    // its history instead of replacing the load under way.
    static bool loaded(obs_source_t *source) { return pageState(source, obsbrowser::pageTitle) == "t"; }

    static QColor displayCentre(OBSQTDisplay *display)
    {
        const QImage shot =
            QGuiApplication::primaryScreen()->grabWindow(display->winId()).toImage();
        return shot.isNull() ? QColor() : shot.pixelColor(shot.width() / 2, shot.height() / 2);
    }

    static bool shows(const QPushButton *button, const char *icon)
    {
        return button->icon().pixmap(16).toImage() == QIcon(QLatin1String(icon)).pixmap(16).toImage();
    }

    static QPushButton *button(Hx2WebDialog2 &dialog, const char *name)
    {
        return dialog.findChild<QPushButton *>(QLatin1String(name));
    }

    static QString label(Hx2WebDialog2 &dialog)
    {
        return dialog.findChild<QLabel *>(QStringLiteral("titleNameLabel"))->text();
    }

    TestHttpServer server;
    ObsTestEngine engine;
    ProgramScene program;
    BackgroundSetter setter{&program, {320, 180}};
};

} // namespace

// A display much taller than the page's 16:9 leaves bands above and below:
// a click lands where the page is drawn, not where the widget was hit.
TEST_F(PageBrowserTest, ClickThroughTheLetterboxReachesThePage)
{
    std::string clicked;
    server.route("/clicked", [&](const TestHttpServer::Request &request) {
        clicked = request.path;
        return TestHttpServer::Response{200, "text/plain", "ok", {}};
    });
    server.route("/page", uncached(colourPage(
                              "#00ff00", "document.addEventListener('mousedown',e=>fetch("
                                         "'/clicked?x='+e.clientX+'&y='+e.clientY));")));
    obs_source_t *page = playPage("/page");
    ASSERT_TRUE(page);

    Hx2WebDialog2 dialog(page);
    dialog.resize(600, 600);
    dialog.show();
    OBSQTDisplay *display = dialog.display();
    ASSERT_TRUE(waitProcessing([&] { return display->GetDisplay() != nullptr; }, kMachineWait));
    ASSERT_TRUE(waitProcessing([&] { return displayCentre(display).green() > 200; }, kMachineWait));
    EXPECT_EQ(display->geometry(), display->parentWidget()->rect());

    const QPoint at(100, 200);
    const QSize pixels = display->GetPixelSize();
    const previewgeometry::PagePoint expected = pagebrowsergeometry::mapToPage(
        at.x(), at.y(), display->devicePixelRatioF(), uint32_t(pixels.width()),
        uint32_t(pixels.height()), 320, 180);
    ASSERT_TRUE(expected.inside);
    // The band matters here: the unmapped height would be far off.
    ASSERT_GT(at.y() * 320 / pixels.width() - expected.y, 20);

    QTest::mouseMove(display, at);
    QTest::mouseClick(display, Qt::LeftButton, {}, at);
    ASSERT_TRUE(waitProcessing([&] { return !clicked.empty(); }, kMachineWait));
    const QUrlQuery query(QUrl(QString::fromStdString(clicked)).query());
    EXPECT_NEAR(query.queryItemValue(QStringLiteral("x")).toInt(), expected.x, 1) << clicked;
    EXPECT_NEAR(query.queryItemValue(QStringLiteral("y")).toInt(), expected.y, 1) << clicked;
    EXPECT_EQ(display->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(PageBrowserTest, BackForwardAndRefreshReachTheServer)
{
    obs_source_t *page = playPage("/red");
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitProcessing(
        [&] { return pageUrl(page) == server.url("/red") && loaded(page); }, kMachineWait));
    navigate(page, server.url("/blue"));
    ASSERT_TRUE(waitProcessing([&] { return pageUrl(page) == server.url("/blue"); }, kMachineWait));

    Hx2WebDialog2 dialog(page);
    dialog.show();
    QPushButton *back = button(dialog, "backButton");
    QPushButton *forward = button(dialog, "forwardButton");
    // Going back is possible once the second page has been entered in the
    // history.
    ASSERT_TRUE(waitProcessing(
        [&] {
            return label(dialog).toStdString() == server.url("/blue") &&
                   shows(back, ":/res/img2/back.png");
        },
        kMachineWait));
    EXPECT_TRUE(shows(forward, ":/res/img2/forward02.png"));
    // A reload pressed while the page is still loading may be dropped by
    // the renderer: refresh what the operator sees.
    OBSQTDisplay *display = dialog.display();
    ASSERT_TRUE(waitProcessing([&] { return display->GetDisplay() != nullptr; }, kMachineWait));
    ASSERT_TRUE(waitProcessing([&] { return displayCentre(display).blue() > 200; }, kMachineWait));

    const int blue = server.requestCount("/blue");
    QTest::mouseClick(button(dialog, "refreshButton"), Qt::LeftButton);
    ASSERT_TRUE(waitProcessing([&] { return server.requestCount("/blue") > blue; }, kMachineWait))
        << server.requests().size();
    EXPECT_EQ(server.requests().back().path, "/blue");

    const int red = server.requestCount("/red");
    QTest::mouseClick(back, Qt::LeftButton);
    ASSERT_TRUE(waitProcessing([&] { return server.requestCount("/red") > red; }, kMachineWait));
    EXPECT_TRUE(waitProcessing(
        [&] {
            return label(dialog).toStdString() == server.url("/red") &&
                   shows(back, ":/res/img2/back02.png") &&
                   shows(forward, ":/res/img2/forward.png");
        },
        kMachineWait))
        << label(dialog).toStdString();

    QTest::mouseClick(forward, Qt::LeftButton);
    EXPECT_TRUE(waitProcessing(
        [&] { return label(dialog).toStdString() == server.url("/blue"); }, kMachineWait));
}

// The account's page navigating elsewhere changes nothing in the browser.
TEST_F(PageBrowserTest, TitleAndArrowsFollowTheirOwnPage)
{
    obs_source_t *page = playPage("/red");
    ASSERT_TRUE(page);
    Hx2WebDialog2 dialog(page);
    dialog.show();
    QPushButton *back = button(dialog, "backButton");
    QPushButton *forward = button(dialog, "forwardButton");
    ASSERT_TRUE(waitProcessing(
        [&] { return label(dialog).toStdString() == server.url("/red") && loaded(page); },
        kMachineWait));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("直播网站(127.0.0.1)"));
    EXPECT_TRUE(shows(back, ":/res/img2/back02.png"));
    EXPECT_TRUE(shows(forward, ":/res/img2/forward02.png"));

    navigate(page, server.url("/blue"));
    ASSERT_TRUE(waitProcessing([&] { return label(dialog).toStdString() == server.url("/blue"); },
                               kMachineWait));
    navigate(program.webPage(), server.url("/other"));
    ASSERT_TRUE(waitProcessing(
        [&] { return pageUrl(program.webPage()) == server.url("/other"); }, kMachineWait));
    // The title bar reads its page's state every 200 ms on this thread: it
    // has done so at least once before this timer ends.
    processFor(600ms);
    EXPECT_EQ(label(dialog).toStdString(), server.url("/blue"));
    EXPECT_TRUE(shows(back, ":/res/img2/back.png"));
    EXPECT_TRUE(shows(forward, ":/res/img2/forward02.png"));

    // Back on the account's page (it has a history now) moves nothing here.
    program.setWebPageUrl(server.url("/account"));
    ASSERT_TRUE(waitProcessing(
        [&] { return pageUrl(program.webPage()) == server.url("/account"); }, kMachineWait));
    processFor(600ms);
    EXPECT_EQ(label(dialog).toStdString(), server.url("/blue"));
    EXPECT_TRUE(shows(forward, ":/res/img2/forward02.png"));
}

TEST_F(PageBrowserTest, BackgroundReplacedWhileOpenDrawsNothing)
{
    obs_source_t *page = playPage("/red");
    ASSERT_TRUE(page);
    Hx2WebDialog2 dialog(page);
    dialog.resize(600, 400);
    dialog.show();
    OBSQTDisplay *display = dialog.display();
    ASSERT_TRUE(waitProcessing([&] { return display->GetDisplay() != nullptr; }, kMachineWait));
    ASSERT_TRUE(waitProcessing([&] { return displayCentre(display).red() > 200; }, kMachineWait));

    playPage("/blue");
    // Once the old page is gone, only the display's own background remains.
    EXPECT_TRUE(waitProcessing(
        [&] {
            const QColor c = displayCentre(display);
            return c.red() < 60 && c.blue() < 60;
        },
        kMachineWait))
        << displayCentre(display).name().toStdString();

    // The buttons and the mouse reach nothing, and nothing breaks.
    for (const char *name : {"backButton", "forwardButton", "refreshButton"})
        QTest::mouseClick(button(dialog, name), Qt::LeftButton);
    QTest::mouseClick(display, Qt::LeftButton, {}, QPoint(300, 180));
    QTest::keyClick(display, Qt::Key_A);
    // Nothing reports that the clicks went nowhere: a late fault may escape.
    // Nothing reports that the clicks went nowhere: a late fault may escape.
    processFor(500ms);
    EXPECT_TRUE(dialog.isVisible());
    // The last address stays in the title bar.
    EXPECT_EQ(label(dialog).toStdString(), server.url("/red"));
}
