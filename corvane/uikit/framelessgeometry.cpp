/*
 * Sorts a point into one of eight edge or corner zones of a window frame, tests title-bar points
 * for dragging and for the arrow cursor, and computes the rectangle while an edge is pulled. The
 * functions keep no state: a caller picks a ResizeDirection once with directionAt and then hands
 * each new cursor position to resized with that direction.
 */
#include "framelessgeometry.h"

namespace framelessgeometry {

// Each band is inclusive, so it is edge + 1 pixels wide, and points outside the frame match no
// band. Corners are tested before single edges. With frame (100, 100, 1100, 758) and edge 16,
// (116, 116) is TopLeft and (117, 116) is Top. On a frame narrower than two bands both left and
// right can hold, and the order of the tests decides.
ResizeDirection directionAt(const QPoint &global, const QRect &frame, int edge)
{
    const bool left = global.x() >= frame.left() && global.x() <= frame.left() + edge;
    const bool right = global.x() <= frame.right() && global.x() >= frame.right() - edge;
    const bool top = global.y() >= frame.top() && global.y() <= frame.top() + edge;
    const bool bottom = global.y() <= frame.bottom() && global.y() >= frame.bottom() - edge;
    if (top && left)
        return ResizeDirection::TopLeft;
    if (bottom && right)
        return ResizeDirection::BottomRight;
    if (bottom && left)
        return ResizeDirection::BottomLeft;
    if (top && right)
        return ResizeDirection::TopRight;
    if (left)
        return ResizeDirection::Left;
    if (right)
        return ResizeDirection::Right;
    if (top)
        return ResizeDirection::Top;
    if (bottom)
        return ResizeDirection::Bottom;
    return ResizeDirection::None;
}

bool startsDrag(const QPoint &point, const QRect &titleBar, int edge)
{
    // With title bar (0, 0, 1100, 100) and edge 16 the drag zone is (16, 16) to (1083, 83): (500,
    // 10) and (500, 90) fall outside it.
    return titleBar.adjusted(edge, edge, -edge, -edge).contains(point);
}

bool overTitleBar(const QPoint &point, const QRect &titleBar, int edge, int below)
{
    // The bottom grows by below instead of shrinking, so (500, 90) counts with below 0. With edge
    // 5, below 10 and bottom 39, the bottom limit is 49.
    return titleBar.adjusted(edge, edge, -edge, below).contains(point);
}

QRect resized(const QRect &geometry, ResizeDirection direction, const QPoint &cursor,
              const QSize &minimum)
{
    QRect r = geometry;
    const bool moveLeft = direction == ResizeDirection::Left ||
                          direction == ResizeDirection::TopLeft ||
                          direction == ResizeDirection::BottomLeft;
    const bool moveRight = direction == ResizeDirection::Right ||
                           direction == ResizeDirection::TopRight ||
                           direction == ResizeDirection::BottomRight;
    const bool moveTop = direction == ResizeDirection::Top ||
                         direction == ResizeDirection::TopLeft ||
                         direction == ResizeDirection::TopRight;
    const bool moveBottom = direction == ResizeDirection::Bottom ||
                            direction == ResizeDirection::BottomLeft ||
                            direction == ResizeDirection::BottomRight;
    // The +1 is needed because QRect's right and bottom are inclusive. A side that would leave
    // less than the minimum stays where it is rather than stopping at the minimum: with right 1199
    // and minimum width 800, pulling Left to x 600 gives 600 and nothing changes, while x 50 gives
    // 1150 and the left side moves.
    if (moveLeft && r.right() - cursor.x() + 1 >= minimum.width())
        r.setLeft(cursor.x());
    if (moveRight && cursor.x() - r.left() + 1 >= minimum.width())
        r.setRight(cursor.x());
    if (moveTop && r.bottom() - cursor.y() + 1 >= minimum.height())
        r.setTop(cursor.y());
    if (moveBottom && cursor.y() - r.top() + 1 >= minimum.height())
        r.setBottom(cursor.y());
    return r;
}

} // namespace framelessgeometry
