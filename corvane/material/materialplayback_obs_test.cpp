// Playing material rows on a real libobs: the play modes, files that cannot
// be read, server files that arrive late, stopping, and the background that
// comes back at start-up. Clips and pictures are made by ffmpeg.

#include "show/backgroundsetter.h"
#include "filelistview.h"
#include "hx2fileitemwidget.h"
#include "materialplayback.h"
#include "materialtabs.h"
#include "materialtestform.h"

#include "engine/programscene.h"
#include "store/configstore.h"

#include "testsupport/childprocess.h"
#include "testsupport/deadline.h"
#include "testsupport/logcapture.h"
#include "testsupport/mediafixtures.h"
#include "testsupport/obsengine.h"
#include "testsupport/qtprinters.h"
#include "testsupport/qtwait.h"
#include "testsupport/soundserver.h"
#include "testsupport/temphome.h"
#include "testsupport/textfiles.h"

#include <media-sources/mediasourcescontract.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QLabel>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

Hx2FileItemInfo record(const QString &path)
{
    Hx2FileItemInfo info;
    info.id = QFileInfo(path).fileName();
    info.name = QFileInfo(path).baseName();
    info.path = path;
    return info;
}

class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.started());
        ASSERT_TRUE(engine.loadModule("media-sources"));
        program.create({});
        makeColourClip(path("red.mp4"), "red", 3);
        makeColourClip(path("blue.mp4"), "blue", 2);
        makeColourPicture(path("green.png"), "green");
    }

    std::string path(const char *name) const
    {
        return dir.filePath(QLatin1String(name)).toStdString();
    }
    Hx2FileItemInfo file(const char *name) const
    {
        return record(QString::fromStdString(path(name)));
    }

    bool shows(const std::function<bool(Bgra)> &looks,
               std::chrono::milliseconds timeout = kMachineWait)
    {
        return waitProcessing([&] { return frames.waitFrames(1, 1s) && looks(frames.centre()); },
                              timeout);
    }

    QList<bool> playing(FileListView *list) const
    {
        QList<bool> flags;
        for (MaterialRow *row : list->rows())
            flags << row->isPlaying();
        return flags;
    }

    TempHome home;
    QTemporaryDir dir;
    ConfigStore store{dir.filePath(QStringLiteral("lumora")), dir.path()};
    ObsTestEngine engine;
    ProgramScene program;
    FrameReader frames;
    MaterialForm ui{&program, &store};
};

} // namespace

TEST_F(PlaybackTest, ListLoopPlaysTheNextRowAtTheEndAndWrapsAround)
{
    ui.playback->setPlayMode(MaterialPlayback::PlayMode::ListLoop);
    ui.localList->show({file("red.mp4"), file("blue.mp4")});
    ui.playback->play(MaterialPlayback::LocalTab, ui.localList->rows().at(0));
    ASSERT_TRUE(shows(isRed));
    EXPECT_TRUE(ui.material.isChecked());

    ASSERT_TRUE(shows(isBlue, kMachineWait));
    EXPECT_EQ(playing(ui.localList), (QList<bool>{false, true}));
    // The list is built anew (a new category list, say): the playing row is
    // found again and still moves the list on.
    ui.localList->show({file("red.mp4"), file("blue.mp4")});
    EXPECT_EQ(playing(ui.localList), (QList<bool>{false, true}));
    ASSERT_TRUE(shows(isRed, kMachineWait)); // after the last row, the first
    EXPECT_EQ(playing(ui.localList), (QList<bool>{true, false}));
}

