// Moving and resizing frameless windows: the plain geometry, and the helper
// on real windows driven by the mouse.

#include "framelessgeometry.h"
#include "framelesswindow.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(FramelessGeometry, EdgesCornersAndTheDragZone)
{
    using framelessgeometry::directionAt;
    const QRect frame(100, 100, 1100, 758); // right 1199, bottom 857
    const struct {
        QPoint at;
        ResizeDirection direction;
    } cases[] = {
        {{100, 100}, ResizeDirection::TopLeft},   {{116, 116}, ResizeDirection::TopLeft},
        {{117, 116}, ResizeDirection::Top},       {{600, 100}, ResizeDirection::Top},
        {{600, 857}, ResizeDirection::Bottom},    {{100, 500}, ResizeDirection::Left},
        {{1199, 500}, ResizeDirection::Right},    {{1199, 857}, ResizeDirection::BottomRight},
        {{100, 857}, ResizeDirection::BottomLeft}, {{1199, 100}, ResizeDirection::TopRight},
        {{600, 500}, ResizeDirection::None},      {{50, 500}, ResizeDirection::None},
    };
    for (const auto &c : cases)
        EXPECT_EQ(directionAt(c.at, frame), c.direction) << c.at.x() << "," << c.at.y();

    const QRect titleBar(0, 0, 1100, 100);
    EXPECT_TRUE(framelessgeometry::startsDrag({500, 50}, titleBar));
    EXPECT_FALSE(framelessgeometry::startsDrag({500, 10}, titleBar)); // the resize strip
    EXPECT_FALSE(framelessgeometry::startsDrag({10, 50}, titleBar));
    EXPECT_FALSE(framelessgeometry::startsDrag({500, 90}, titleBar));
    EXPECT_TRUE(framelessgeometry::overTitleBar({500, 90}, titleBar));
}

// A window with narrow edges (the page browser's: 5 px, the arrow reaching
// 10 px below its title bar).
TEST(FramelessGeometry, NarrowEdgesAndAnArrowBelowTheTitleBar)
{
    const QRect frame(100, 100, 1100, 758);
    const QRect titleBar(0, 0, 1100, 40); // bottom 39
    const struct {
        QPoint at; // window coordinates
        ResizeDirection direction;
        bool drag, arrow;
    } cases[] = {
        {{0, 0}, ResizeDirection::TopLeft, false, false},
        {{4, 20}, ResizeDirection::Left, false, false},
        {{6, 20}, ResizeDirection::None, true, true},
        {{500, 4}, ResizeDirection::Top, false, false},
        {{500, 34}, ResizeDirection::None, true, true},
        {{500, 35}, ResizeDirection::None, false, true},
        {{500, 49}, ResizeDirection::None, false, true},
        {{500, 50}, ResizeDirection::None, false, false},
        {{1095, 20}, ResizeDirection::Right, false, false},
        {{1093, 20}, ResizeDirection::None, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.at.x()) + "," + std::to_string(c.at.y()));
        EXPECT_EQ(framelessgeometry::directionAt(c.at + frame.topLeft(), frame, 5),
                  c.direction);
        EXPECT_EQ(framelessgeometry::startsDrag(c.at, titleBar, 5), c.drag);
        EXPECT_EQ(framelessgeometry::overTitleBar(c.at, titleBar, 5, 10), c.arrow);
    }
}

TEST(FramelessGeometry, ResizingKeepsTheMinimum)
{
    using framelessgeometry::resized;
    const QRect g(100, 100, 1100, 758);
    const QSize minimum(800, 600);
    EXPECT_EQ(resized(g, ResizeDirection::BottomRight, {1299, 957}, minimum), QRect(100, 100, 1200, 858));
    EXPECT_EQ(resized(g, ResizeDirection::Left, {50, 0}, minimum), QRect(50, 100, 1150, 758));
    EXPECT_EQ(resized(g, ResizeDirection::Left, {600, 0}, minimum), g); // would be too narrow
    EXPECT_EQ(resized(g, ResizeDirection::Top, {0, 150}, minimum), QRect(100, 150, 1100, 708));
    EXPECT_EQ(resized(g, ResizeDirection::None, {0, 0}, minimum), g);
}

