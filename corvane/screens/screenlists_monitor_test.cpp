// The screen lists on an X server with two monitors (DUMMY0 1280x720 at
// 0,0, DUMMY1 1024x768 right of it), with libobs running: switches,
// shortcuts, the settings dialog and the refresh, checked by where the
// projector windows really are on the server. Each test expects a server
// of its own (ctest starts one per test; by hand, run one test at a time
// through tools/with-monitors.sh).

#include "screenlists.h"

#include "hx2alphascreendialog.h"
#include "hx2editline.h"
#include "hx2screenitemwidget.h"
#include "hx2virtualscreendialog.h"

#include "engine/programscene.h"
#include "show/show.h"
#include "store/configstore.h"

#include "testsupport/deadline.h"
#include "testsupport/obsengine.h"
#include "testsupport/qtprinters.h"
#include "testsupport/qtwait.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QX11Info>

#include <gtest/gtest.h>

// Last: Xlib defines macros (None, Bool) that clash with the headers above.
#include <X11/Xlib.h>

using namespace std::chrono_literals;

namespace {

// Where the server shows a window: its position on the root window and
// its size, as the X server has them.
QRect serverGeometry(QWidget *window)
{
    Display *display = QX11Info::display();
    XSync(display, False);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window->winId(), &attributes) ||
        attributes.map_state != IsViewable)
        return QRect();
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display, window->winId(), QX11Info::appRootWindow(), 0, 0, &x, &y, &child);
    return QRect(x, y, attributes.width, attributes.height);
}

std::string text(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

bool shownAt(QWidget *window, const QRect &rect)
{
    return waitProcessing([&] { return window->geometry() == rect && serverGeometry(window) == rect; },
                          10s);
}

// Gone from the screen (closed windows delete themselves later).
bool closed(const QPointer<Hx2AlphaScreenDialog> &window)
{
    for (int i = 0; i < 100; ++i) {
        if (!window || (!window->isVisible() && serverGeometry(window).isNull()))
            return true;
        processFor(20ms);
    }
    return false;
}

class ScreenListsOnTwoMonitors : public ::testing::Test {
protected:
    ScreenListsOnTwoMonitors()
    {
        auto *layout = new QVBoxLayout(&mainWindow);
        layout->addWidget(physicalList);
        layout->addWidget(virtualList);
        new QVBoxLayout(physicalList);
        auto *virtualLayout = new QVBoxLayout(virtualList);
        virtualLayout->addStretch();
    }

    void SetUp() override
    {
        ASSERT_TRUE(engine.started());
        program.create(WebPageSettings());
        show = std::make_unique<Show>(&program, &store, BackgroundSetter::Canvas{});
        show->setMode(Show::Mode::Material);
        context.window = &mainWindow;
        context.program = &program;
        context.store = &store;
        context.presenter = [this](const MessageRequest &request) {
            messages.append(request.title + QLatin1Char('|') + request.text);
            return true;
        };
        store.setValue(QStringLiteral("PhysicalScreen"),
                       QStringLiteral("屏2,DUMMY1,100,50,800,600,100,Ctrl+Alt+2;"));
        store.setValue(QStringLiteral("VirtualScreen"),
                       QStringLiteral("大厅,50,60,320,200,100,Ctrl+Alt+5;左墙,400,300,300,200,90,;"));
        lists = std::make_unique<ScreenLists>(
            ScreenLists::Widgets{physicalList, virtualList}, context, show.get());
        lists->enumeratePhysical();
        lists->buildVirtual();
        mainWindow.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
    }

    void TearDown() override
    {
        lists.reset(); // with the windows still open
        processFor(50ms);
        // Windows the test closed delete themselves later; one closed from
        // within a waiting loop would wait for an outer loop the test never
        // runs, and hold the scene past libobs's end.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    Hx2AlphaScreenDialog *windowOf(const QString &name)
    {
        return qobject_cast<Hx2AlphaScreenDialog *>(lists->windowRegistry().takeWindow(name, false));
    }

    Hx2ScreenItemWidget *row(const QList<Hx2ScreenItemWidget *> &rows, const QString &name)
    {
        for (Hx2ScreenItemWidget *r : rows)
            if (r->record().name == name)
                return r;
        return nullptr;
    }
    Hx2ScreenItemWidget *virtualRow(const char *name)
    {
        return row(lists->virtualRows(), QString::fromUtf8(name));
    }

    // Presses keys with the main window active, as the operator does.
    void pressOnMainWindow(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        mainWindow.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow));
        QTest::keyClick(&mainWindow, key, modifiers);
    }

    Hx2VirtualScreenDialog *openSettingsByButton(Hx2ScreenItemWidget *r)
    {
        r->settingButton()->click();
        auto *dialog = mainWindow.findChild<Hx2VirtualScreenDialog *>();
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }

    QString storedVirtual() const
    {
        return QSettings(dir.filePath(QStringLiteral("store/run_config.ini")), QSettings::IniFormat)
            .value(QStringLiteral("VirtualScreen"))
            .toString();
    }

    ObsTestEngine engine{640, 360};
    ProgramScene program;
    QTemporaryDir dir;
    ConfigStore store{dir.filePath(QStringLiteral("store")), dir.filePath(QStringLiteral("program"))};
    QWidget mainWindow;
    QWidget *physicalList = new QWidget(&mainWindow);
    QWidget *virtualList = new QWidget(&mainWindow);
    PanelContext context;
    std::unique_ptr<Show> show;
    QStringList messages;
    std::unique_ptr<ScreenLists> lists;
};

} // namespace

