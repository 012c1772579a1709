// Qt input in a preview reaching a page source as libobs interaction calls.

#include "obseventfilter.h"
#include "obsqtdisplay.h"
#include "previewinteraction.h"

#include "testsupport/logcapture.h"
#include "testsupport/obsengine.h"
#include "testsupport/recordingsource.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// A 400 x 400 preview showing the 1600 x 900 recorder: drawn 400 x 225 with
// bands of 87 px above and below; one widget pixel is four page pixels.
class PreviewInteractionTest : public ::testing::Test {
protected:
    // The engine must be running before the recording source can be registered and created.
    // takeRecordedCalls later returns the calls recorded on page.
    void SetUp() override
    {
        ASSERT_TRUE(engine.started());
        registerRecordingSource();
        page = createRecordingSource();
        preview.resize(400, 400);
        // The installed filter lets deliver exercise the real path through Qt, while send calls
        // filter directly.
        filter = std::make_unique<OBSEventFilter>(
            [this](QObject *o, QEvent *e) { return interaction.filter(o, e); });
        preview.installEventFilter(filter.get());
    }

    bool send(QEvent &event) { return interaction.filter(&preview, &event); }
    // Delivers through Qt, as the widget would receive it.
    bool deliver(QEvent &event)
    {
        // An event consumed by an event filter makes sendEvent return true.
        return QCoreApplication::sendEvent(&preview, &event) && event.isAccepted();
    }

    static QMouseEvent mouse(QEvent::Type type, QPointF pos,
                             Qt::MouseButton button = Qt::LeftButton,
                             Qt::MouseButtons held = Qt::NoButton)
    {
        // The window and screen positions equal the local one, and no keyboard modifiers are set.
        return QMouseEvent(type, pos, pos, pos, button, held, Qt::NoModifier);
    }

    ObsTestEngine engine;
    OBSSourceAutoRelease page;
    OBSQTDisplay preview;
    // The target hands back the test's page on every event. The empty Window means the ratio comes
    // from the preview and the cursor is left alone.
    PreviewInteraction interaction{&preview, [this]() { return OBSSource(page.Get()); }, {}};
    std::unique_ptr<OBSEventFilter> filter;
};

} // namespace

// At (200,200): offsetY = trunc((400-225)/2) = 87 and r = 400/1600 = 0.25, so y = floor(113/0.25)
// = 452 and x = 800. A release at (200,20) in the band still goes out, with y = floor(-67/0.25) =
// -268, while a press there sends nothing.
TEST_F(PreviewInteractionTest, ClicksInsideTheBandOnlyReleases)
{
    struct Case {
        QEvent::Type type;
        QPointF pos;
        Qt::MouseButton button;
        bool sent;
        int x, y, clicks, obsButton;
        bool up;
    } cases[] = {
        {QEvent::MouseButtonPress, {200, 200}, Qt::LeftButton, true, 800, 452, 1, MOUSE_LEFT, false},
        {QEvent::MouseButtonRelease, {200, 200}, Qt::LeftButton, true, 800, 452, 1, MOUSE_LEFT, true},
        {QEvent::MouseButtonDblClick, {100, 100}, Qt::LeftButton, true, 400, 52, 2, MOUSE_LEFT, false},
        {QEvent::MouseButtonPress, {50, 100}, Qt::RightButton, true, 200, 52, 1, MOUSE_RIGHT, false},
        {QEvent::MouseButtonPress, {200, 20}, Qt::LeftButton, false, 0, 0, 0, 0, false},
        {QEvent::MouseButtonRelease, {200, 20}, Qt::MiddleButton, true, 800, -268, 1, MOUSE_MIDDLE, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.pos.x()) + "," + std::to_string(c.pos.y()));
        QMouseEvent event = mouse(c.type, c.pos, c.button);
        // Every known button is consumed, whether or not a call reaches the page.
        EXPECT_TRUE(send(event));
        const auto calls = takeRecordedCalls(page);
        if (!c.sent) {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        // Each sent event becomes exactly one recorded call.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].kind, "click");
        EXPECT_EQ(calls[0].x, c.x);
        EXPECT_EQ(calls[0].y, c.y);
        EXPECT_EQ(calls[0].clicks, c.clicks);
        EXPECT_EQ(calls[0].button, c.obsButton);
        // For clicks, flag carries mouse-up.
        EXPECT_EQ(calls[0].flag, c.up);
    }
}

