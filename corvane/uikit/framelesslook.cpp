/*
 * Paints the rounded frame and title-bar gradient of frameless windows, and builds the mask that
 * matches them. TitleBarDrag tracks a move by the title bar as an offset between the pointer and
 * the frame's corner: press records it, move turns pointer positions into frame positions, and
 * release clears it.
 */
#include "framelesslook.h"

#include "palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QRect>

namespace framelesslook {

QRegion roundedMask(const QSize &size)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), size), cornerRadius, cornerRadius);
    // The path is flattened into an integer polygon, so the corners of the mask are stepped
    // pixels.
    return QRegion(path.toFillPolygon().toPolygon());
}

void paintFrame(QPainter &painter, const QSize &size, const Palette &palette, const QColor &fill)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette.color(Role::Border), 2));
    painter.setBrush(fill);
    // The rectangle is inset by 1 pixel under a 2-pixel pen, so the stroke, which is centred on
    // the outline, stays inside the widget.
    painter.drawRoundedRect(QRectF(1, 1, size.width() - 2, size.height() - 2), cornerRadius,
                            cornerRadius);
}

void paintTitleGradient(QPainter &painter, const QRect &rect, const QColor &left,
                        const QColor &right)
{
    QLinearGradient gradient(rect.topLeft(), rect.topRight());
    gradient.setColorAt(0, left);
    gradient.setColorAt(1, right);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRect(rect);
}

} // namespace framelesslook

void TitleBarDrag::press(Qt::MouseButton button, const QPoint &globalPos,
                         const QPoint &frameTopLeft, bool insideTitleBar)
{
    // A press at (150, 120) on a frame at (100, 100) stores (50, 20). Other presses leave any
    // earlier offset as it was.
    if (button == Qt::LeftButton && insideTitleBar)
        grabOffset = globalPos - frameTopLeft;
}

std::optional<QPoint> TitleBarDrag::move(Qt::MouseButtons held, const QPoint &globalPos,
                                         bool maximised) const
{
    if (!(held & Qt::LeftButton) || !grabOffset || maximised)
        return std::nullopt;
    // Pointer (250, 170) minus offset (50, 20) puts the frame at (200, 150).
    return globalPos - *grabOffset;
}

void TitleBarDrag::release(Qt::MouseButton button)
{
    if (button == Qt::LeftButton)
        grabOffset.reset();
}
