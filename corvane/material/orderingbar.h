#pragma once

// The ordering bar under the server and local lists ("置顶", "置底",
// "向上", "向下"): moves the selected row (on the server page the current
// one when none is selected). Hidden on the web-page tab.

#include <QObject>

class FileListView;
class MaterialPlayback;
class MaterialTabs;
class QPushButton;
class QWidget;

class OrderingBar : public QObject {
    Q_OBJECT

public:
    enum class Move { ToTop, ToBottom, Up, Down };

    struct Widgets {
        QWidget *bar = nullptr;
        QPushButton *toTop = nullptr;
        QPushButton *toBottom = nullptr;
        QPushButton *up = nullptr;
        QPushButton *down = nullptr;
    };

    OrderingBar(const Widgets &widgets, MaterialTabs *tabs, MaterialPlayback *playback,
                FileListView *serverList, FileListView *localList, QObject *parent = nullptr);

    // Where a row at from (0-based, of count rows) goes, or -1 when the
    // move would leave it where it is.
    static int target(Move move, int from, int count);

    // Moves the target row of the page shown.
    void move(Move move);

Q_SIGNALS:
    // A row of the local list moved (the list shows its new order).
    void localOrderChanged();

private:
    void showForTab(int tab);

    Widgets widgets;
    MaterialTabs *tabs;
    MaterialPlayback *playback;
    FileListView *serverList;
    FileListView *localList;
};
