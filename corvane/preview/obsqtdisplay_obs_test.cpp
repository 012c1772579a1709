// The display widget on the test X server with a real libobs.

#include "obsqtdisplay.h"
#include "programpreview.h"

#include "testsupport/obsengine.h"
#include "testsupport/qtwait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(engine.started()); }
    ObsTestEngine engine;
};

TEST_F(DisplayTest, NeverShownMeansNoDisplay)
{
    OBSQTDisplay widget;
    widget.resize(200, 100);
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
    ASSERT_TRUE(waitProcessing([&]() { return widget.GetDisplay() != nullptr; }, 5s));
    obs_display_t *first = widget.GetDisplay();

    widget.resize(300, 150);
    ASSERT_TRUE(waitProcessing([&]() { return widget.size() == QSize(300, 150); }, 5s));
    processFor(100ms);
    widget.hide();
    widget.show();
    processFor(100ms);

    EXPECT_EQ(created.count(), 1);
    EXPECT_EQ(widget.GetDisplay(), first);
    EXPECT_GE(resized.count(), 1);
    uint32_t cx = 0, cy = 0;
    obs_display_size(widget.GetDisplay(), &cx, &cy);
    EXPECT_EQ(QSize(int(cx), int(cy)), widget.GetPixelSize());
}

TEST_F(DisplayTest, BackgroundColourIsKept)
{
    OBSQTDisplay widget;
    EXPECT_EQ(widget.GetDisplayBackgroundColor(), QColor(29, 23, 24, 255));
    widget.setProperty("displayBackgroundColor", QColor(10, 20, 30));
    EXPECT_EQ(widget.GetDisplayBackgroundColor(), QColor(10, 20, 30));
}

// A preview and the widget it draws in may go in either order.
TEST_F(DisplayTest, PreviewAndWidgetGoInEitherOrder)
{
    registerColourSource();
    OBSSourceAutoRelease colour = createColourSource(0xffff0000, 320, 180);
    obs_set_output_source(0, colour);
    {
        auto *widget = new OBSQTDisplay;
        widget->resize(160, 160);
        auto *preview = new ProgramPreview(widget);
        widget->show();
        ASSERT_TRUE(waitProcessing([&]() { return widget->GetDisplay() != nullptr; }, 5s));
        processFor(200ms);
        delete preview;
        processFor(100ms);
        delete widget;
    }
    {
        auto *widget = new OBSQTDisplay;
        widget->resize(160, 160);
        new ProgramPreview(widget);
        widget->show();
        ASSERT_TRUE(waitProcessing([&]() { return widget->GetDisplay() != nullptr; }, 5s));
        processFor(200ms);
        delete widget; // takes the preview with it
    }
    processFor(100ms);
}
