/*
 * Paints each row by hand: a selection fill, the bold name, and a grey circle with a cross.
 * editorEvent catches presses. Both the drawn area and the pressable area are derived from the row
 * rectangle, and a press inside the hit area passes the row's display text to the callback.
 */
#include "useritemdelegate.h"

#include "uikit/themestore.h"

#include <QMouseEvent>
#include <QPainter>

UserItemDelegate::UserItemDelegate(DeleteCallback onDelete, QObject *parent)
    : QStyledItemDelegate(parent), onDelete(std::move(onDelete))
{
}

QRect UserItemDelegate::markRect(const QRect &row)
{
    // For a row at x 0 that is 300 wide and 48 high, this gives an area 18 by 28 at (272, 10),
    // centred at (281, 24), where the circle of radius 8 is drawn.
    return row.adjusted(row.width() - 28, 10, -10, -10);
}

QRect UserItemDelegate::hitRect(const QRect &row)
{
    // The same row gives an area 14 by 20 at (272, 14), centred at (279, 24).
    return row.adjusted(row.width() - 28, 14, -14, -14);
}

void UserItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    const ThemeStore &theme = ThemeStore::instance();
    // save and restore keep the font, pen, brush and antialiasing from carrying over into the
    // view's other painting.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, theme.color(Role::ControlHighlight));

    QFont font = painter->font();
    font.setPixelSize(14);
    font.setBold(true);
    painter->setFont(font);
    painter->setPen(theme.color(Role::Text));
    // The right inset of 28 keeps the name out of the mark's column.
    painter->drawText(option.rect.adjusted(14, 0, -28, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(Qt::DisplayRole).toString());

    const QPointF centre = QRectF(markRect(option.rect)).center();
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(QStringLiteral("#CCCCCC")));
    painter->drawEllipse(centre, 8, 8);
    QPen cross(QColor(QStringLiteral("#666666")), 2);
    cross.setCapStyle(Qt::SquareCap);
    painter->setPen(cross);
    painter->drawLine(centre + QPointF(-2, -2), centre + QPointF(2, 2));
    painter->drawLine(centre + QPointF(2, -2), centre + QPointF(-2, 2));
    painter->restore();
}

QSize UserItemDelegate::sizeHint(const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(rowHeight);
    return size;
}

bool UserItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                   const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        if (hitRect(option.rect).contains(press->pos())) {
            if (onDelete)
                onDelete(index.data(Qt::DisplayRole).toString());
            // The press is reported as handled even when there is no callback, so it does not
            // reach the base delegate.
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