TEST_F(ScreenListsOnTwoMonitors, SwitchOpensTheSavedRectangleAndTheShortcutTheWholeMonitor)
{
    ASSERT_EQ(lists->physicalRows().size(), 2);
    Hx2ScreenItemWidget *second = lists->physicalRows()[1];
    EXPECT_EQ(second->record().name, QStringLiteral("屏2"));

    second->switchButton()->click();
    QPointer<Hx2AlphaScreenDialog> window = windowOf(QStringLiteral("屏2"));
    ASSERT_TRUE(window);
    EXPECT_TRUE(second->isOn());
    EXPECT_FALSE(window->isTransparent());
    // 100 right of and 50 below the second monitor's corner (1280, 0).
    EXPECT_TRUE(shownAt(window, QRect(1380, 50, 800, 600))) << text(serverGeometry(window));

    second->switchButton()->click();
    EXPECT_FALSE(second->isOn());
    EXPECT_TRUE(closed(window));

    pressOnMainWindow(Qt::Key_2, Qt::ControlModifier | Qt::AltModifier);
    window = windowOf(QStringLiteral("屏2"));
    ASSERT_TRUE(window);
    EXPECT_TRUE(second->isOn());
    EXPECT_TRUE(shownAt(window, QRect(1280, 0, 1024, 768))) << text(serverGeometry(window));

    pressOnMainWindow(Qt::Key_2, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(second->isOn());
    EXPECT_TRUE(closed(window));
    EXPECT_TRUE(lists->windowRegistry().windows().isEmpty());
}

TEST_F(ScreenListsOnTwoMonitors, MonitorSettingsPlaceItsWindowWithinTheMonitor)
{
    Hx2ScreenItemWidget *second = lists->physicalRows()[1];
    second->switchButton()->click();
    QPointer<Hx2AlphaScreenDialog> window = windowOf(QStringLiteral("屏2"));
    ASSERT_TRUE(window && shownAt(window, QRect(1380, 50, 800, 600)));

    Hx2VirtualScreenDialog *settings = openSettingsByButton(second);
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->findChild<QLineEdit *>(QStringLiteral("nameLineEdit"))->isReadOnly());
    settings->findChild<Hx2EditLine *>(QStringLiteral("x"))->setValue(200);
    settings->findChild<Hx2EditLine *>(QStringLiteral("y"))->setValue(10);
    EXPECT_TRUE(shownAt(window, QRect(1480, 10, 800, 600))) << text(serverGeometry(window));

    settings->findChild<QPushButton *>(QStringLiteral("enterButton"))->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(QSettings(dir.filePath(QStringLiteral("store/run_config.ini")), QSettings::IniFormat)
                  .value(QStringLiteral("PhysicalScreen"))
                  .toString(),
              QStringLiteral("屏1,DUMMY0,0,0,1280,720,100,;屏2,DUMMY1,200,10,800,600,100,Ctrl+Alt+2;"));
    EXPECT_TRUE(shownAt(window, QRect(1480, 10, 800, 600))) << text(serverGeometry(window));
    EXPECT_EQ(second->record().x, 200);
    EXPECT_TRUE(second->isOn());
}