namespace {

// A frameless window with a 40-pixel title bar, shown at (100, 100).
struct TestWindow {
    explicit TestWindow(bool resizable)
    {
        window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        window.setMouseTracking(true);
        bar = new QWidget(&window);
        bar->setGeometry(0, 0, 400, 40);
        frameless = new FramelessWindow(&window, {bar, resizable, QSize(300, 200)});
        window.setGeometry(100, 100, 400, 300);
        window.show();
        QCoreApplication::processEvents();
    }

    // Sends a mouse event as the window receives it (event filters first).
    void mouse(QEvent::Type type, const QPoint &global, Qt::MouseButtons held)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, window.mapFromGlobal(global), global, button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(&window, &event);
    }
    // Hovers at from, then presses there, pulls to to and lets go.
    void drag(const QPoint &from, const QPoint &to)
    {
        mouse(QEvent::MouseMove, from, Qt::NoButton);
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
        QCoreApplication::processEvents();
    }

    QWidget window;
    QWidget *bar = nullptr;
    FramelessWindow *frameless = nullptr;
};

} // namespace

TEST(FramelessWindow, DialogsMoveByTheirTitleBarOnly)
{
    TestWindow t(false);
    t.drag({150, 120}, {250, 170}); // grabbed in the title bar
    EXPECT_EQ(t.window.pos(), QPoint(200, 150));
    t.drag({250, 300}, {350, 400}); // grabbed below it: stays
    EXPECT_EQ(t.window.pos(), QPoint(200, 150));
    // After the release the pointer no longer carries the window.
    t.mouse(QEvent::MouseMove, {400, 400}, Qt::NoButton);
    EXPECT_EQ(t.window.pos(), QPoint(200, 150));
    EXPECT_EQ(t.window.size(), QSize(400, 300)); // edges do nothing here
    EXPECT_EQ(t.window.mask(), framelesslook::roundedMask(QSize(400, 300)));
}

TEST(FramelessWindow, ResizableWindowsFollowTheirEdgesDownToTheMinimum)
{
    TestWindow t(true);
    // The pointer over the right edge shows the resize cursor.
    t.mouse(QEvent::MouseMove, {498, 250}, Qt::NoButton);
    EXPECT_EQ(t.window.cursor().shape(), Qt::SizeHorCursor);

    t.drag({499, 399}, {549, 439}); // the bottom-right corner
    EXPECT_EQ(t.window.geometry(), QRect(100, 100, 450, 340));
    EXPECT_EQ(t.window.mask(), framelesslook::roundedMask(QSize(450, 340)));

    t.drag({101, 250}, {400, 250}); // the left edge, too far: the minimum width holds
    EXPECT_EQ(t.window.geometry(), QRect(100, 100, 450, 340));
    t.drag({101, 250}, {200, 250});
    EXPECT_EQ(t.window.geometry(), QRect(200, 100, 350, 340));

    // The title bar's inner part drags; its top strip resizes.
    t.drag({400, 120}, {420, 130});
    EXPECT_EQ(t.window.geometry(), QRect(220, 110, 350, 340));
    t.drag({400, 111}, {400, 100});
    EXPECT_EQ(t.window.geometry(), QRect(220, 100, 350, 350));

    t.window.showMaximized();
    const QRect maximised = t.window.geometry();
    t.drag({400, 130}, {500, 230});
    EXPECT_EQ(t.window.geometry(), maximised);
}

TEST(FramelessWindow, TitleBarButtonsMaximiseRestoreAndClose)
{
    TestWindow t(true);
    QPushButton minimize(t.bar), maximize(t.bar), restore(t.bar), close(t.bar);
    for (QPushButton *button : {&minimize, &maximize, &restore, &close})
        button->show(); // the bar is on screen already
    t.frameless->useButtons({&minimize, &maximize, &restore, &close});
    QCoreApplication::processEvents();
    EXPECT_TRUE(maximize.isVisible());
    EXPECT_FALSE(restore.isVisible());

    maximize.click();
    EXPECT_TRUE(t.window.isMaximized());
    EXPECT_FALSE(maximize.isVisible());
    EXPECT_TRUE(restore.isVisible());

    restore.click();
    EXPECT_FALSE(t.window.isMaximized());
    EXPECT_TRUE(maximize.isVisible());
    EXPECT_FALSE(restore.isVisible());

    close.click();
    EXPECT_FALSE(t.window.isVisible());
}
