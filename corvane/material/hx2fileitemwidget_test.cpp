// Material rows on real widgets, following real media sources in libobs.

#include "hx2fileitemwidget.h"

#include "uikit/resources.h"
#include "uikit/themestore.h"

#include "testsupport/deadline.h"
#include "testsupport/mediafixtures.h"
#include "testsupport/obsengine.h"
#include "testsupport/qtwait.h"
#include "testsupport/temphome.h"

#include <media-sources/mediasourcescontract.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;

namespace {

// The theme store lives for the process; its settings go to a home of the
// tests' own.
TempHome &home()
{
    // Made on the first call, which each SetUp makes before anything else, and kept to the end of
    // the process, so all tests share this one home.
    static TempHome h;
    return h;
}

// Every test row carries position 4, id m-17 and this name: the tests look for "4" on the number
// button and m-17 in the remove signal. sec is the length shown while idle, 0 unless given.
Hx2FileItemInfo record(const QString &path, double sec = 0)
{
    Hx2FileItemInfo info;
    info.position = 4;
    info.id = QStringLiteral("m-17");
    info.name = QStringLiteral("Opening titles");
    info.path = path;
    info.sec = sec;
    return info;
}

// QIcon has no comparison of its own, so both icons are rendered at 16×16 and compared pixel for
// pixel.
bool showsIcon(const QAbstractButton *button, const char *resource)
{
    const QSize size(16, 16);
    return button->icon().pixmap(size).toImage() ==
           QIcon(QLatin1String(resource)).pixmap(size).toImage();
}

// Each test gets a temporary directory of its own for the clips it makes. TearDown empties output
// channel 0, so the output no longer holds the test's source.
class FileItemWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home();
        uikit::initResources();
        ASSERT_TRUE(engine.started());
        ASSERT_TRUE(engine.loadModule("media-sources"));
    }

    void TearDown() override { obs_set_output_source(0, nullptr); }

    std::string file(const char *name) const { return dir.filePath(QLatin1String(name)).toStdString(); }

    // A video source on the program output, playing the file.
    OBSSourceAutoRelease play(const std::string &path, bool looping = false)
    {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_bool(settings, mediasources::video::isLocalFile, true);
        obs_data_set_string(settings, mediasources::video::localFile, path.c_str());
        obs_data_set_bool(settings, mediasources::video::looping, looping);
        OBSSourceAutoRelease source =
            obs_source_create(mediasources::video::id, "clip", settings, nullptr);
        // Putting the source on output channel 0 has libobs render it, which is what makes it
        // play. The output holds its own reference until TearDown, or until the next play() puts
        // another source there.
        obs_set_output_source(0, source);
        return source;
    }

    // Runs the event loop while polling the state for up to 30 s; a false result lets the caller's
    // EXPECT or ASSERT report the timeout.
    static bool waitForState(obs_source_t *source, obs_media_state state)
    {
        return waitProcessing([&]() { return obs_source_media_get_state(source) == state; },
                              30s);
    }

    template <typename T> static T *child(QWidget &row, const char *name)
    {
        return row.findChild<T *>(QLatin1String(name));
    }

    QTemporaryDir dir;
    ObsTestEngine engine;
};

} // namespace