// The list is built anew without the playing material (another category,
// a search): at its end the list moves on from its first row, it does not
// stop on the last frame.
TEST_F(PlaybackTest, ListBuiltAnewWithoutThePlayingRowMovesOnFromItsFirstRow)
{
    ui.playback->setPlayMode(MaterialPlayback::PlayMode::ListLoop);
    ui.localList->show({file("red.mp4"), file("blue.mp4")});
    ui.playback->play(MaterialPlayback::LocalTab, ui.localList->rows().at(0));
    ASSERT_TRUE(shows(isRed));

    ui.localList->show({file("green.png"), file("blue.mp4")});
    ASSERT_TRUE(shows(isGreen, kMachineWait));
    EXPECT_EQ(playing(ui.localList), (QList<bool>{true, false}));
}

TEST_F(PlaybackTest, RandomWithOneRowStartsItAgain)
{
    ui.playback->setPlayMode(MaterialPlayback::PlayMode::Random);
    ui.localList->show({file("blue.mp4")});
    MaterialRow *row = ui.localList->rows().at(0);
    ui.playback->play(MaterialPlayback::LocalTab, row);
    const obs_source_t *first = ui.setter->source();
    ASSERT_TRUE(waitProcessing([&] { return ui.setter->source() != first; }, kMachineWait));
    EXPECT_TRUE(row->isPlaying());
    EXPECT_TRUE(shows(isBlue));
}

// A file that cannot be played (a clip or a picture) ends its turn at once,
// with a line in the log, and the list goes on.
TEST_F(PlaybackTest, UnreadableFileEndsItsTurnAndTheListMovesOn)
{
    QFile(dir.filePath(QStringLiteral("empty.mp4"))).open(QIODevice::WriteOnly);
    writeTextFile(path("notes.png"), "not a picture");
    ui.playback->setPlayMode(MaterialPlayback::PlayMode::ListLoop);
    for (const char *unreadable : {"empty.mp4", "notes.png"}) {
        SCOPED_TRACE(unreadable);
        LogCapture log;
        ui.localList->show({file(unreadable), file("red.mp4")});
        ui.playback->play(MaterialPlayback::LocalTab, ui.localList->rows().at(0));
        ASSERT_TRUE(shows(isBlack)); // the red clip of the last case has gone

        ASSERT_TRUE(shows(isRed, kMachineWait));
        EXPECT_EQ(playing(ui.localList), (QList<bool>{false, true}));
        EXPECT_TRUE(log.contains(LOG_WARNING, "cannot be played; its turn ends"));
    }
}

// A list of nothing but files that cannot be played goes round once and
// stops there, instead of trying them again and again for ever.
TEST_F(PlaybackTest, ListOfUnplayableFilesStopsAfterOneRound)
{
    QFile(dir.filePath(QStringLiteral("empty.mp4"))).open(QIODevice::WriteOnly);
    writeTextFile(path("notes.png"), "not a picture");
    LogCapture log;
    ui.playback->setPlayMode(MaterialPlayback::PlayMode::ListLoop);
    ui.localList->show({file("notes.png"), file("empty.mp4")});
    ui.playback->play(MaterialPlayback::LocalTab, ui.localList->rows().at(0));
    auto turnsEnded = [&] {
        int count = 0;
        for (const LogCapture::Line &line : log.lines())
            count += line.level == LOG_WARNING &&
                     line.text.find("cannot be played; its turn ends") != std::string::npos;
        return count;
    };
    ASSERT_TRUE(waitProcessing([&] { return turnsEnded() >= 2; }, kMachineWait));

    // Several of the checks that end a turn later, nothing was tried again.
    processFor(3s);
    EXPECT_EQ(turnsEnded(), 2);
    EXPECT_TRUE(shows(isBlack));
}

