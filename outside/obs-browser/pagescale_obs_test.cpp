// Page sources on a scaled desktop (the program's high-DPI scaling; run at
// the test server's 100 DPI and again at 144 DPI): a page fills exactly its
// width x height on the program output, at one output pixel per page pixel.

#include "testsupport/obsengine.h"
#include "testsupport/qtwait.h"
#include "testsupport/testhttpserver.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <obs-browser/obsbrowsercontract.h>

#include <obs-interaction.h>
#include <obs.hpp>

#include <cmath>
#include <cstdio>
#include <string>

using namespace std::chrono_literals;

namespace {

// Red, with a green strip 8 page pixels wide along the right edge and a blue
// one 8 high along the bottom; the title tells the page's viewport.
const char *markedPage =
    "<!doctype html><html><head><title>-</title><style>html,body{margin:0;"
    "width:100%;height:100%;overflow:hidden;background:#ff0000}"
    "#right{position:fixed;right:0;top:0;width:8px;height:100%;background:#00ff00}"
    "#bottom{position:fixed;left:0;bottom:0;width:100%;height:8px;background:#0000ff}"
    "</style></head><body><div id=bottom></div><div id=right></div><script>"
    "function tell(){document.title=innerWidth+'x'+innerHeight+'@'+devicePixelRatio}"
    "tell();var telling=setInterval(tell,50);"
    "addEventListener('mousedown',e=>{clearInterval(telling);"
    "document.title='at '+e.clientX+','+e.clientY})"
    "</script></body></html>";

std::string pageTitle(obs_source_t *source)
{
    calldata_t cd = {};
    proc_handler_call(obs_source_get_proc_handler(source), obsbrowser::getPageState, &cd);
    const char *title = calldata_string(&cd, obsbrowser::pageTitle);
    std::string result = title ? title : "";
    calldata_free(&cd);
    return result;
}

bool isEmpty(Bgra p)
{
    return p.r < 30 && p.g < 30 && p.b < 30;
}

} // namespace

TEST(PageScale, APageFillsExactlyItsSizeWhateverTheDesktopScale)
{
    ASSERT_TRUE(qApp->primaryScreen());
    const double scale = qApp->primaryScreen()->devicePixelRatio();
    ASSERT_GT(scale, 1.01) << "the desktop is not scaled; nothing is tested";

    TestHttpServer server;
    server.route("/marked", {200, "text/html", markedPage});
    ObsTestEngine engine(320, 180);
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.loadModule("obs-browser"));
    FrameReader reader;

    struct Case {
        uint32_t width, height;
    } cases[] = {{320, 180}, {300, 150}, {251, 101}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) +
                     " at scale " + std::to_string(scale));
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, obsbrowser::url, server.url("/marked").c_str());
        obs_data_set_int(settings, obsbrowser::width, c.width);
        obs_data_set_int(settings, obsbrowser::height, c.height);
        OBSSourceAutoRelease source =
            obs_source_create(obsbrowser::sourceId, "page", settings, nullptr);
        obs_set_output_source(0, source);

        const uint32_t w = c.width, h = c.height;
        // The page lays out at its size, one page pixel to one pixel of the
        // picture (where the scale does not divide the size, at most a
        // pixel more, cut off).
        auto laidOutAtItsSize = [&] {
            int viewportWidth = 0, viewportHeight = 0;
            double ratio = 0;
            return sscanf(pageTitle(source).c_str(), "%dx%d@%lf", &viewportWidth,
                          &viewportHeight, &ratio) == 3 &&
                   (viewportWidth == int(w) || viewportWidth == int(w) + 1) &&
                   (viewportHeight == int(h) || viewportHeight == int(h) + 1) &&
                   std::abs(ratio - 1.0) < 0.001;
        };
        EXPECT_TRUE(waitProcessing(laidOutAtItsSize, 15s)) << pageTitle(source);
        // Right and bottom strips in full, inside the source's size.
        EXPECT_TRUE(waitProcessing(
            [&] {
                return isGreen(reader.pixel(w - 3, h / 2)) &&
                       isBlue(reader.pixel(w / 2, h - 3));
            },
            15s))
            << "right " << describe(reader.pixel(w - 3, h / 2)) << ", bottom "
            << describe(reader.pixel(w / 2, h - 3));
        reader.waitFrames(2, 2s);
        EXPECT_TRUE(isRed(reader.pixel(w - 12, h / 2))) << describe(reader.pixel(w - 12, h / 2));
        EXPECT_TRUE(isRed(reader.pixel(w / 2, h - 12))) << describe(reader.pixel(w / 2, h - 12));
        EXPECT_TRUE(isRed(reader.pixel(1, 1))) << describe(reader.pixel(1, 1));
        if (w + 2 < 320)
            EXPECT_TRUE(isEmpty(reader.pixel(w + 2, h / 2)))
                << describe(reader.pixel(w + 2, h / 2));
        if (h + 2 < 180)
            EXPECT_TRUE(isEmpty(reader.pixel(w / 2, h + 2)))
                << describe(reader.pixel(w / 2, h + 2));

        // Pointer positions are page pixels as well.
        obs_mouse_event event{0, int32_t(w - 10), int32_t(h - 20)};
        obs_source_send_mouse_click(source, &event, MOUSE_LEFT, false, 1);
        obs_source_send_mouse_click(source, &event, MOUSE_LEFT, true, 1);
        auto clickedThere = [&] {
            int x = 0, y = 0;
            return sscanf(pageTitle(source).c_str(), "at %d,%d", &x, &y) == 2 &&
                   std::abs(x - int(w - 10)) <= 1 && std::abs(y - int(h - 20)) <= 1;
        };
        EXPECT_TRUE(waitProcessing(clickedThere, 5s))
            << pageTitle(source) << " instead of at " << w - 10 << "," << h - 20;
        obs_set_output_source(0, nullptr);
    }
}