TEST_F(ScreenListsOnTwoMonitors, ClosedWindowSwitchesItsRowOffAndRefreshReopensInTheNewMode)
{
    Hx2ScreenItemWidget *hall = virtualRow("大厅");
    Hx2ScreenItemWidget *monitor = lists->physicalRows()[1];
    ASSERT_TRUE(hall && monitor);

    // Closed by the operator (double click, Escape and the menu close it).
    hall->switchButton()->click();
    QPointer<Hx2AlphaScreenDialog> window = windowOf(QStringLiteral("大厅"));
    ASSERT_TRUE(window && shownAt(window, QRect(50, 60, 320, 200)));
    window->close();
    EXPECT_FALSE(hall->isOn());
    EXPECT_EQ(windowOf(QStringLiteral("大厅")), nullptr);

    hall->switchButton()->click();
    monitor->switchButton()->click();
    QPointer<Hx2AlphaScreenDialog> oldHall = windowOf(QStringLiteral("大厅"));
    QPointer<Hx2AlphaScreenDialog> oldMonitor = windowOf(QStringLiteral("屏2"));
    ASSERT_TRUE(oldHall && oldMonitor);

    // The show knows which windows are open; its mode opens them anew.
    EXPECT_EQ(show->openProjectors(),
              (QStringList{QStringLiteral("大厅"), QStringLiteral("屏2,DUMMY1")}));
    show->setMode(Show::Mode::Transparent);
    EXPECT_TRUE(closed(oldHall) && closed(oldMonitor));
    ASSERT_TRUE(waitProcessing([&] { return lists->windowRegistry().windows().size() == 2; },
                               kMachineWait));
    for (const auto &[name, rect] : {std::make_pair(QStringLiteral("大厅"), QRect(50, 60, 320, 200)),
                                     std::make_pair(QStringLiteral("屏2"), QRect(1380, 50, 800, 600))}) {
        Hx2AlphaScreenDialog *reopened = windowOf(name);
        ASSERT_TRUE(reopened) << name.toStdString();
        EXPECT_TRUE(reopened->isTransparent()) << name.toStdString();
        EXPECT_TRUE(shownAt(reopened, rect)) << name.toStdString() << " " << text(serverGeometry(reopened));
    }
    EXPECT_TRUE(hall->isOn());
    EXPECT_TRUE(monitor->isOn());
    EXPECT_EQ(show->openProjectors().size(), 2);

    // The lists go with the main window, and the windows with them.
    QPointer<Hx2AlphaScreenDialog> open = windowOf(QStringLiteral("大厅"));
    lists.reset();
    EXPECT_TRUE(open.isNull());
}

