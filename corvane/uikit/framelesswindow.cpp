/*
 * Filters a top-level widget's events and turns its presses, moves and releases into moving
 * (through TitleBarDrag) or resizing (through framelessgeometry), and reapplies the rounded mask
 * at each resize. leftDown and direction are shared by press, moveTo, updateCursor and release. A
 * pull's direction is fixed on its first move with the left button held and is kept until the left
 * release. The filter returns false, so the window still gets every event.
 */
#include "framelesswindow.h"

#include <QAbstractButton>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

FramelessWindow::FramelessWindow(QWidget *window, const Options &options)
    : QObject(window), window(window), titleBar(options.titleBar), options(options)
{
    // The helper is the window's child, so it is deleted with the window. titleBar is a QPointer,
    // so it reads as null once the bar is destroyed.
    window->installEventFilter(this);
}

void FramelessWindow::useButtons(const Buttons &buttons)
{
    // Restore starts hidden, which fits a window that is not yet maximised. The two lambdas then
    // swap the visibility of restore and maximize.
    buttons.restore->hide();
    connect(buttons.close, &QAbstractButton::clicked, window, &QWidget::close);
    connect(buttons.restore, &QAbstractButton::clicked, window, [this, buttons] {
        window->showNormal();
        buttons.restore->hide();
        buttons.maximize->show();
    });
    connect(buttons.maximize, &QAbstractButton::clicked, window, [this, buttons] {
        window->showMaximized();
        buttons.restore->show();
        buttons.maximize->hide();
    });
    connect(buttons.minimize, &QAbstractButton::clicked, window, &QWidget::showMinimized);
}

void FramelessWindow::setTitleBar(QWidget *bar)
{
    titleBar = bar;
}

QRect FramelessWindow::titleBarRect() const
{
    if (!titleBar)
        return {};
    // The rectangle is in window coordinates, matching event->pos(). With no bar it is empty, and
    // an empty rectangle contains no point, so nothing drags.
    return QRect(titleBar->mapTo(window, QPoint(0, 0)), titleBar->size());
}

bool FramelessWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != window)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        press(static_cast<QMouseEvent *>(event));
        break;
    case QEvent::MouseMove:
        moveTo(static_cast<QMouseEvent *>(event));
        break;
    case QEvent::MouseButtonRelease:
        release(static_cast<QMouseEvent *>(event));
        break;
    case QEvent::Resize:
        // The mask is rebuilt from the new size, so it tracks both resizing and maximising.
        window->setMask(framelesslook::roundedMask(window->size()));
        break;
    default:
        break;
    }
    return false;
}

void FramelessWindow::press(QMouseEvent *event)
{
    const QRect bar = titleBarRect();
    // On a resizable window a press outside the drag zone arms resizing.
    const bool inDragZone = options.resizable
                                ? framelessgeometry::startsDrag(event->pos(), bar, options.edge)
                                : bar.contains(event->pos());
    // On a window that is not resizable, the whole title bar drags.
    drag.press(event->button(), event->globalPos(), window->frameGeometry().topLeft(),
               inDragZone);
    // leftDown is set wherever the press lands. moveTo reads it to start a resize.
    if (event->button() == Qt::LeftButton)
        leftDown = true;
}

void FramelessWindow::moveTo(QMouseEvent *event)
{
    // While maximised the window is neither moved nor resized, and the cursor is left alone.
    if (window->isMaximized())
        return;
    // The remembered press state stands for the held buttons. The maximised flag is false here
    // because of the check above.
    if (const auto to = drag.move(leftDown ? Qt::LeftButton : Qt::NoButton, event->globalPos(),
                                  false)) {
        window->move(*to);
        return;
    }
    if (!options.resizable)
        return;
    if (leftDown) {
        // The direction comes from where the pointer is on the first move after the press, and it
        // holds for the rest of the pull even after the pointer leaves the edge band. A pull that
        // starts away from every edge resizes the bottom.
        if (direction == ResizeDirection::None) {
            direction = framelessgeometry::directionAt(event->globalPos(), window->frameGeometry(),
                                                      options.edge);
            if (direction == ResizeDirection::None)
                direction = ResizeDirection::Bottom;
        }
        // In each dimension the larger of the window's own minimum and the option is used.
        const QSize minimum = window->minimumSize().expandedTo(options.minimumSize);
        window->setGeometry(framelessgeometry::resized(window->geometry(), direction,
                                                       event->globalPos(), minimum));
        // Because leftDown is set, updateCursor keeps the fixed direction, so the cursor keeps
        // matching the side being pulled.
        updateCursor(event->globalPos());
    } else if (framelessgeometry::overTitleBar(event->pos(), titleBarRect(), options.edge,
                                                    options.arrowBelowTitleBar)) {
        window->setCursor(Qt::ArrowCursor);
    } else if (!event->buttons()) {
        // With no button held the cursor follows whatever edge or corner the pointer is over.
        updateCursor(event->globalPos());
    }
}

void FramelessWindow::updateCursor(const QPoint &global)
{
    if (!options.resizable)
        return;
    if (!leftDown)
        direction = framelessgeometry::directionAt(global, window->frameGeometry(), options.edge);
    switch (direction) {
    case ResizeDirection::Top:
    case ResizeDirection::Bottom: window->setCursor(Qt::SizeVerCursor); break;
    case ResizeDirection::Left:
    case ResizeDirection::Right: window->setCursor(Qt::SizeHorCursor); break;
    case ResizeDirection::TopLeft:
    case ResizeDirection::BottomRight: window->setCursor(Qt::SizeFDiagCursor); break;
    case ResizeDirection::TopRight:
    case ResizeDirection::BottomLeft: window->setCursor(Qt::SizeBDiagCursor); break;
    case ResizeDirection::None: window->setCursor(Qt::ArrowCursor); break;
    }
}

void FramelessWindow::release(QMouseEvent *event)
{
    // Every release goes to the drag, which lets go only on the left button.
    drag.release(event->button());
    if (event->button() != Qt::LeftButton)
        return;
    // direction can also be set by hovering alone, and this resets it as well.
    if (direction != ResizeDirection::None) {
        window->releaseMouse();
        window->setCursor(Qt::ArrowCursor);
        direction = ResizeDirection::None;
    }
    leftDown = false;
}