// A material's turn ends where the material itself ends: a picture after
// its whole slide time, a clip at its last frame, however the machine keeps
// up meanwhile.
TEST_F(PlaybackTest, EachMaterialPlaysToItsOwnEnd)
{
    ui.playback->setPlayMode(MaterialPlayback::PlayMode::ListLoop);
    ui.localList->show({file("green.png"), file("blue.mp4"), file("red.mp4")});
    ui.playback->play(MaterialPlayback::LocalTab, ui.localList->rows().at(0));
    ASSERT_TRUE(shows(isGreen));
    OBSDataAutoRelease shorter = obs_data_create();
    obs_data_set_int(shorter, mediasources::slideshow::slideTime, 3000);
    obs_source_update(ui.setter->source(), shorter);

    // The state and time of the material shown, as last seen before the
    // list moved on from it.
    auto playedUntilTheListMovesOn = [&](obs_media_state &state, int64_t &timeMs) {
        obs_source_t *current = ui.setter->source();
        return waitProcessing(
            [&] {
                if (ui.setter->source() != current)
                    return true;
                state = obs_source_media_get_state(current);
                timeMs = obs_source_media_get_time(current);
                return false;
            },
            kMachineWait);
    };
    obs_media_state state = OBS_MEDIA_STATE_NONE;
    int64_t timeMs = 0;
    ASSERT_TRUE(playedUntilTheListMovesOn(state, timeMs));
    EXPECT_EQ(state, OBS_MEDIA_STATE_ENDED);
    EXPECT_GE(timeMs, 3000);
    ASSERT_TRUE(shows(isBlue));
    EXPECT_EQ(playing(ui.localList), (QList<bool>{false, true, false}));

    ASSERT_TRUE(playedUntilTheListMovesOn(state, timeMs));
    EXPECT_EQ(state, OBS_MEDIA_STATE_ENDED);
    EXPECT_GE(timeMs, 1900); // a 2 s clip, played through
    EXPECT_TRUE(shows(isRed));
}

// Single loop chosen while a clip plays in list play loops that clip, also
// when its end has been read already (a short clip is read whole at once,
// only its frames wait to be shown): it does not stop on its last frame, and
// the list stays on it.
TEST_F(PlaybackTest, SingleLoopChosenWhileAClipPlaysLoopsIt)
{
    makeColourClip(path("short.mp4"), "red", 2, false, "320x180", 10);
    ui.playback->setPlayMode(MaterialPlayback::PlayMode::ListLoop);
    ui.localList->show({file("short.mp4"), file("blue.mp4")});
    ui.playback->play(MaterialPlayback::LocalTab, ui.localList->rows().at(0));
    ASSERT_TRUE(shows(isRed));
    OBSSource clip = ui.setter->source();
    ASSERT_TRUE(
        waitProcessing([&] { return obs_source_media_get_time(clip) >= 300; }, kMachineWait));
    ui.playMode.click();
    ui.playMode.click(); // list loop, random, single loop
    ASSERT_EQ(ui.show->playMode(), Show::PlayMode::SingleLoop);

    // Round again: early in a new pass, playing.
    ASSERT_TRUE(
        waitProcessing([&] { return obs_source_media_get_time(clip) >= 1500; }, kMachineWait));
    EXPECT_TRUE(waitProcessing(
        [&] {
            return obs_source_media_get_state(clip) == OBS_MEDIA_STATE_PLAYING &&
                   obs_source_media_get_time(clip) > 200 && obs_source_media_get_time(clip) < 1500;
        },
        kMachineWait))
        << "state " << int(obs_source_media_get_state(clip)) << " at "
        << obs_source_media_get_time(clip) << " ms";
    EXPECT_EQ(ui.setter->source(), clip.Get());
    EXPECT_EQ(playing(ui.localList), (QList<bool>{true, false}));
    EXPECT_TRUE(shows(isRed));
}