// BackButton has no libobs mapping, so filter returns false and Qt keeps it.
TEST_F(PreviewInteractionTest, UnknownButtonIsLoggedAndPassedOn)
{
    LogCapture log;
    QMouseEvent event = mouse(QEvent::MouseButtonPress, {200, 200}, Qt::BackButton);
    EXPECT_FALSE(send(event));
    EXPECT_TRUE(takeRecordedCalls(page).empty());
    EXPECT_TRUE(log.contains(LOG_WARNING, "unknown button type"));
}

TEST_F(PreviewInteractionTest, WheelDeltas)
{
    struct Case {
        QPoint pixels, angle;
        int dx, dy;
    } cases[] = {
        {{}, {0, 120}, 0, 120},      // mouse wheel
        {{}, {-120, 0}, -120, 0},    // tilted wheel
        {{0, 7}, {0, 30}, 0, 7},     // touchpad, vertical
        {{9, 0}, {36, 0}, 9, 0},     // touchpad, horizontal: horizontal only
        {{9, 2}, {36, 8}, 9, 0},
    };
    // Each case sits at (200,200), which maps to page x 800. The last case has both axes set, but
    // its angle x part selects horizontal only.
    for (const Case &c : cases) {
        QWheelEvent event({200, 200}, {200, 200}, c.pixels, c.angle, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        EXPECT_TRUE(send(event));
        const auto calls = takeRecordedCalls(page);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].kind, "wheel");
        EXPECT_EQ(calls[0].dx, c.dx);
        EXPECT_EQ(calls[0].dy, c.dy);
        EXPECT_EQ(calls[0].x, 800);
    }
    // Over the band nothing scrolls.
    QWheelEvent band({200, 10}, {200, 10}, {}, {0, 120}, Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    // (200,10) maps to y = floor(-77/0.25) = -308, which is outside, so no wheel call goes out.
    EXPECT_TRUE(send(band));
    EXPECT_TRUE(takeRecordedCalls(page).empty());
}

TEST_F(PreviewInteractionTest, KeysCarryTextAndNativeCodes)
{
    // The native scan code 38 and virtual key 0x41 must reach the page unchanged.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, 38, 0x41, 1,
                    QStringLiteral("A"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::ShiftModifier, 38, 0x41, 1,
                      QStringLiteral("A"));
    QKeyEvent chinese(QEvent::KeyPress, 0, Qt::NoModifier, 0, 0, 0,
                      QStringLiteral("中"));
    // The press goes through Qt delivery, checking that the installed filter consumes key events.
    // The others call filter directly.
    EXPECT_TRUE(deliver(press));
    EXPECT_TRUE(send(release));
    EXPECT_TRUE(send(chinese));
    const auto calls = takeRecordedCalls(page);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].text, "A");
    EXPECT_EQ(calls[0].nativeScanCode, 38u);
    EXPECT_EQ(calls[0].nativeVirtualKey, 0x41u);
    // Only the shift flag is expected, since key events carry no button flags.
    EXPECT_EQ(calls[0].modifiers, uint32_t(INTERACT_SHIFT_KEY));
    EXPECT_FALSE(calls[0].flag);
    EXPECT_TRUE(calls[1].flag);
    // Non-ASCII text arrives intact as UTF-8.
    EXPECT_EQ(calls[2].text, "中");
}

TEST_F(PreviewInteractionTest, FocusAndPointerLeaving)
{
    QFocusEvent in(QEvent::FocusIn), out(QEvent::FocusOut);
    QMouseEvent inside = mouse(QEvent::MouseMove, {200, 200}, Qt::NoButton);
    QMouseEvent band = mouse(QEvent::MouseMove, {200, 10}, Qt::NoButton);
    QEvent leave(QEvent::Leave);
    // The order matters: the recorded calls are checked by index in this order.
    for (QEvent *event : std::initializer_list<QEvent *>{&in, &out, &inside, &band, &leave})
        EXPECT_TRUE(send(*event));
    const auto calls = takeRecordedCalls(page);
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].kind, "focus");
    EXPECT_TRUE(calls[0].flag);
    EXPECT_FALSE(calls[1].flag);
    EXPECT_EQ(calls[2].kind, "move");
    EXPECT_FALSE(calls[2].flag); // over the page
    EXPECT_EQ(calls[2].x, 800);
    EXPECT_TRUE(calls[3].flag);  // over the band: left
    EXPECT_TRUE(calls[4].flag);  // left the widget
}

// Unlisted types return false and leave the page untouched.
TEST_F(PreviewInteractionTest, OtherEventsPassOn)
{
    QEvent paint(QEvent::Paint), show(QEvent::Show);
    EXPECT_FALSE(send(paint));
    EXPECT_FALSE(send(show));
    EXPECT_TRUE(takeRecordedCalls(page).empty());
}
