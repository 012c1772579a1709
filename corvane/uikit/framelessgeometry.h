#pragma once

// Moving and resizing the frameless main window with the mouse: which edge
// or corner the pointer is on, where the title bar may be dragged, and the
// window's rectangle while an edge is pulled.

#include <QPoint>
#include <QRect>
#include <QSize>

enum class ResizeDirection {
    Top = 0,
    Bottom = 1,
    Left = 2,
    Right = 3,
    TopLeft = 4,
    BottomLeft = 5,
    BottomRight = 6,
    TopRight = 7,
    None = 8,
};

namespace framelessgeometry {

constexpr int edge = 16;

// The edge or corner within width pixels of the global point on the
// window's frame, or None.
ResizeDirection directionAt(const QPoint &global, const QRect &frame, int width = edge);

// Whether a press at point (window coordinates) starts a drag: inside the
// title bar shrunk by width pixels on every side.
bool startsDrag(const QPoint &point, const QRect &titleBar, int width = edge);

// Whether point shows the arrow cursor: inside the title bar shrunk by width
// pixels on the left, top and right and grown by below pixels at the bottom.
bool overTitleBar(const QPoint &point, const QRect &titleBar, int width = edge, int below = 0);

// The window rectangle with the edge or corner of direction moved to the
// cursor, never smaller than minimum.
QRect resized(const QRect &geometry, ResizeDirection direction, const QPoint &cursor,
              const QSize &minimum);

} // namespace framelessgeometry
