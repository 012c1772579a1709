// Projector windows on the test X server with a real libobs rendering the
// program: handing pictures to a busy GUI thread, opening and closing many
// windows, the ways to close one and the statistics overlay.

#include "monitoroverlay.h"
#include "projector_fixture.h"
#include "projectorquality.h"
#include "screenshotobj.h"

#include "testsupport/childprocess.h"
#include "testsupport/deadline.h"
#include "testsupport/obsengine.h"
#include "testsupport/qtwait.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace std::chrono_literals;

namespace {

const QRect projectorArea(100, 100, 640, 360);

class ProjectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.started());
        scene = std::make_unique<ProjectorScene>();
        QCursor::setPos(0, 0);
    }

    void TearDown() override
    {
        delete window;
        processFor(50ms);
    }

    // Lets closed windows finish deleting themselves.
    static void settle()
    {
        processFor(20ms);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    ObsTestEngine engine;
    std::unique_ptr<ProjectorScene> scene;
    QPointer<Hx2AlphaScreenDialog> window;
};

} // namespace

// While the GUI thread is blocked, pictures do not pile up for it: exactly
// one waits, and capturing goes on once it has been painted.
TEST_F(ProjectorTest, BlockedGuiThreadGetsExactlyOnePicture)
{
    window = openProjector(scene->source(), true, projectorArea);
    ScreenshotObj *capture = window->capture();
    ASSERT_NE(capture, nullptr);
    // The capture runs on libobs's ticks: count them, and the tick of the
    // latest picture.
    std::atomic<int> ticks{0}, tickOfLatest{0};
    auto countTick = [](void *param, float) { ++*static_cast<std::atomic<int> *>(param); };
    obs_add_tick_callback(countTick, &ticks);
    std::atomic<int> emitted{0};
    int delivered = 0;
    QObject::connect(capture, &ScreenshotObj::paintAction, capture,
                     [&](const QImage &) {
                         ++emitted;
                         tickOfLatest = ticks.load();
                     },
                     Qt::DirectConnection);
    QObject::connect(capture, &ScreenshotObj::paintAction, window,
                     [&](const QImage &) { ++delivered; }, Qt::QueuedConnection);
    ASSERT_TRUE(waitProcessing([&] { return delivered >= 3; }, kMachineWait));

    // Blocked until a picture waits and some 15 capture intervals (a tick
    // each) have passed after it, each a chance to capture another.
    const bool waited = waitUntil(
        [&] { return emitted - delivered >= 1 && ticks - tickOfLatest >= 15; }, kMachineWait);
    obs_remove_tick_callback(countTick, &ticks);
    ASSERT_TRUE(waited) << emitted - delivered << " waiting, " << ticks - tickOfLatest
                        << " ticks after it";
    EXPECT_EQ(emitted - delivered, 1);

    const int before = delivered;
    EXPECT_TRUE(waitProcessing([&] { return delivered >= before + 3; }, kMachineWait));
    EXPECT_LE(emitted - delivered, 1);
    EXPECT_GT(window->quality()->paintedFrames(), 0);
}

// Windows of both kinds opened and closed while the program renders leave
// no reference to the scene behind (a leaked capture or display would keep
// it alive) and nothing that runs on after them.
TEST_F(ProjectorTest, OpeningAndClosingFiftyTimesLeavesNothingBehind)
{
    OBSWeakSourceAutoRelease weakScene = obs_source_get_weak_source(scene->source());
    for (int i = 0; i < 50; ++i) {
        const bool transparent = i % 2;
        QPointer<Hx2AlphaScreenDialog> projector =
            openProjector(scene->source(), transparent, projectorArea);
        QSignalSpy finished(projector.data(), &QDialog::finished);
        if (transparent) {
            QSignalSpy pictures(projector->capture(), &ScreenshotObj::paintAction);
            ASSERT_TRUE(waitProcessing([&] { return pictures.count() > 0; }, kMachineWait));
        } else {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(projector));
        }
        projector->close();
        settle();
        ASSERT_EQ(finished.count(), 1);
        ASSERT_TRUE(projector.isNull());
    }
    scene.reset();
    // What the windows handed to libobs's threads is let go there, soon.
    EXPECT_TRUE(waitProcessing(
        [&] {
            OBSSourceAutoRelease still = obs_weak_source_get_source(weakScene);
            return still.Get() == nullptr;
        },
        kMachineWait));
}

