/*
 * Shared behaviour of every material row: it keeps the playing, selected, removable and hover
 * flags, and after each change asks the subclass's refreshLook to redraw. A single-shot timer
 * lasting one double-click interval tells clicks apart: a lone left press emits clicked when the
 * timer expires, while a second press inside the interval stops it and calls pressAct(true).
 */
#include "materialrow.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

MaterialRow::MaterialRow(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
    clickTimer.setSingleShot(true);
    clickTimer.setInterval(QApplication::doubleClickInterval());
    connect(&clickTimer, &QTimer::timeout, this, [this]() {
        if (!doubleClickSeen)
            emit clicked();
    });
}

void MaterialRow::setPlaying(bool on)
{
    if (playing && !on)
        selected = false;
    playing = on;
    refreshLook();
}

void MaterialRow::setSelected(bool on)
{
    if (playing)
        return;
    selected = on;
    refreshLook();
}

void MaterialRow::setRemovable(bool on)
{
    removable = on;
    refreshLook();
}

void MaterialRow::setBackgroundColour(const QColor &colour)
{
    background = colour;
    update();
}

void MaterialRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (background.alpha() > 0)
        painter.fillRect(rect(), background);
    // Drawing PE_Widget lets a style sheet's background and border apply to this custom widget, on
    // top of the fill.
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void MaterialRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        // Other buttons get the base handling and never touch the click timer.
        QWidget::mousePressEvent(event);
        return;
    }
    if (!clickTimer.isActive()) {
        doubleClickSeen = false;
        clickTimer.start();
        return;
    }
    clickTimer.stop();
    doubleClickSeen = true;
    pressAct(true);
}

void MaterialRow::enterEvent(QEvent *event)
{
    hovered = true;
    // While playing, the hover flag still changes but the look is not redrawn, so hovering cannot
    // alter a playing row.
    if (!playing)
        refreshLook();
    QWidget::enterEvent(event);
}

void MaterialRow::leaveEvent(QEvent *event)
{
    hovered = false;
    if (!playing)
        refreshLook();
    QWidget::leaveEvent(event);
}
