#include "framelessdialog.h"

#include "themestore.h"

#include <QMouseEvent>
#include <QPainter>

FramelessDialog::FramelessDialog(QWidget *parent) : QDialog(parent)
{
    setWindowFlag(Qt::FramelessWindowHint);
}

void FramelessDialog::setTitleBar(QWidget *bar, const TitleBarLook &look)
{
    titleBar = bar;
    titleLook = look;
    update();
}

void FramelessDialog::paintEvent(QPaintEvent *)
{
    const Palette &palette = ThemeStore::instance().palette();
    QPainter painter(this);
    framelesslook::paintFrame(painter, size(), palette, palette.color(Role::Panel));
    if (!titleBar)
        return;
    const QRect bar = titleBar->geometry().translated(titleLook.offset, titleLook.offset);
    framelesslook::paintTitleGradient(painter, bar, titleLook.left, titleLook.right);
    if (titleLook.separator) {
        const int y = titleBar->geometry().bottom() + 1;
        painter.setPen(QPen(palette.color(Role::Separator), 1));
        painter.drawLine(3, y, width() - 3, y);
    }
}

void FramelessDialog::resizeEvent(QResizeEvent *event)
{
    setMask(framelesslook::roundedMask(size()));
    QDialog::resizeEvent(event);
}

void FramelessDialog::mousePressEvent(QMouseEvent *event)
{
    const bool inside = titleBar && titleBar->geometry().contains(event->pos());
    drag.press(event->button(), event->globalPos(), frameGeometry().topLeft(), inside);
    event->accept();
}

void FramelessDialog::mouseMoveEvent(QMouseEvent *event)
{
    if (const auto to = drag.move(event->buttons(), event->globalPos(), isMaximized()))
        move(*to);
    event->accept();
}

void FramelessDialog::mouseReleaseEvent(QMouseEvent *event)
{
    drag.release(event->button());
    event->accept();
}
