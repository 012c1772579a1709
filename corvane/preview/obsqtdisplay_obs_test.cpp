// The display widget on the test X server with a real libobs.

#include "obsqtdisplay.h"
#include "programpreview.h"

#include "testsupport/deadline.h"
#include "testsupport/mediafixtures.h"
#include "testsupport/obsengine.h"
#include "testsupport/qtwait.h"
#include "testsupport/testhttpserver.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>

#include <media-sources/mediasourcescontract.h>
#include <obs-browser/obsbrowsercontract.h>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace std::chrono_literals;

// Each test gets its own started libobs engine; a failed start stops the test before its body
// runs.
class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(engine.started()); }
    ObsTestEngine engine;
};

TEST_F(DisplayTest, NeverShownMeansNoDisplay)
{
    OBSQTDisplay widget;
    widget.resize(200, 100);
    // Hidden, it gets no events that could make one; what is posted is
    // delivered meanwhile.
    processFor(200ms);
    EXPECT_EQ(widget.GetDisplay(), nullptr);
}

TEST_F(DisplayTest, ShownCreatesOneDisplayThatFollowsTheSize)
{
    OBSQTDisplay widget;
    QSignalSpy created(&widget, &OBSQTDisplay::DisplayCreated);
    QSignalSpy resized(&widget, &OBSQTDisplay::DisplayResized);
    widget.resize(200, 100);
    widget.show();
    // The display appears asynchronously once the shown window is handled by the event loop, so
    // the test waits for it.
    ASSERT_TRUE(waitProcessing([&]() { return widget.GetDisplay() != nullptr; }, kMachineWait));
    obs_display_t *first = widget.GetDisplay();

    // Resized while shown, so resizeEvent also pushes the new size to libobs.
    widget.resize(300, 150);
    ASSERT_TRUE(
        waitProcessing([&]() { return widget.size() == QSize(300, 150); }, kMachineWait));
    ASSERT_TRUE(waitProcessing([&]() { return resized.count() >= 1; }, kMachineWait));
    // Hiding and showing again goes through onVisibleChanged, which must resize the existing
    // display rather than make a new one.
    widget.hide();
    widget.show();
    // Shown on the screen again: a second display would have been made.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget, int(kMachineWait.count() * 1000)));

    // A single DisplayCreated and an unchanged handle show the display was kept across the hide.
    EXPECT_EQ(created.count(), 1);
    EXPECT_EQ(widget.GetDisplay(), first);
    EXPECT_GE(resized.count(), 1);
    // libobs takes the new size when it next draws the display.
    uint32_t cx = 0, cy = 0;
    EXPECT_TRUE(waitProcessing(
        [&]() {
            // What libobs reports as the display's size is compared with the widget's own pixel
            // size until they agree.
            obs_display_size(widget.GetDisplay(), &cx, &cy);
            return QSize(int(cx), int(cy)) == widget.GetPixelSize();
        },
        kMachineWait))
        << cx << "x" << cy;
}

TEST_F(DisplayTest, BackgroundColourIsKept)
{
    OBSQTDisplay widget;
    // A new widget starts with the packed default background.
    EXPECT_EQ(widget.GetDisplayBackgroundColor(), QColor(29, 23, 24, 255));
    // Set through the Qt property, which goes to SetDisplayBackgroundColor.
    widget.setProperty("displayBackgroundColor", QColor(10, 20, 30));
    EXPECT_EQ(widget.GetDisplayBackgroundColor(), QColor(10, 20, 30));
}

// A preview and the widget it draws in may go in either order.
TEST_F(DisplayTest, PreviewAndWidgetGoInEitherOrder)
{
    registerColourSource();
    OBSSourceAutoRelease colour = createColourSource(0xffff0000, 320, 180);
    // The colour source goes on output channel 0, so frames are produced and displays get drawn.
    obs_set_output_source(0, colour);
    // libobs draws its displays after each frame of the output: a few frames
    // more and what is there has drawn (or would have crashed).
    FrameReader frames;
    // Waits for three output frames, each within the machine wait; it gives false as soon as one
    // fails to come.
    auto drawn = [&frames] {
        for (int i = 0; i < 3; ++i)
            if (!waitProcessing([&frames] { return frames.waitFrames(1, 50ms); }, kMachineWait))
                return false;
        return true;
    };
    {
        auto *widget = new OBSQTDisplay;
        widget->resize(160, 160);
        auto *preview = new ProgramPreview(widget);
        widget->show();
        ASSERT_TRUE(
            waitProcessing([&]() { return widget->GetDisplay() != nullptr; }, kMachineWait));
        ASSERT_TRUE(drawn());
        // The preview goes first while the widget's display keeps drawing without it.
        delete preview;
        ASSERT_TRUE(drawn());
        // Then the widget, which ends its display.
        delete widget;
    }
    {
        auto *widget = new OBSQTDisplay;
        widget->resize(160, 160);
        new ProgramPreview(widget);
        widget->show();
        ASSERT_TRUE(
            waitProcessing([&]() { return widget->GetDisplay() != nullptr; }, kMachineWait));
        ASSERT_TRUE(drawn());
        delete widget; // takes the preview with it
    }
    // libobs goes on producing frames with both widgets gone.
    ASSERT_TRUE(drawn());
}

