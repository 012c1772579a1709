#pragma once

// What the operator's picks in the material lists do: playing a row makes
// its material the background, pausing it stops the background, and the end
// of play moves on as the play mode says (one material looping, the list in
// turn, or a random row of the list). Also the sound toggle, the background
// mode ("透明背景" shows the desktop through, "素材背景" the material), the
// background that comes back at start-up, and server files chosen before
// they were downloaded.

#include "backgroundsetter.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <array>

class ConfigStore;
class FileListView;
class MaterialRow;
class MaterialTabs;
class QPushButton;

class MaterialPlayback : public QObject {
    Q_OBJECT

public:
    enum Tab { ServerTab = 0, LocalTab = 1, WebTab = 2 };
    enum class PlayMode { SingleLoop = 0, ListLoop = 1, Random = 2 };

    struct Widgets {
        QPushButton *soundToggle = nullptr;
        QPushButton *playModeButton = nullptr;
    };

    MaterialPlayback(BackgroundSetter *setter, MaterialTabs *tabs, ConfigStore *store,
                     const Widgets &widgets, QObject *parent = nullptr);

    // The rows of a tab: every row the view creates is wired to the
    // handlers below.
    void addList(Tab tab, FileListView *view);

    // A row asked to play (or the list moved on to it).
    void play(Tab tab, MaterialRow *row);
    void stop(Tab tab, MaterialRow *row);
    void select(Tab tab, MaterialRow *row);
    // No row of the tab is selected any more.
    void clearSelection(Tab tab);
    // The material of row came to its end.
    void advance(Tab tab, MaterialRow *row);

    PlayMode playMode() const { return mode; }
    // Sets the mode and keeps it in the material file.
    void setPlayMode(PlayMode mode);
    // Takes the mode the material file holds.
    void loadPlayMode();

    // Starts the first row of the tab shown (when it has one).
    void startFirstRow();
    // Brings back the background of the last run ("bgType", "bgTab",
    // "bgPath"), unless the operator has started one already. A list that
    // has not arrived yet is waited for.
    void restore();
    // The download of the server files is done: a server row chosen before
    // its file was there starts now.
    void downloadsFinished();

    MaterialRow *currentRow(Tab tab) const;
    MaterialRow *selectedRow(Tab tab) const;
    // The row that starts once its server file has been downloaded.
    MaterialRow *waitingRow() const;
    // What the tab shows: the current row's path, when a material is shown.
    QString currentPath(Tab tab) const;

Q_SIGNALS:
    // The background mode changed: projector windows open anew.
    void projectorsNeedRefresh();

private:
    struct TabState {
        QPointer<FileListView> view;
        QPointer<MaterialRow> current;
        QPointer<MaterialRow> selected;
        // What the current row plays; a rebuilt list finds its row again.
        QString playingPath;
    };

    void setBackgroundMode(int mode);
    // The row chosen while its server file was still on the way (or none).
    void setWaiting(MaterialRow *row, Tab tab);
    void markPlaying(Tab tab, MaterialRow *row);
    // A list built anew shows the rows of what plays and waits again.
    void findRowsAgain(Tab tab);
    void restorePath(Tab tab, const QString &path);
    void retryFirstRow();

    BackgroundSetter *setter;
    MaterialTabs *tabs;
    ConfigStore *store;
    Widgets widgets;
    std::array<TabState, 3> tabs_;
    QPointer<MaterialRow> waiting;
    Tab waitingTab = ServerTab;
    QString waitingPath;
    PlayMode mode = PlayMode::SingleLoop;
    QTimer restoreRetry;
};
