#pragma once

// The projection side panel: its folds ("大屏模式", "视频输出", "系统屏幕",
// "虚拟屏幕") and the service's screen themes as radio buttons; choosing one
// tells the service.

#include "service/serverlists.h"
#include "uikit/panelcontext.h"

#include <QObject>

class QScrollArea;

class ScreenPanel : public QObject {
    Q_OBJECT

public:
    struct Widgets {
        QWidget *panel = nullptr;          // the side panel, a vertical layout
        QWidget *screenMode = nullptr;     // "大屏模式"
        QWidget *outputs = nullptr;        // "视频输出"
        QWidget *localScreens = nullptr;   // "系统屏幕"
        QScrollArea *virtualScreens = nullptr; // "虚拟屏幕", with an add button
        QWidget *screenThemes = nullptr;   // a grid, two themes a row
    };

    ScreenPanel(const Widgets &widgets, const PanelContext &context);

public Q_SLOTS:
    void showScreenThemes(const QList<ScreenThemeOption> &options);

Q_SIGNALS:
    // The add button of "虚拟屏幕" was pressed.
    void addVirtualScreen();

private:
    Widgets widgets;
    PanelContext context;
};
