#pragma once

// The material side of the operation panel: the server, local and web-page
// tabs, the background mode ("透明背景" or "素材背景") and the notice shown
// while the local library is empty.

#include <QObject>

class QPushButton;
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

    MaterialTabs(const Widgets &widgets, QObject *parent);

    // The open tab: 0 server, 1 local, 2 web pages.
    int currentTab() const;
    // Opens a tab as its button does.
    void setCurrentTab(int tab);
    // 0 transparent, 1 material (stored on close as "bgType").
    int backgroundType() const { return bgType; }
    // Chooses the mode as its button does.
    void setBackgroundType(int type);

    // Shows the empty-library notice when there are no local files.
    void showLocalLibraryState(bool empty);

Q_SIGNALS:
    void backgroundTypeChanged(int type);
    // Another tab was opened.
    void currentTabChanged(int tab);
    // The operator pressed "素材背景" (chosen already or not).
    void materialBackgroundPressed();

private:
    Widgets widgets;
    int bgType = 0;
};
