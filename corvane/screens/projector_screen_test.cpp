// Projector windows read back from the screen of a private X server: the
// opaque picture darkened by brightness, and the transparent picture over a
// known desktop with and without a compositing manager.

#include "projector_fixture.h"

#include "testsupport/childprocess.h"
#include "testsupport/deadline.h"
#include "testsupport/logcapture.h"
#include "testsupport/obsengine.h"
#include "testsupport/qtwait.h"
#include "testsupport/screenpixels.h"

#include <QPointer>
#include <QWidget>
#include <QX11Info>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The projector covers (0, 0, 640, 360): the scene at twice its size.
const QRect projectorArea(0, 0, 640, 360);
const QPoint redPoint(100, 180);
const QPoint emptyPoint(320, 180);
const QPoint halfBluePoint(540, 180);

// The desktop behind the projector: a window of one colour.
const QColor desktopGreen(0, 200, 0);

class ProjectorScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.started());
        ASSERT_TRUE(screen.connected());
        desktop.setWindowFlags(Qt::FramelessWindowHint);
        desktop.setAutoFillBackground(true);
        QPalette palette = desktop.palette();
        palette.setColor(QPalette::Window, desktopGreen);
        desktop.setPalette(palette);
        desktop.setGeometry(projectorArea.adjusted(0, 0, 100, 100));
        desktop.show();
        ASSERT_TRUE(
            waitProcessing([&] { return near(shown(emptyPoint), 0, 200, 0, 2); }, kMachineWait));
    }

    void TearDown() override
    {
        delete window;
        processFor(50ms);
    }

    Bgra shown(const QPoint &point) const { return screen.at(point.x(), point.y()); }

    // Waits until the screen shows (r, g, b) at point.
    ::testing::AssertionResult showsSoon(const QPoint &point, int r, int g, int b,
                                         int tolerance = 8)
    {
        Bgra seen{};
        if (waitProcessing([&] { return near(seen = shown(point), r, g, b, tolerance); },
                           kMachineWait))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "at (" << point.x() << "," << point.y() << ") expected rgb(" << r << ","
               << g << "," << b << "), shown " << describe(seen);
    }

    ObsTestEngine engine;
    ScreenPixels screen;
    ProjectorScene scene;
    QWidget desktop;
    QPointer<Hx2AlphaScreenDialog> window;
};

// Starts a compositing manager on the test's own server and ends it again.
class Compositor {
public:
    Compositor() : process("/usr/bin/xcompmgr", {}, {}) {}
    bool running() const
    {
        return waitProcessing([] { return QX11Info::isCompositingManagerRunning(); }, kMachineWait);
    }

private:
    ChildProcess process;
};

} // namespace

TEST_F(ProjectorScreenTest, OpaqueProjectorShowsTheProgramDarkenedByBrightness)
{
    // Opened at the screen's stored brightness, then changed live.
    window = openProjector(scene.source(), false, projectorArea, 50);
    EXPECT_TRUE(showsSoon(redPoint, 128, 0, 0));
    struct Case {
        int brightness;
        int red;
    };
    for (const Case &c : {Case{100, 255}, Case{150, 255}, Case{20, 51}, Case{0, 0},
                          Case{-30, 0}, Case{200, 255}}) {
        SCOPED_TRACE(c.brightness);
        window->setBrightness(c.brightness);
        EXPECT_TRUE(showsSoon(redPoint, c.red, 0, 0));
    }
    EXPECT_EQ(window->record().brightness, 200);
}

TEST_F(ProjectorScreenTest, TransparentProjectorShowsTheDesktopThroughTheScene)
{
    Compositor compositor;
    ASSERT_TRUE(compositor.running());
    window = openProjector(scene.source(), true, projectorArea);
    EXPECT_TRUE(showsSoon(redPoint, 255, 0, 0));
    EXPECT_TRUE(showsSoon(emptyPoint, 0, 200, 0));
    // Half blue over the desktop: 128 of blue, half of the green.
    EXPECT_TRUE(showsSoon(halfBluePoint, 0, 100, 128));

    // Darkening lays black at alpha 127 over the whole window; brightness
    // above 100 leaves the picture as it is.
    window->setBrightness(50);
    EXPECT_TRUE(showsSoon(redPoint, 128, 0, 0));
    EXPECT_TRUE(showsSoon(emptyPoint, 0, 100, 0));
    EXPECT_TRUE(showsSoon(halfBluePoint, 0, 50, 64));
    window->setBrightness(150);
    EXPECT_TRUE(showsSoon(redPoint, 255, 0, 0));
    EXPECT_TRUE(showsSoon(emptyPoint, 0, 200, 0));
    EXPECT_TRUE(showsSoon(halfBluePoint, 0, 100, 128));
}

// The picture follows the window when it grows beyond the screen's saved
// size (a shortcut opens it over the whole monitor) and when told of a live
// change.
TEST_F(ProjectorScreenTest, PictureFillsTheWindowAfterItsSizeChanges)
{
    for (bool transparent : {false, true}) {
        SCOPED_TRACE(transparent ? "transparent" : "opaque");
        std::unique_ptr<Compositor> compositor;
        if (transparent) {
            compositor = std::make_unique<Compositor>();
            ASSERT_TRUE(compositor->running());
        }
        window = openProjector(scene.source(), transparent, projectorArea);
        EXPECT_TRUE(showsSoon(redPoint, 255, 0, 0));
        // Red spans the left third, now 0 ... 300 of 900 x 600.
        window->setGeometry(0, 0, 900, 600);
        EXPECT_TRUE(showsSoon({250, 550}, 255, 0, 0));
        window->setGeometry(0, 0, 960, 660);
        window->resizeView(960, 660);
        EXPECT_TRUE(showsSoon({200, 640}, 255, 0, 0));
        EXPECT_EQ(window->record().width, 960);
        delete window;
        processFor(100ms);
    }
}

// Without a compositing manager the window opens all the same and says why
// its transparent areas are black; the desktop is never copied in.
TEST_F(ProjectorScreenTest, TransparentProjectorWithoutCompositorLogsAndShowsBlack)
{
    ASSERT_FALSE(QX11Info::isCompositingManagerRunning());
    LogCapture log;
    window = openProjector(scene.source(), true, projectorArea);
    EXPECT_TRUE(showsSoon(redPoint, 255, 0, 0));
    EXPECT_TRUE(showsSoon(emptyPoint, 0, 0, 0));
    EXPECT_TRUE(window->isVisible());
    int said = 0;
    for (const LogCapture::Line &line : log.lines())
        said += line.text.find("[HX2]") != std::string::npos &&
                line.text.find("compositing manager") != std::string::npos;
    EXPECT_EQ(said, 1);
}
