#pragma once

// Moving and resizing a frameless top-level window with the mouse, and its
// rounded shape. The window keeps painting its own frame (framelesslook.h);
// this helper watches the window's mouse and resize events:
//  - a left press in the title bar's drag zone moves the window while the
//    button is held (not while maximised);
//  - a resizable window is resized by pulling its edges and corners
//    (framelessgeometry.h), never below its minimum size, and shows the
//    matching cursor near them;
//  - on every resize the window's mask follows its rounded rectangle;
//  - the title bar's window buttons, when it has them, minimise, maximise,
//    restore and close the window.
// Presses are passed on to the window as before.

#include "framelessgeometry.h"
#include "framelesslook.h"

#include <QObject>
#include <QPointer>
#include <QSize>

class QAbstractButton;
class QMouseEvent;
class QWidget;

class FramelessWindow : public QObject {
    Q_OBJECT

public:
    struct Options {
        // The widget the window is dragged by (a child of the window); none:
        // the window does not move.
        QWidget *titleBar = nullptr;
        // Edges and corners resize the window. The drag zone then leaves an
        // edge-wide strip of the title bar for resizing.
        bool resizable = false;
        // The smallest size resizing leaves (the window's own minimum size
        // counts as well).
        QSize minimumSize;
        // How close to the frame an edge can be pulled; also what the drag
        // zone and the title bar's arrow zone leave of the title bar.
        int edge = framelessgeometry::edge;
        // How far below the title bar the arrow cursor reaches.
        int arrowBelowTitleBar = 0;
    };

    // Watches window; lives as its child.
    FramelessWindow(QWidget *window, const Options &options);

    // The title bar's window buttons. Restore stands in for maximise while
    // the window is maximised (the buttons' own clicks tell).
    struct Buttons {
        QAbstractButton *minimize = nullptr;
        QAbstractButton *maximize = nullptr;
        QAbstractButton *restore = nullptr;
        QAbstractButton *close = nullptr;
    };
    void useButtons(const Buttons &buttons);

    void setTitleBar(QWidget *bar);

    // Shows the resize cursor for the pointer at global; for children that
    // take the mouse themselves (the preview) and pass its moves on.
    void updateCursor(const QPoint &global);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void press(QMouseEvent *event);
    void moveTo(QMouseEvent *event);
    void release(QMouseEvent *event);
    QRect titleBarRect() const;

    QWidget *window;
    QPointer<QWidget> titleBar;
    Options options;
    TitleBarDrag drag;
    bool leftDown = false;
    ResizeDirection direction = ResizeDirection::None;
};
