#pragma once

// The drawn frame of the program's own dialogs: rounded corners, a 2-pixel
// border, a gradient title bar, and moving the window by its title bar.

#include <QColor>
#include <QPoint>
#include <QRegion>
#include <QSize>

#include <optional>

class QPainter;
class QRect;
class Palette;

namespace framelesslook {

constexpr int cornerRadius = 5;

// The window's shape: its rectangle with rounded corners.
QRegion roundedMask(const QSize &size);

// Fills the rounded window with fill (the panel colour for dialogs, the
// window colour for main windows) and strokes its border.
void paintFrame(QPainter &painter, const QSize &size, const Palette &palette, const QColor &fill);

// A horizontal gradient over rect from the left colour to the right colour.
void paintTitleGradient(QPainter &painter, const QRect &rect, const QColor &left,
                        const QColor &right);

} // namespace framelesslook

// Moving a frameless window by its title bar. A left press inside the title
// bar remembers where the window was grabbed; while the left button is held
// the window follows the pointer (not while maximised); a left release lets go.
class TitleBarDrag {
public:
    void press(Qt::MouseButton button, const QPoint &globalPos, const QPoint &frameTopLeft,
               bool insideTitleBar);
    // Where the window's frame should go, if anywhere.
    std::optional<QPoint> move(Qt::MouseButtons held, const QPoint &globalPos,
                               bool maximised) const;
    void release(Qt::MouseButton button);

private:
    std::optional<QPoint> grabOffset;
};
