#pragma once

// Lets the operator use a web page inside a preview: pointer, wheel, key
// and focus events of the preview widget become libobs interaction calls on
// the page's source, positions mapped through the preview's letterbox.

#include "previewgeometry.h"

#include <QPoint>
#include <QPointer>

#include <obs.hpp>

#include <functional>

class OBSQTDisplay;
class QEvent;
class QFocusEvent;
class QKeyEvent;
class QMouseEvent;
class QObject;
class QWheelEvent;
class QWidget;

class PreviewInteraction {
public:
    // The window the preview sits in: its device-pixel ratio scales pointer
    // positions, and a frameless window shows its resize cursors over the
    // preview too.
    struct Window {
        QWidget *widget = nullptr;
        // Lets the window pick its resize direction (and cursor) for a
        // pointer at this global position.
        std::function<void(const QPoint &global)> updateResizeDirection;
        // The arrow cursor over the preview after every pointer move,
        // whatever the window shows near its edges.
        bool arrowCursor = false;
    };

    // Where a pointer at (x, y) in the preview lands on the page: the
    // arguments of previewgeometry::mapToPage.
    using PositionMap = std::function<previewgeometry::PagePoint(
        double x, double y, double devicePixelRatio, uint32_t previewWidth,
        uint32_t previewHeight, uint32_t pageWidth, uint32_t pageHeight)>;

    // Positions are mapped by map, by default the preview's letterbox.
    PreviewInteraction(OBSQTDisplay *preview, std::function<OBSSource()> target,
                       Window window, PositionMap map = previewgeometry::mapToPage);

    // The event filter of the preview; true when the event was consumed.
    bool filter(QObject *watched, QEvent *event);

    // libobs modifier flags for Qt's keyboard modifiers and, for pointer
    // events, the held buttons.
    static uint32_t modifiers(Qt::KeyboardModifiers keys, Qt::MouseButtons buttons = {});

private:
    bool mouseClick(QMouseEvent *event);
    bool mouseMove(QEvent *event);
    bool wheel(QWheelEvent *event);
    bool key(QKeyEvent *event);
    bool focus(QFocusEvent *event);

    // Where a pointer at pos in the preview lands on the page.
    bool mapToPage(obs_source_t *page, const QPointF &pos, int &x, int &y) const;

    QPointer<OBSQTDisplay> preview;
    std::function<OBSSource()> target;
    Window window;
    PositionMap map;
};