TEST_F(ProjectorTest, ClosedByDoubleClickEscapeWithTheHintOrTheMenu)
{
    enum Action { EscapeOutside, EscapeWithHint, OtherKeyWithHint, DoubleClick, MenuClose };
    struct Case {
        const char *name;
        Action action;
        bool closes;
    };
    const Case cases[] = {{"Escape, pointer outside", EscapeOutside, false},
                          {"Escape, hint shown", EscapeWithHint, true},
                          {"another key, hint shown", OtherKeyWithHint, false},
                          {"left double click", DoubleClick, true},
                          {"menu 关闭", MenuClose, true}};
    for (bool transparent : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (transparent ? ", transparent" : ", opaque"));
            QCursor::setPos(0, 0);
            processFor(100ms);
            window = openProjector(scene->source(), transparent, projectorArea);
            QPointer<Hx2AlphaScreenDialog> projector = window;
            ASSERT_TRUE(QTest::qWaitForWindowExposed(projector));
            QSignalSpy finished(projector.data(), &QDialog::finished);
            auto *hint = projector->findChild<QLabel *>(QStringLiteral("hintLabel"));
            ASSERT_NE(hint, nullptr);
            EXPECT_FALSE(hint->isVisible());
            if (c.action == EscapeWithHint || c.action == OtherKeyWithHint) {
                // In from the edge, as a hand would move it.
                QCursor::setPos(projectorArea.topLeft() + QPoint(2, 100));
                processFor(50ms);
                QCursor::setPos(projectorArea.center());
                ASSERT_TRUE(waitProcessing([&] { return hint->isVisible(); }, kMachineWait));
                EXPECT_EQ(hint->text(), QStringLiteral(" 双击或按ESC键关闭 "));
            }
            switch (c.action) {
            case EscapeOutside:
            case EscapeWithHint:
                QTest::keyClick(projector, Qt::Key_Escape);
                break;
            case OtherKeyWithHint:
                QTest::keyClick(projector, Qt::Key_A);
                break;
            case DoubleClick:
                QTest::mouseDClick(projector, Qt::LeftButton, {}, QPoint(50, 50));
                break;
            case MenuClose:
                QTimer::singleShot(200, [] {
                    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                    if (!menu)
                        return;
                    for (QAction *action : menu->actions()) {
                        if (action->text() == QStringLiteral("关闭"))
                            QTest::mouseClick(menu, Qt::LeftButton, {},
                                              menu->actionGeometry(action).center());
                    }
                    menu->close();
                });
                QTest::mouseClick(projector, Qt::RightButton, {}, QPoint(50, 50));
                break;
            }
            settle();
            EXPECT_EQ(projector.isNull(), c.closes);
            EXPECT_EQ(finished.count(), c.closes ? 1 : 0);
            delete projector;
            settle();
        }
    }
}

TEST_F(ProjectorTest, OverlayShowsSizeAndRateWhileToggledOn)
{
    struct Case {
        bool transparent;
        // Transparent windows show the capture's size, opaque ones their own.
        QString pattern;
    };
    for (const Case &c : {Case{false, QStringLiteral("^640x360 fps(\\d+) \\(GPU\\)$")},
                          Case{true, QStringLiteral("^320x180 fps(\\d+)$")}}) {
        SCOPED_TRACE(c.transparent ? "transparent" : "opaque");
        window = openProjector(scene->source(), c.transparent, projectorArea);
        MonitorOverlay *overlay = window->overlay();
        EXPECT_FALSE(overlay->isVisible());
        window->toggleOverlay();
        EXPECT_TRUE(overlay->isVisible());
        // The overlay shows the rate once it has been measured.
        const QRegularExpression pattern(c.pattern);
        EXPECT_TRUE(waitProcessing(
            [&] {
                const QRegularExpressionMatch match = pattern.match(overlay->text());
                return match.hasMatch() && match.captured(1).toInt() > 5;
            },
            kMachineWait))
            << overlay->text().toStdString();
        // A window smaller than 1920x1080 shows the overlay at half size.
        EXPECT_EQ(overlay->pos(), QPoint(5, 5));
        EXPECT_EQ(overlay->font().pixelSize(), 8);
        window->toggleOverlay();
        EXPECT_FALSE(overlay->isVisible());
        delete window;
        settle();
    }
}