TEST_F(FileItemWidgetTest, NewRowShowsItsRecord)
{
    // The 187 s idle length shows as 03:07 (3 × 60 + 7) on the time label.
    Hx2FileItemWidget video(record(QStringLiteral("/m/titles.MP4"), 187));
    Hx2FileItemWidget picture(record(QStringLiteral("/m/logo.png"), 5));
    video.show();
    picture.show();

    EXPECT_EQ(child<QPushButton>(video, "numButton")->text(), QLatin1String("4"));
    EXPECT_EQ(child<QLabel>(video, "nameLabel")->text(), QLatin1String("Opening titles"));
    EXPECT_TRUE(showsIcon(child<QPushButton>(video, "iconButton"), ":/res/img2/file.png"));
    EXPECT_TRUE(showsIcon(child<QPushButton>(picture, "iconButton"), ":/res/img2/picture.png"));
    auto *act = child<QPushButton>(video, "actButton");
    EXPECT_TRUE(showsIcon(act, ":/res/img2/play.png"));
    EXPECT_EQ(act->property("act").toString(), QLatin1String("play"));
    EXPECT_FALSE(act->isVisible());
    EXPECT_FALSE(child<QPushButton>(video, "removeButton")->isVisible());
    EXPECT_TRUE(child<QLabel>(video, "timeLabel")->isVisible());
    EXPECT_EQ(child<QLabel>(video, "timeLabel")->text(), QLatin1String("03:07"));
    EXPECT_EQ(child<QLabel>(video, "timeLabel")->styleSheet(), QLatin1String("color: #999999;"));
    EXPECT_FALSE(child<QLabel>(picture, "timeLabel")->isVisible());
    EXPECT_TRUE(video.testAttribute(Qt::WA_Hover));
    EXPECT_EQ(video.styleSheet(),
              QStringLiteral("font-size:10pt;color:%1;")
                  .arg(ThemeStore::instance().palette().color(Role::SecondaryText).name()));

    QSignalSpy removed(&video, &Hx2FileItemWidget::removeAction);
    // Hover is what brings the remove button up: an Enter event sent straight to the row makes it
    // show the remove button in place of the number.
    video.setRemovable(true);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&video, &enter);
    auto *remove = child<QPushButton>(video, "removeButton");
    ASSERT_TRUE(remove->isVisible());
    EXPECT_FALSE(child<QPushButton>(video, "numButton")->isVisible());
    remove->click();
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).toString(), QLatin1String("m-17"));
}

// The row counts the clip's seconds as its source plays them, each one in
// turn however late its ticks come, and its clock stops at the clip's end.
TEST_F(FileItemWidgetTest, PlayingRowCountsTheClipsSecondsUntilItsEnd)
{
    // A three-second clip: the label is expected to pass 00:01/00:03 and then 00:02/00:03 before
    // the end.
    makeColourClip(file("clip.mp4"), "red", 3.0);
    Hx2FileItemWidget row(record(QString::fromStdString(file("clip.mp4"))));
    row.show();
    OBSSourceAutoRelease source = play(file("clip.mp4"));
    // The source may not be playing yet when the row attaches; then the clock starts with its
    // start signal, forwarded to the row's thread.
    row.attach(source);
    row.setPlaying(true);

    // Every text the label shows, until the clip has ended and the clock
    // has stopped.
    auto *time = child<QLabel>(row, "timeLabel");
    QStringList shown;
    EXPECT_TRUE(waitProcessing(
        [&]() {
            // Only changes are kept, so a second read twice appears once and a skipped second is
            // missing from the list.
            if (shown.isEmpty() || shown.back() != time->text())
                shown << time->text();
            // The ended signal reaches the row queued and stops its clock, so both must hold
            // before the wait ends.
            return obs_source_media_get_state(source) == OBS_MEDIA_STATE_ENDED &&
                   !row.ticking();
        },
        60s))
        << shown.join(QLatin1Char(' ')).toStdString();
    const int first = shown.indexOf(QLatin1String("00:01/00:03"));
    const int second = shown.indexOf(QLatin1String("00:02/00:03"));
    // Adjacent indexes mean no second was skipped and no other text came between them.
    EXPECT_TRUE(first >= 0 && second == first + 1) << shown.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(time->isVisible());
    EXPECT_TRUE(showsIcon(child<QPushButton>(row, "iconButton"), ":/res/img2/file_sel.png"));
}