// Single loop chosen just as a clip's end is on its way to the list (the
// program busy for a moment): the clip plays again, the list stays on it.
TEST_F(PlaybackTest, SingleLoopChosenAsTheEndArrivesPlaysTheClipAgain)
{
    ui.playback->setPlayMode(MaterialPlayback::PlayMode::ListLoop);
    ui.localList->show({file("blue.mp4"), file("red.mp4")});
    ui.playback->play(MaterialPlayback::LocalTab, ui.localList->rows().at(0));
    ASSERT_TRUE(shows(isBlue));
    OBSSource clip = ui.setter->source();
    // The event loop does not run meanwhile: the end waits in its queue.
    ASSERT_TRUE(waitUntil([&] { return obs_source_media_get_state(clip) == OBS_MEDIA_STATE_ENDED; },
                          kMachineWait));
    ui.playMode.click();
    ui.playMode.click(); // list loop, random, single loop
    ASSERT_EQ(ui.show->playMode(), Show::PlayMode::SingleLoop);

    EXPECT_TRUE(waitProcessing(
        [&] {
            return obs_source_media_get_state(clip) == OBS_MEDIA_STATE_PLAYING &&
                   obs_source_media_get_time(clip) > 200;
        },
        kMachineWait))
        << "state " << int(obs_source_media_get_state(clip));
    EXPECT_EQ(ui.setter->source(), clip.Get());
    EXPECT_EQ(playing(ui.localList), (QList<bool>{true, false}));
}

// The operator's background mode holds while the list moves on: in the
// transparent mode the next material plays hidden, and nothing reopens the
// projector windows (they follow the mode).
TEST_F(PlaybackTest, TransparentModeHoldsWhileTheListMovesOn)
{
    ui.playback->setPlayMode(MaterialPlayback::PlayMode::ListLoop);
    ui.localList->show({file("blue.mp4"), file("red.mp4")});
    ui.playback->play(MaterialPlayback::LocalTab, ui.localList->rows().at(0));
    ASSERT_TRUE(shows(isBlue));
    ui.transparent.click();
    ASSERT_TRUE(shows(isBlack));
    QSignalSpy modeChanges(ui.show, &Show::modeChanged);

    ASSERT_TRUE(waitProcessing([&] { return ui.localList->rows().at(1)->isPlaying(); },
                               kMachineWait));
    EXPECT_TRUE(ui.transparent.isChecked());
    EXPECT_FALSE(ui.material.isChecked());
    EXPECT_EQ(modeChanges.count(), 0);
    // Past the switch, the red clip plays unseen.
    ASSERT_TRUE(waitProcessing(
        [&] { return !program.findItem(ProgramScene::pendingBackgroundName); }, kMachineWait));
    EXPECT_TRUE(shows(isBlack));
    EXPECT_GT(obs_source_media_get_time(ui.setter->source()), 0);
}

// The transparent mode chosen while a switch is under way also hides the
// material the switch brings in.
TEST_F(PlaybackTest, TransparentChosenDuringASwitchHidesTheNewMaterial)
{
    ui.localList->show({file("red.mp4"), file("blue.mp4")});
    ui.playback->play(MaterialPlayback::LocalTab, ui.localList->rows().at(0));
    ASSERT_TRUE(shows(isRed));
    ui.playback->play(MaterialPlayback::LocalTab, ui.localList->rows().at(1));
    ASSERT_TRUE(program.findItem(ProgramScene::pendingBackgroundName)); // the switch is on
    ui.transparent.click();

    ASSERT_TRUE(waitProcessing(
        [&] { return !program.findItem(ProgramScene::pendingBackgroundName); }, kMachineWait));
    EXPECT_TRUE(shows(isBlack));
    ui.material.click();
    EXPECT_TRUE(shows(isBlue));
}