// The preview shows the program's colours as the output has them: grey
// (128) material and pages read 128 in both, not paler in the preview.
TEST_F(DisplayTest, PreviewShowsTheColoursTheOutputHas)
{
    // The page and the picture sources both come from modules loaded here.
    ASSERT_TRUE(engine.loadModule("obs-browser"));
    ASSERT_TRUE(engine.loadModule("media-sources"));
    QTemporaryDir dir;
    const std::string picture = dir.filePath(QStringLiteral("grey.png")).toStdString();
    // A picture in grey 0x808080, which is 128 in each channel, for the slideshow.
    makeColourPicture(picture, "0x808080");
    TestHttpServer server;
    // The test server answers with a page in the same grey.
    server.route("/grey", {200, "text/html",
                           "<body style='margin:0;background:rgb(128,128,128)'></body>"});

    OBSDataAutoRelease pageSettings = obs_data_create();
    obs_data_set_string(pageSettings, obsbrowser::url, server.url("/grey").c_str());
    // The page gets the same 320x180 size as the widget.
    obs_data_set_int(pageSettings, obsbrowser::width, 320);
    obs_data_set_int(pageSettings, obsbrowser::height, 180);
    OBSSourceAutoRelease page =
        obs_source_create(obsbrowser::sourceId, "page", pageSettings, nullptr);
    OBSDataAutoRelease slideSettings = obs_data_create();
    OBSDataArrayAutoRelease files = obs_data_array_create();
    OBSDataAutoRelease file = obs_data_create();
    obs_data_set_string(file, mediasources::slideshow::fileValue, picture.c_str());
    obs_data_array_push_back(files, file);
    // The slideshow takes a list of entries, each naming one file.
    obs_data_set_array(slideSettings, mediasources::slideshow::files, files);
    OBSSourceAutoRelease slides =
        obs_source_create(mediasources::slideshow::id, "picture", slideSettings, nullptr);

    OBSQTDisplay widget;
    widget.resize(320, 180);
    new ProgramPreview(&widget);
    widget.show();
    ASSERT_TRUE(waitProcessing([&]() { return widget.GetDisplay() != nullptr; }, kMachineWait));
    // Grabs the widget's window from the screen and reads its centre pixel; a failed grab gives an
    // invalid colour.
    auto previewCentre = [&] {
        const QImage shot =
            QGuiApplication::primaryScreen()->grabWindow(widget.winId()).toImage();
        return shot.isNull() ? QColor() : shot.pixelColor(shot.width() / 2, shot.height() / 2);
    };
    FrameReader reader;
    // Each source in turn: output and preview must first be dark, then show grey once the source
    // is on the output.
    for (obs_source_t *source : {page.Get(), slides.Get()}) {
        SCOPED_TRACE(obs_source_get_name(source));
        ASSERT_TRUE(waitProcessing(
            [&] { return reader.centre().g < 50 && previewCentre().green() < 50; }, kMachineWait));
        obs_set_output_source(0, source);
        // The display's own background is (29, 23, 24).
        ASSERT_TRUE(waitProcessing(
            [&] { return reader.centre().g > 100 && previewCentre().green() > 100; }, kMachineWait))
            << describe(reader.centre());
        // The output itself must read 128 in green, give or take 4.
        EXPECT_NEAR(reader.centre().g, 128, 4) << describe(reader.centre());
        auto near128 = [](const QColor &c) {
            return std::abs(c.red() - 128) <= 4 && std::abs(c.green() - 128) <= 4 &&
                   std::abs(c.blue() - 128) <= 4;
        };
        QColor seen;
        // The preview must match 128 in all three channels, not merely be brighter than its own
        // background.
        EXPECT_TRUE(waitProcessing([&] { return near128(seen = previewCentre()); }, kMachineWait))
            << seen.name().toStdString();
        // Clearing the output lets the next pass start from dark again.
        obs_set_output_source(0, nullptr);
    }
}