// The show's list of open windows is what the next start (also after a
// crash) opens again: it holds every open window at every moment of a mode
// change (the windows close and open again), follows a rename, and loses a
// deleted screen together with its window.
TEST_F(ScreenListsOnTwoMonitors, ShowKnowsTheOpenWindowsThroughModeChangeRenameAndDelete)
{
    virtualRow("大厅")->switchButton()->click();
    virtualRow("左墙")->switchButton()->click();
    lists->physicalRows()[1]->switchButton()->click();
    const QStringList open{QStringLiteral("大厅"), QStringLiteral("左墙"),
                           QStringLiteral("屏2,DUMMY1")};
    ASSERT_EQ(show->openProjectors(), open);

    QList<QStringList> seen;
    QObject::connect(show.get(), &Show::changed, [&] { seen << show->openProjectors(); });
    QPointer<Hx2AlphaScreenDialog> before = windowOf(QStringLiteral("大厅"));
    show->setMode(Show::Mode::Transparent);
    ASSERT_TRUE(waitProcessing(
        [&] {
            Hx2AlphaScreenDialog *now = windowOf(QStringLiteral("大厅"));
            return now && now != before && now->isTransparent() &&
                   lists->windowRegistry().windows().size() == 3;
        },
        kMachineWait));
    for (const QStringList &list : seen) {
        QStringList sorted = list;
        sorted.sort();
        QStringList all = open;
        all.sort();
        EXPECT_EQ(sorted, all);
    }

    Hx2VirtualScreenDialog *settings = openSettingsByButton(virtualRow("大厅"));
    ASSERT_TRUE(settings);
    settings->findChild<QLineEdit *>(QStringLiteral("nameLineEdit"))
        ->setText(QStringLiteral("主厅"));
    settings->findChild<QPushButton *>(QStringLiteral("enterButton"))->click();
    ASSERT_TRUE(windowOf(QStringLiteral("主厅")));
    EXPECT_TRUE(show->openProjectors().contains(QStringLiteral("主厅")));
    EXPECT_FALSE(show->openProjectors().contains(QStringLiteral("大厅")));

    QPointer<Hx2AlphaScreenDialog> wall = windowOf(QStringLiteral("左墙"));
    virtualRow("左墙")->deleteButton()->click();
    EXPECT_TRUE(closed(wall));
    EXPECT_FALSE(show->openProjectors().contains(QStringLiteral("左墙")));
    EXPECT_EQ(show->openProjectors().size(), 2);
}

// A monitor's window opens again at the next start on that monitor only:
// with the monitor unplugged meanwhile the next one takes its place in the
// list (and its name), and must not be covered by the window.
TEST_F(ScreenListsOnTwoMonitors, MonitorWindowComesBackOnlyOnItsOwnMonitor)
{
    Hx2ScreenItemWidget *first = lists->physicalRows()[0];
    ASSERT_EQ(first->record().deviceName, QStringLiteral("DUMMY0"));
    first->switchButton()->click();
    ASSERT_TRUE(windowOf(first->record().name));
    const QStringList saved = show->openProjectors();
    ASSERT_EQ(saved.size(), 1);
    auto nextRun = [&] {
        lists = std::make_unique<ScreenLists>(ScreenLists::Widgets{physicalList, virtualList},
                                              context, show.get());
        lists->enumeratePhysical();
        lists->buildVirtual();
        lists->openProjectors(saved);
    };
    auto xrandr = [](const QString &arguments) {
        return QProcess::execute(QStringLiteral("xrandr"), arguments.split(QLatin1Char(' '))) == 0;
    };

    ASSERT_TRUE(xrandr(QStringLiteral("--output DUMMY0 --off --output DUMMY1 --primary")));
    ASSERT_TRUE(
        waitProcessing([] { return QGuiApplication::screens().size() == 1; }, kMachineWait));
    nextRun();
    ASSERT_EQ(lists->physicalRows().size(), 1);
    EXPECT_EQ(lists->physicalRows()[0]->record().name, QStringLiteral("屏1"));
    EXPECT_TRUE(lists->windowRegistry().windows().isEmpty());
    EXPECT_FALSE(lists->physicalRows()[0]->isOn());

    // Plugged in again: the window is there again, over its monitor.
    ASSERT_TRUE(
        xrandr(QStringLiteral("--output DUMMY0 --mode 1280x720 --pos 0x0 --primary --output DUMMY1 "
                              "--mode 1024x768 --pos 1280x0")));
    ASSERT_TRUE(
        waitProcessing([] { return QGuiApplication::screens().size() == 2; }, kMachineWait));
    nextRun();
    Hx2AlphaScreenDialog *window = windowOf(QStringLiteral("屏1"));
    ASSERT_TRUE(window);
    EXPECT_TRUE(shownAt(window, QRect(0, 0, 1280, 720))) << text(serverGeometry(window));
}