// What cannot be shown leaves the background as it is: a local file gone
// from its folder (the list passes it with a line in the log) and a kind of
// material whose module is not there.
TEST_F(PlaybackTest, WhatCannotBeShownLeavesTheBackground)
{
    makeColourClip(path("gone.mp4"), "green", 1);
    ui.playback->setPlayMode(MaterialPlayback::PlayMode::ListLoop);
    ui.localList->show({file("blue.mp4"), file("gone.mp4"), file("red.mp4")});
    ASSERT_TRUE(QFile::remove(QString::fromStdString(path("gone.mp4"))));
    LogCapture log;
    ui.playback->play(MaterialPlayback::LocalTab, ui.localList->rows().at(0));
    ASSERT_TRUE(shows(isBlue));

    ASSERT_TRUE(waitProcessing([&] { return ui.localList->rows().at(2)->isPlaying(); },
                               kMachineWait));
    EXPECT_TRUE(shows(isRed));
    EXPECT_TRUE(log.contains(LOG_WARNING, "is not there (any more); it is not played"));

    // No web-page module in this engine.
    obs_source_t *before = ui.setter->source();
    EXPECT_EQ(ui.show->play({2, QStringLiteral("http://127.0.0.1:9/page"), MaterialType::WebPage,
                             false}),
              Show::Outcome::Refused);
    EXPECT_EQ(ui.setter->source(), before);
    EXPECT_TRUE(log.contains(LOG_WARNING, "no module provides browser_source sources"));
    EXPECT_TRUE(shows(isRed));
    EXPECT_EQ(ui.show->current().path, QString::fromStdString(path("red.mp4")));
}

// Chosen before its download was done, a server file starts when it has
// arrived, although another background plays meanwhile.
TEST_F(PlaybackTest, ServerFileChosenBeforeItsDownloadStartsWhenItArrives)
{
    QDir(dir.path()).mkdir(QStringLiteral("media"));
    ui.setter->setMediaPath(dir.filePath(QStringLiteral("media")));
    ui.localList->show({file("red.mp4")});
    ui.playback->play(MaterialPlayback::LocalTab, ui.localList->rows().at(0));
    ASSERT_TRUE(shows(isRed));

    ui.serverList->show({record(QStringLiteral("http://127.0.0.1:9/media/Green.PNG"))});
    MaterialRow *serverRow = ui.serverList->rows().at(0);
    ui.playback->play(MaterialPlayback::ServerTab, serverRow);
    EXPECT_FALSE(serverRow->isPlaying());
    EXPECT_EQ(ui.playback->waitingRow(), serverRow);
    EXPECT_EQ(playing(ui.localList), QList<bool>{true}); // still on the wall
    ui.playback->downloadsFinished(); // not there yet: still waiting
    EXPECT_EQ(ui.playback->waitingRow(), serverRow);

    ASSERT_TRUE(QFile::copy(QString::fromStdString(path("green.png")),
                            dir.filePath(QStringLiteral("media/Green.PNG"))));
    ui.playback->downloadsFinished();
    EXPECT_TRUE(shows(isGreen));
    EXPECT_TRUE(serverRow->isPlaying());
    EXPECT_EQ(playing(ui.localList), QList<bool>{false});
    EXPECT_EQ(ui.playback->waitingRow(), nullptr);
}

// A run that ends (or crashes) while a chosen server file still waits for
// its download leaves what is on the walls for the next start, not the
// file that may never come.
TEST_F(PlaybackTest, RunEndingWhileAServerFileWaitsLeavesWhatIsOnTheWalls)
{
    QDir(dir.path()).mkdir(QStringLiteral("media"));
    ui.setter->setMediaPath(dir.filePath(QStringLiteral("media")));
    const QString red = QString::fromStdString(path("red.mp4"));
    ui.localList->show({file("red.mp4")});
    ui.playback->play(MaterialPlayback::LocalTab, ui.localList->rows().at(0));
    ASSERT_TRUE(shows(isRed));
    ui.serverList->show({record(QStringLiteral("http://127.0.0.1:9/media/Green.PNG"))});
    ui.playback->play(MaterialPlayback::ServerTab, ui.serverList->rows().at(0));
    ASSERT_EQ(ui.playback->waitingRow(), ui.serverList->rows().at(0));
    // Another change is written with it: the file is as a crash now leaves it.
    ui.sound.click();
    ASSERT_TRUE(
        waitProcessing([&] { return store.value(QStringLiteral("bgMuted")) == QLatin1String("1"); },
                       kMachineWait));
    const RunState left = RunState::load(store);
    EXPECT_EQ(left.bgTab, int(MaterialPlayback::LocalTab));
    EXPECT_EQ(left.bgPath, red);

    // The next start: the red clip is back at once.
    ui.show->endRun();
    ui.setter->stop();
    MaterialForm next(&program, &store);
    next.localList->show({file("red.mp4")});
    next.serverList->show({record(QStringLiteral("http://127.0.0.1:9/media/Green.PNG"))});
    next.playback->restore();
    EXPECT_EQ(playing(next.localList), QList<bool>{true});
    EXPECT_EQ(next.playback->waitingRow(), nullptr);
    EXPECT_TRUE(shows(isRed));
    next.show->endRun();
}

