#pragma once

// The material lists' side of the show: a row asked to play puts its
// material on the show, a paused row stops it, and when the show's material
// comes to its end the list moves on as the play mode says (the list in
// turn, or a random row of the list). The rows follow what the show plays;
// the sound toggle and the play-mode button call the show and show its
// state. Also the background that comes back at start-up, and server files
// chosen before they were downloaded.

#include "show/show.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <array>

class FileListView;
class MaterialRow;
class MaterialTabs;
class QPushButton;

class MaterialPlayback : public QObject {
    Q_OBJECT

public:
    enum Tab { ServerTab = 0, LocalTab = 1, WebTab = 2 };
    using PlayMode = Show::PlayMode;

    struct Widgets {
        QPushButton *soundToggle = nullptr;
        QPushButton *playModeButton = nullptr;
    };

    MaterialPlayback(Show *show, MaterialTabs *tabs, const Widgets &widgets,
                     QObject *parent = nullptr);

    // A list of rows of a tab (a tab may have several, one after the
    // other): every row the view creates is wired to the handlers below.
    void addList(Tab tab, FileListView *view);
    // The rows of all lists of a tab, in the order the lists were added.
    QList<MaterialRow *> rows(Tab tab) const;

    // A row asked to play (or the list moved on to it).
    void play(Tab tab, MaterialRow *row);
    void stop(Tab tab, MaterialRow *row);
    void select(Tab tab, MaterialRow *row);
    // No row of the tab is selected any more.
    void clearSelection(Tab tab);

    PlayMode playMode() const { return show->playMode(); }
    void setPlayMode(PlayMode mode) { show->setPlayMode(mode); }

    // Starts the first row of the tab shown (when it has one).
    void startFirstRow();
    // Brings back the background of the last run ("bgType", "bgTab",
    // "bgPath"), unless the operator has started one already. A list that
    // has not arrived yet is waited for.
    void restore();
    // The download of the server files is done: a server row chosen before
    // its file was there starts now.
    void downloadsFinished();
    // The file of link could not be downloaded: a row waiting for it says
    // so and waits no more; in list or random play the list moves on.
    void downloadFailed(const QString &link);
    // Whether the start-up restore has run (it also sets the mode).
    bool restoreHasRun() const { return restoreRan; }

    MaterialRow *currentRow(Tab tab) const;
    MaterialRow *selectedRow(Tab tab) const;
    // The row that starts once its server file has been downloaded.
    MaterialRow *waitingRow() const;
    // What that row plays, and its tab; empty when no row waits.
    QString waitingFor(Tab *tab) const;
    // What the tab shows: the current row's path, when a material is shown.
    QString currentPath(Tab tab) const;

Q_SIGNALS:
    // A server row waits for its file: the files still missing are wanted.
    void downloadWanted();

private:
    struct TabState {
        QList<QPointer<FileListView>> views;
        QPointer<MaterialRow> current;
        QPointer<MaterialRow> selected;
        // What the current row plays; a rebuilt list finds its row again.
        QString playingPath;
    };

    // listPlay: the list moved on to row; askForDownload: a missing server
    // file is wanted (not when a run that just ended brought nothing).
    void play(Tab tab, MaterialRow *row, bool listPlay, bool askForDownload = true);
    // row cannot be played: list play moves on past it (from the first row
    // when row is null: no longer listed).
    void passOver(Tab tab, MaterialRow *row, bool listPlay);
    // The next row after row (the first when row is not listed or null), as
    // the play mode says (list or random).
    void playNext(Tab tab, MaterialRow *row);
    // The show's material came to its end (played, or unplayable): the list
    // moves on.
    void showEnded(bool played);
    void showPlayMode(PlayMode mode);
    // The row chosen while its server file was still on the way (or none).
    void setWaiting(MaterialRow *row, Tab tab);
    void markPlaying(Tab tab, MaterialRow *row);
    // A list built anew shows the rows of what plays and waits again.
    void findRowsAgain(Tab tab);
    void restorePath(Tab tab, const QString &path);
    // The lists of a tab that have not been shown yet.
    QList<FileListView *> listsToCome(Tab tab) const;
    void retryFirstRow();

    Show *show;
    MaterialTabs *tabs;
    Widgets widgets;
    std::array<TabState, 3> tabs_;
    QPointer<MaterialRow> waiting;
    Tab waitingTab = ServerTab;
    QString waitingPath;
    bool waitingForListPlay = false; // the list moved on to the waiting row
    int failedInARow = 0;            // list steps that met a failed download
    int plays = 0;                   // rows played or waited for so far
    // When the download of a file last failed, by its address.
    QHash<QString, QElapsedTimer> recentFailures;
    static constexpr qint64 retryFailedAfterMs = 60000;
    bool restoreRan = false;
    QTimer restoreRetry;
    // A restore waits for a list of the service: the retry leaves it be.
    bool restoreWaits = false;
};
