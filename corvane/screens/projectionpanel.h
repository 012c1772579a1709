#pragma once

// The projection side panel of the main window, built from its own form:
// the screen mode ("大屏模式": the background mode's buttons and the
// screen themes), the outputs fold handed in ("视频输出"), the system
// screens and the virtual screens, scrolling as one when its rows need more
// height than the window has. The screen panel runs its folds and themes,
// the screen lists its screens and their projector windows; a shortcut
// toggles the projector windows' statistics.

#include "uikit/panelcontext.h"

#include <QWidget>

#include <memory>

class QPushButton;
class ScreenLists;

namespace Ui
{
class ProjectionPanel;
}

class ProjectionPanel : public QWidget
{
    Q_OBJECT

public:
    // outputsFold takes its place between the screen mode and the system
    // screens. Projector windows open as context.show's mode says.
    ProjectionPanel(const PanelContext &context, QWidget *outputsFold, QWidget *parent = nullptr);
    ~ProjectionPanel() override;

    // "透明背景" and "素材背景" (the material tabs run them).
    QPushButton *transparentBackgroundButton() const;
    QPushButton *materialBackgroundButton() const;
    ScreenLists *screenLists() const { return lists; }

    // The screen mode's own style sheets give way to the window's (a theme
    // that styles them there).
    void clearScreenModeStyles();

private:
    // Moves the panel's contents into a scroll area; returns the widget
    // that holds them now.
    QWidget *letContentsScroll();

    std::unique_ptr<Ui::ProjectionPanel> ui;
    ScreenLists *lists = nullptr;
};