// A server file that cannot be downloaded (a folder that cannot be written,
// a full disk) is not waited for: its row says so, and in list play the
// list moves on to the next row; picked by the operator, the wall stays.
TEST_F(PlaybackTest, ServerFileThatCannotBeDownloadedSaysSoAndTheListMovesOn)
{
    QDir(dir.path()).mkdir(QStringLiteral("media"));
    ui.setter->setMediaPath(dir.filePath(QStringLiteral("media")));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(path("red.mp4")),
                            dir.filePath(QStringLiteral("media/red.mp4"))));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(path("green.png")),
                            dir.filePath(QStringLiteral("media/green.png"))));
    const QString missing = QStringLiteral("http://127.0.0.1:9/media/missing.png");
    // A name longer than a file name can be: never downloaded.
    const QString unusable =
        QStringLiteral("http://127.0.0.1:9/media/") + QString(256, QLatin1Char('n')) +
        QStringLiteral(".png");
    QSignalSpy wanted(ui.playback, &MaterialPlayback::downloadWanted);
    ui.playback->setPlayMode(MaterialPlayback::PlayMode::ListLoop);
    ui.serverList->show({record(QStringLiteral("http://127.0.0.1:9/media/red.mp4")),
                         record(unusable), record(missing),
                         record(QStringLiteral("http://127.0.0.1:9/media/green.png"))});
    const QList<MaterialRow *> rows = ui.serverList->rows();
    auto *neverThere = qobject_cast<Hx2FileItemWidget *>(rows.at(1));
    auto *failed = qobject_cast<Hx2FileItemWidget *>(rows.at(2));
    ui.playback->play(MaterialPlayback::ServerTab, rows.at(0));
    ASSERT_TRUE(shows(isRed));

    // The clip ends; the list passes the file that can never be there and
    // waits for the one that is not there yet.
    ASSERT_TRUE(waitProcessing([&] { return ui.playback->waitingRow() == failed; }, kMachineWait));
    EXPECT_TRUE(neverThere->hasDownloadFailed());
    EXPECT_EQ(wanted.count(), 1); // its download is asked for
    EXPECT_EQ(failed->findChild<QLabel *>(QStringLiteral("timeLabel"))->text(),
              QStringLiteral("等待下载"));
    LogCapture log;
    ui.playback->downloadFailed(missing);
    EXPECT_EQ(ui.playback->waitingRow(), nullptr);
    EXPECT_TRUE(failed->hasDownloadFailed());
    EXPECT_EQ(failed->findChild<QLabel *>(QStringLiteral("timeLabel"))->text(),
              QStringLiteral("下载失败"));
    EXPECT_TRUE(log.contains(LOG_WARNING, "could not be downloaded"));
    EXPECT_TRUE(shows(isGreen));
    EXPECT_EQ(playing(ui.serverList), (QList<bool>{false, false, false, true}));

    // Picked again by the operator: it waits, fails, and the wall stays.
    ui.playback->setPlayMode(MaterialPlayback::PlayMode::SingleLoop);
    ui.playback->play(MaterialPlayback::ServerTab, failed);
    EXPECT_EQ(ui.playback->waitingRow(), failed);
    EXPECT_FALSE(failed->hasDownloadFailed());
    ui.playback->downloadFailed(missing);
    EXPECT_TRUE(failed->hasDownloadFailed());
    EXPECT_EQ(playing(ui.serverList), (QList<bool>{false, false, false, true}));
    EXPECT_TRUE(shows(isGreen));
}

