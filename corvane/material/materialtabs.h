#pragma once

// The material side of the operation panel: the server, local and web-page
// tabs, the background mode's buttons ("透明背景" or "素材背景", showing and
// setting the show's mode) and the notice shown while the local library is
// empty.

#include <QObject>

class QPushButton;
class Show;
class QStackedWidget;
class QWidget;

class MaterialTabs : public QObject {
    Q_OBJECT

public:
    struct Widgets {
        QStackedWidget *pages = nullptr;
        QPushButton *serverTab = nullptr;
        QPushButton *localTab = nullptr;
        QPushButton *webTab = nullptr;
        QPushButton *transparentBackground = nullptr;
        QPushButton *materialBackground = nullptr;
        QWidget *localEmptyNotice = nullptr;
    };

    MaterialTabs(const Widgets &widgets, Show *show, QObject *parent);

    // The open tab: 0 server, 1 local, 2 web pages.
    int currentTab() const;
    // Opens a tab as its button does.
    void setCurrentTab(int tab);

    // Shows the empty-library notice when there are no local files.
    void showLocalLibraryState(bool empty);

Q_SIGNALS:
    // Another tab was opened.
    void currentTabChanged(int tab);
    // The operator pressed "素材背景" (chosen already or not).
    void materialBackgroundPressed();

private:
    void showMode();

    Widgets widgets;
    Show *show;
};
