/*
 * A dialog without the system frame, which paints its own panel frame. It can also paint a
 * gradient title bar behind a widget chosen by setTitleBar. Options go to the FramelessWindow
 * helper, and the title bar widget is passed on to it as well. paintEvent reads the current theme
 * palette each time it runs.
 */
#include "framelessdialog.h"

#include "framelesswindow.h"
#include "themestore.h"

#include <QPainter>

// Delegates with default-constructed options.
FramelessDialog::FramelessDialog(QWidget *parent) : FramelessDialog({}, parent) {}

FramelessDialog::FramelessDialog(const FramelessWindow::Options &options, QWidget *parent)
    : QDialog(parent), frameless(new FramelessWindow(this, options))
{
    setWindowFlag(Qt::FramelessWindowHint);
}

void FramelessDialog::setTitleBar(QWidget *bar, const TitleBarLook &look)
{
    titleBar = bar;
    titleLook = look;
    frameless->setTitleBar(bar);
    // Repaints so that the new bar's gradient and separator show.
    update();
}

void FramelessDialog::paintEvent(QPaintEvent *)
{
    const Palette &palette = ThemeStore::instance().palette();
    QPainter painter(this);
    framelesslook::paintFrame(painter, size(), palette, palette.color(Role::Panel));
    // Without a title bar only the frame is painted.
    if (!titleBar)
        return;
    // The offset moves the gradient rectangle by the same amount on both axes.
    const QRect bar = titleBar->geometry().translated(titleLook.offset, titleLook.offset);
    framelesslook::paintTitleGradient(painter, bar, titleLook.left, titleLook.right);
    if (titleLook.separator) {
        // The separator lies one pixel below the bar and runs from x = 3 to width() - 3.
        const int y = titleBar->geometry().bottom() + 1;
        painter.setPen(QPen(palette.color(Role::Separator), 1));
        painter.drawLine(3, y, width() - 3, y);
    }
}