// A list whose only playable row loops among rows that cannot be had: the
// list goes round without waiting on them, and a failed download is not
// asked for again on every round.
TEST_F(PlaybackTest, ListAmongFailingRowsGoesRoundWithoutAskingForEverAgain)
{
    QDir(dir.path()).mkdir(QStringLiteral("media"));
    ui.setter->setMediaPath(dir.filePath(QStringLiteral("media")));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(path("blue.mp4")),
                            dir.filePath(QStringLiteral("media/blue.mp4"))));
    const QString missing = QStringLiteral("http://127.0.0.1:9/media/missing.mp4");
    QSignalSpy wanted(ui.playback, &MaterialPlayback::downloadWanted);
    ui.playback->setPlayMode(MaterialPlayback::PlayMode::ListLoop);
    // The second row's kind cannot be told from its address.
    ui.serverList->show({record(QStringLiteral("http://127.0.0.1:9/media/blue.mp4")),
                         record(QStringLiteral("http://127.0.0.1:9/media/clip?v=1.mp4")),
                         record(missing)});
    const QList<MaterialRow *> rows = ui.serverList->rows();
    ui.playback->play(MaterialPlayback::ServerTab, rows.at(0));
    ASSERT_TRUE(shows(isBlue));

    ASSERT_TRUE(
        waitProcessing([&] { return ui.playback->waitingRow() == rows.at(2); }, kMachineWait));
    // Passed over, without a word of a download (it may well be there).
    EXPECT_FALSE(qobject_cast<Hx2FileItemWidget *>(rows.at(1))->hasDownloadFailed());
    ui.playback->downloadFailed(missing);
    // Round and round: the first row starts again, twice more.
    for (int round = 0; round < 2; ++round) {
        const obs_source_t *before = ui.setter->source();
        ASSERT_TRUE(waitProcessing([&] { return ui.setter->source() != before; }, kMachineWait));
        EXPECT_TRUE(rows.at(0)->isPlaying());
    }
    EXPECT_EQ(wanted.count(), 1);
    EXPECT_EQ(ui.playback->waitingRow(), nullptr);
}

// The act button of the playing row stops the background altogether.
TEST_F(PlaybackTest, PausingThePlayingRowStopsTheBackground)
{
    ui.localList->show({file("red.mp4")});
    MaterialRow *row = ui.localList->rows().at(0);
    ui.playback->play(MaterialPlayback::LocalTab, row);
    ASSERT_TRUE(shows(isRed));
    EXPECT_TRUE(ui.sound.isEnabled());

    row->findChild<QPushButton *>(QStringLiteral("actButton"))->click();
    EXPECT_FALSE(ui.setter->hasBackground());
    EXPECT_FALSE(row->isPlaying());
    EXPECT_EQ(ui.playback->currentRow(MaterialPlayback::LocalTab), nullptr);
    EXPECT_FALSE(ui.sound.isEnabled());
    EXPECT_TRUE(shows(isBlack));
}

