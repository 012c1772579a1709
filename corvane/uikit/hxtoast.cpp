/*
 * Builds a frameless, translucent, always-on-top tool window holding the message in a label,
 * centred over the parent's area on screen or over the primary screen. One windowOpacity animation
 * fades it from 0 to 1 over 300 ms. For a Brief toast, a single shot 1000 ms later plays the same
 * animation backwards and closes the toast when it finishes; WA_DeleteOnClose then deletes it. A
 * Lasting toast skips the timer. paintEvent draws the rounded background in the theme's overlay
 * colour under the label.
 */
#include "hxtoast.h"

#include "themestore.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

HxToast::HxToast(const QString &message, QWidget *parent, Duration duration)
    : QDialog(parent), fade(new QPropertyAnimation(this, "windowOpacity", this))
{
    setObjectName(QStringLiteral("HxToast"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    auto *label = new QLabel(message, this);
    label->setObjectName(QStringLiteral("toastLabel"));
    layout->addWidget(label);
    // The final size must be known before centring, since the move below subtracts
    // rect().center().
    adjustSize();

    // The parent may be any widget; the toast is a window of its own.
    const QRect area = parent ? QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size())
                              : QGuiApplication::primaryScreen()->geometry();
    // A parent at (100, 100) sized 400 x 300 has its centre at (299, 249); a 120 x 60 toast has
    // its centre at (59, 29) and so moves to (240, 220).
    move(area.center() - rect().center());

    fade->setDuration(fadeMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->start();

    if (duration == Lasting)
        return;
    QTimer::singleShot(fadeOutAfterMs, this, [this] {
        // Stopping first matters if the fade-in is somehow still running; backwards from the end
        // value the animation then goes from 1 to 0.
        fade->stop();
        fade->setDirection(QAbstractAnimation::Backward);
        // Connected only now, so the fade-in's own finished signal does not close the toast.
        connect(fade, &QPropertyAnimation::finished, this, &QWidget::close);
        fade->start();
    });
}

void HxToast::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ThemeStore::instance().color(Role::Overlay));
    // The one-pixel inset keeps the antialiased edge of the rounded rectangle inside the widget.
    painter.drawRoundedRect(rect().adjusted(1, 1, -1, -1), 10, 10);
    QDialog::paintEvent(event);
}