TEST_F(FileItemWidgetTest, ActButtonOfAPlayingRowPausesItsSource)
{
    makeColourClip(file("clip.mp4"), "red", 20.0);
    Hx2FileItemWidget row(record(QString::fromStdString(file("clip.mp4"))));
    row.show();
    OBSSourceAutoRelease source = play(file("clip.mp4"));
    // Waiting for PLAYING first means attach() sees the source play and starts the clock itself,
    // so ticking() holds right after.
    ASSERT_TRUE(waitForState(source, OBS_MEDIA_STATE_PLAYING));
    row.attach(source);
    row.setPlaying(true);
    EXPECT_TRUE(row.ticking());

    auto *act = child<QPushButton>(row, "actButton");
    ASSERT_TRUE(act->isVisible());
    ASSERT_EQ(act->property("act").toString(), QLatin1String("pause"));
    EXPECT_TRUE(showsIcon(act, ":/res/img2/pause.png"));
    QSignalSpy paused(&row, &Hx2FileItemWidget::pauseAction);
    QSignalSpy played(&row, &Hx2FileItemWidget::playAction);
    // The act property is pause, so the click sends pauseAction and pauses the PLAYING source
    // itself.
    act->click();
    EXPECT_EQ(paused.count(), 1);
    EXPECT_EQ(played.count(), 0);
    EXPECT_TRUE(waitForState(source, OBS_MEDIA_STATE_PAUSED));
    // The source's pause signal stops the clock.
    EXPECT_TRUE(waitProcessing([&]() { return !row.ticking(); }, kMachineWait));

    // Stopping the play returns the row to idle and lets the source go: its
    // play signal, once the source plays again and the signal's queued call
    // has been through the event loop, starts no clock.
    row.setPlaying(false);
    EXPECT_EQ(act->property("act").toString(), QLatin1String("play"));
    EXPECT_FALSE(act->isVisible());
    obs_source_media_play_pause(source, false);
    ASSERT_TRUE(waitForState(source, OBS_MEDIA_STATE_PLAYING));
    bool flushed = false;
    // Posted after the source is playing again, this call runs only after any call queued before
    // it. So by the time flushed is set, a late play signal has been handled.
    QMetaObject::invokeMethod(&row, [&]() { flushed = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(waitProcessing([&]() { return flushed; }, kMachineWait));
    EXPECT_FALSE(row.ticking());
}

TEST_F(FileItemWidgetTest, PressActsOnTheSourceItFollowedBeforeThePlaySignal)
{
    makeColourClip(file("a.mp4"), "red", 20.0);
    makeColourClip(file("b.mp4"), "blue", 20.0);
    // a.mp4 is left paused and b.mp4 is put on the output playing: the press must resume a while b
    // plays on.
    OBSSourceAutoRelease first = play(file("a.mp4"));
    ASSERT_TRUE(waitForState(first, OBS_MEDIA_STATE_PLAYING));
    obs_source_media_play_pause(first, true);
    ASSERT_TRUE(waitForState(first, OBS_MEDIA_STATE_PAUSED));
    OBSSourceAutoRelease second = play(file("b.mp4"));
    ASSERT_TRUE(waitForState(second, OBS_MEDIA_STATE_PLAYING));

    Hx2FileItemWidget row(record(QString::fromStdString(file("a.mp4"))));
    row.show();
    row.attach(first);
    // The play handler moves the row over to a new source.
    QObject::connect(&row, &Hx2FileItemWidget::playAction, [&]() { row.attach(second); });
    // The row is idle, so the act button asks to play. pressAct reads first's state (PAUSED)
    // before playAction moves the row to second, then resumes first.
    child<QPushButton>(row, "actButton")->click();
    // This is second's time at the press; 500 ms more later on shows that the press paused nothing
    // of it.
    const int64_t secondAtPress = obs_source_media_get_time(second);

    EXPECT_TRUE(waitForState(first, OBS_MEDIA_STATE_PLAYING));
    // The other source plays on: its clock moves past the press.
    EXPECT_TRUE(waitProcessing(
        [&]() { return obs_source_media_get_time(second) >= secondAtPress + 500; }, kMachineWait));
    EXPECT_EQ(obs_source_media_get_state(second), OBS_MEDIA_STATE_PLAYING);
}

TEST_F(FileItemWidgetTest, DoubleClickOnAnIdleRowPlaysThenSaysSo)
{
    Hx2FileItemWidget row(record(QStringLiteral("/m/titles.mp4"), 10));
    row.show();
    // The row must be on screen before QTest's mouse clicks reach it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    QStringList heard;
    QObject::connect(&row, &Hx2FileItemWidget::playAction, [&]() { heard << QStringLiteral("play"); });
    QObject::connect(&row, &Hx2FileItemWidget::pauseAction, [&]() { heard << QStringLiteral("pause"); });
    QObject::connect(&row, &Hx2FileItemWidget::doubleClicked, [&]() { heard << QStringLiteral("double"); });
    QObject::connect(&row, &Hx2FileItemWidget::clicked, [&]() { heard << QStringLiteral("click"); });

    const QPoint spot(row.width() / 2, row.height() / 2);
    // Two clicks at one spot, well within the double-click interval, make a double click. It gives
    // play first, then the double-click signal, and no single click.
    QTest::mouseClick(&row, Qt::LeftButton, {}, spot);
    QTest::mouseClick(&row, Qt::LeftButton, {}, spot);
    EXPECT_EQ(heard, (QStringList{QStringLiteral("play"), QStringLiteral("double")}));
    // A double click keeps the name width at 100 even for a video; only a single press on a video
    // narrows it to 30.
    EXPECT_EQ(child<QLabel>(row, "nameLabel")->maximumWidth(), 100);
    // Waits past the double-click interval, when a pending single click would have been reported.
    processFor(std::chrono::milliseconds(QApplication::doubleClickInterval() + 300));
    EXPECT_EQ(heard.size(), 2) << "a double click is no single click";
}

TEST_F(FileItemWidgetTest, SingleClickIsReportedOnceTheDoubleClickTimeHasPassed)
{
    Hx2FileItemWidget row(record(QStringLiteral("/m/titles.mp4"), 10));
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    QSignalSpy clicked(&row, &Hx2FileItemWidget::clicked);
    QSignalSpy played(&row, &Hx2FileItemWidget::playAction);
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(row.width() / 2, row.height() / 2));
    // Right after the click nothing is reported: the row waits out the double-click interval
    // first.
    EXPECT_EQ(clicked.count(), 0) << "it could still become a double click";
    EXPECT_TRUE(waitProcessing([&]() { return clicked.count() == 1; }, kMachineWait));
    EXPECT_EQ(played.count(), 0);
}

TEST_F(FileItemWidgetTest, RowsGoWhileTheirSourceKeepsSignalling)
{
    makeColourClip(file("clip.mp4"), "red", 20.0);
    OBSSourceAutoRelease source = play(file("clip.mp4"));
    ASSERT_TRUE(waitForState(source, OBS_MEDIA_STATE_PLAYING));

    std::atomic<bool> stop{false};
    std::atomic<int> toggles{0};
    // Toggles pause and play as fast as it can, so the source emits media signals from another
    // thread all through the loop below.
    std::thread signaller([&]() {
        for (bool pause = true; !stop; pause = !pause, ++toggles)
            obs_source_media_play_pause(source, pause);
    });
    for (int i = 0; i < 100; ++i) {
        // Each row attaches, takes queued calls for 5 ms, and is deleted while the signals keep
        // coming; its destructor disconnects before the row goes.
        auto *row = new Hx2FileItemWidget(record(QString::fromStdString(file("clip.mp4"))));
        row->attach(source);
        processFor(5ms);
        delete row;
        // Lets any call queued for the deleted row come up and be dropped.
        QCoreApplication::processEvents();
    }
    stop = true;
    signaller.join();
    processFor(200ms);
    // More than 100 toggles shows the signals kept coming while the rows came and went.
    EXPECT_GT(toggles.load(), 100);
}