// Monitors rearranged or unplugged while the program runs: a monitor's
// open window moves with its monitor (it must not end up over another), and
// closes when its monitor is gone; the rows follow.
TEST_F(ScreenListsOnTwoMonitors, MonitorWindowFollowsItsMonitorAndClosesWithIt)
{
    auto rowOf = [&](const char *device) -> Hx2ScreenItemWidget * {
        for (Hx2ScreenItemWidget *r : lists->physicalRows())
            if (r->record().deviceName == QLatin1String(device))
                return r;
        return nullptr;
    };
    auto xrandr = [](const QString &arguments) {
        return QProcess::execute(QStringLiteral("xrandr"), arguments.split(QLatin1Char(' '))) == 0;
    };
    rowOf("DUMMY1")->switchButton()->click();
    QPointer<Hx2AlphaScreenDialog> window = windowOf(rowOf("DUMMY1")->record().name);
    ASSERT_TRUE(window && shownAt(window, QRect(1380, 50, 800, 600)));

    // DUMMY1 moves to the left edge, DUMMY0 right of it.
    ASSERT_TRUE(xrandr(QStringLiteral("--output DUMMY1 --pos 0x0 --output DUMMY0 --pos 1024x0")));
    ASSERT_TRUE(waitProcessing(
        [] { return QGuiApplication::primaryScreen()->geometry().topLeft() == QPoint(1024, 0); },
        kMachineWait));
    EXPECT_TRUE(shownAt(window, QRect(100, 50, 800, 600))) << text(serverGeometry(window));
    ASSERT_TRUE(waitProcessing(
        [&] { return rowOf("DUMMY1") && rowOf("DUMMY1")->record().monitor.topLeft().isNull(); },
        kMachineWait));
    EXPECT_TRUE(rowOf("DUMMY1")->isOn());
    EXPECT_EQ(windowOf(rowOf("DUMMY1")->record().name), window.data());

    ASSERT_TRUE(xrandr(QStringLiteral("--output DUMMY1 --off")));
    ASSERT_TRUE(
        waitProcessing([] { return QGuiApplication::screens().size() == 1; }, kMachineWait));
    EXPECT_TRUE(closed(window));
    EXPECT_TRUE(waitProcessing([&] { return lists->physicalRows().size() == 1; }, kMachineWait));
    EXPECT_TRUE(show->openProjectors().isEmpty());
}