TEST_F(PlaybackTest, StartUpBringsBackTheLastBackground)
{
    const struct {
        const char *bgType, *bgTab, *bgPath;
        bool transparent;
        QList<bool> playingAtOnce;  // the local rows right after the restore
        QList<bool> playingLater;   // and after the 3 s retry
    } cases[] = {
        {"0", "1", "blue.mp4", true, {false, false}, {false, false}},
        {"", "1", "blue.mp4", false, {false, true}, {false, true}},
        {"1", "1", "missing.mp4", false, {true, false}, {true, false}},
        {"1", "5", "blue.mp4", false, {false, false}, {true, false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("bgType=") + c.bgType + " bgTab=" + c.bgTab);
        // What the last run left, read as the show begins.
        store.setValue(QStringLiteral("bgType"), QLatin1String(c.bgType));
        store.setValue(QStringLiteral("bgTab"), QLatin1String(c.bgTab));
        store.setValue(QStringLiteral("bgPath"), QString::fromStdString(path(c.bgPath)));
        MaterialForm form(&program, &store);
        form.tabs->setCurrentTab(MaterialPlayback::LocalTab);
        form.localList->show({file("red.mp4"), file("blue.mp4")});

        form.playback->restore();
        EXPECT_EQ(playing(form.localList), c.playingAtOnce);
        EXPECT_EQ(form.transparent.isChecked(), c.transparent);
        EXPECT_EQ(form.material.isChecked(), !c.transparent);
        processFor(3500ms); // past the 3 s retry, a timer on this thread
        EXPECT_EQ(playing(form.localList), c.playingLater);
        form.show->endRun(); // the next case is another run
        form.setter->stop();
    }
}

TEST_F(PlaybackTest, PlayModeButtonGoesRoundAndIsKeptInTheMaterialFile)
{
    const QString materials = dir.filePath(QStringLiteral("hx2app.json"));
    store.loadMaterials(materials);
    MaterialForm form(&program, &store);
    QList<int> stored;
    for (int i = 0; i < 3; ++i) {
        form.playMode.click();
        QFile file(materials);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        stored << QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("play_mode")).toInt(-1);
    }
    EXPECT_EQ(stored, (QList<int>{1, 2, 0}));
}

// The sound button: what the venue hears on the monitoring device follows
// it, it is kept as "bgMuted", and it can be used only while there is a
// background.
TEST(PlaybackSound, SoundButtonDecidesWhatIsHeardAndIsKept)
{
    SoundServer sound; // before the engine: libobs monitors on it
    ASSERT_TRUE(sound.ready) << "pulseaudio did not start";
    TempHome home;
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("tone.mp4"));
    makeColourClip(clip.toStdString(), "red", 10, true);
    ConfigStore store{dir.filePath(QStringLiteral("lumora")), dir.path()};
    store.setValue(QStringLiteral("bgMuted"), QStringLiteral("1"));
    ObsTestEngine engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.loadModule("media-sources"));
    ProgramScene program;
    program.create({});
    MaterialForm ui(&program, &store);
    EXPECT_FALSE(ui.sound.isChecked()); // off, as last time
    EXPECT_FALSE(ui.sound.isEnabled()); // nothing plays yet

    ui.localList->show({record(clip)});
    ui.playback->play(MaterialPlayback::LocalTab, ui.localList->rows().at(0));
    ASSERT_TRUE(ui.sound.isEnabled());
    // The clip plays: unmuted, it would be heard now.
    ASSERT_TRUE(waitProcessing(
        [&] { return obs_source_media_get_time(ui.setter->source()) > 300; }, kMachineWait));
    EXPECT_LT(sound.loudestHeard(1s), 0.01);

    ui.sound.click();
    EXPECT_TRUE(waitProcessing(
        [&] { return store.value(QStringLiteral("bgMuted")) == QLatin1String("0"); },
        kMachineWait));
    EXPECT_TRUE(waitProcessing([&] { return sound.loudestHeard(500ms) > 0.05; }, kMachineWait))
        << "the background's sound did not reach the monitoring device";

    ui.sound.click();
    EXPECT_TRUE(waitProcessing(
        [&] { return store.value(QStringLiteral("bgMuted")) == QLatin1String("1"); },
        kMachineWait));
    // What was already on its way to the device drains meanwhile.
    processFor(300ms);
    EXPECT_LT(sound.loudestHeard(1s), 0.01);
}