TEST_F(ScreenListsOnTwoMonitors, SettingsFollowAnOpenWindowThroughARebuildAndARename)
{
    virtualRow("大厅")->switchButton()->click();
    QPointer<Hx2AlphaScreenDialog> window = windowOf(QStringLiteral("大厅"));
    ASSERT_TRUE(window && shownAt(window, QRect(50, 60, 320, 200)));

    // Another screen edited while switched off rebuilds the list; the open
    // window's new row is on.
    Hx2VirtualScreenDialog *wallSettings = openSettingsByButton(virtualRow("左墙"));
    ASSERT_TRUE(wallSettings);
    wallSettings->findChild<Hx2EditLine *>(QStringLiteral("w"))->setValue(333);
    wallSettings->findChild<QPushButton *>(QStringLiteral("enterButton"))->click();
    processFor(20ms);
    ASSERT_EQ(lists->virtualRows().size(), 2);
    EXPECT_TRUE(virtualRow("大厅")->isOn());
    EXPECT_EQ(virtualRow("左墙")->record().width, 333);

    // The open window moves, resizes and darkens while its screen is edited.
    Hx2VirtualScreenDialog *settings = openSettingsByButton(virtualRow("大厅"));
    ASSERT_TRUE(settings);
    settings->findChild<Hx2EditLine *>(QStringLiteral("x"))->setValue(70);
    settings->findChild<Hx2EditLine *>(QStringLiteral("h"))->setValue(240);
    settings->findChild<QSlider *>(QStringLiteral("lightSlider"))->setValue(60);
    EXPECT_TRUE(shownAt(window, QRect(70, 60, 320, 240))) << text(serverGeometry(window));
    EXPECT_EQ(window->record().brightness, 60);
    EXPECT_EQ(window->record().height, 240);

    // Renamed while open: the switch still closes it.
    settings->findChild<QLineEdit *>(QStringLiteral("nameLineEdit"))->setText(QStringLiteral("主厅"));
    settings->findChild<QPushButton *>(QStringLiteral("enterButton"))->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    Hx2ScreenItemWidget *renamed = virtualRow("主厅");
    ASSERT_TRUE(renamed);
    EXPECT_EQ(windowOf(QStringLiteral("主厅")), window.data());
    EXPECT_EQ(storedVirtual(), QStringLiteral("主厅,70,60,320,240,60,Ctrl+Alt+5;左墙,400,300,333,200,90,;"));

    renamed->switchButton()->click();
    EXPECT_FALSE(renamed->isOn());
    EXPECT_TRUE(closed(window));
    EXPECT_TRUE(lists->windowRegistry().windows().isEmpty());
}

TEST_F(ScreenListsOnTwoMonitors, AddedScreenGetsARowAndAShortcutAndDeletingDropsBoth)
{
    QTimer::singleShot(0, [this] {
        auto *dialog = mainWindow.findChild<Hx2VirtualScreenDialog *>();
        ASSERT_TRUE(dialog);
        dialog->findChild<QLineEdit *>(QStringLiteral("nameLineEdit"))->setText(QStringLiteral("侧屏"));
        dialog->findChild<Hx2EditLine *>(QStringLiteral("x"))->setValue(1500);
        dialog->findChild<Hx2EditLine *>(QStringLiteral("y"))->setValue(100);
        dialog->findChild<Hx2EditLine *>(QStringLiteral("w"))->setValue(400);
        dialog->findChild<Hx2EditLine *>(QStringLiteral("h"))->setValue(300);
        auto *shortcut = dialog->findChild<QLineEdit *>(QStringLiteral("shortcutLineEdit"));
        QTest::keyClick(shortcut, Qt::Key_6, Qt::ControlModifier | Qt::AltModifier);
        dialog->findChild<QPushButton *>(QStringLiteral("enterButton"))->click();
    });
    lists->addVirtualScreen();
    ASSERT_EQ(lists->virtualRows().size(), 3);
    Hx2ScreenItemWidget *added = virtualRow("侧屏");
    ASSERT_TRUE(added);

    pressOnMainWindow(Qt::Key_6, Qt::ControlModifier | Qt::AltModifier);
    QPointer<Hx2AlphaScreenDialog> window = windowOf(QStringLiteral("侧屏"));
    ASSERT_TRUE(window);
    EXPECT_TRUE(added->isOn());
    EXPECT_TRUE(shownAt(window, QRect(1500, 100, 400, 300))) << text(serverGeometry(window));
    window->close();

    added->deleteButton()->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("删除虚拟屏|您确定要删除虚拟屏 【侧屏】吗？"));
    EXPECT_EQ(lists->virtualRows().size(), 2);
    EXPECT_EQ(storedVirtual(), QStringLiteral("大厅,50,60,320,200,100,Ctrl+Alt+5;左墙,400,300,300,200,90,;"));
    pressOnMainWindow(Qt::Key_6, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(lists->windowRegistry().windows().isEmpty());
}
