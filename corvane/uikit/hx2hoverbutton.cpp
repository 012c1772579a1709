/*
 * Draws a push button from two pictures fetched by address, one for the normal state and one for
 * hover, with the button's text painted over them. Both fetches go through remotepicture on the
 * button's own network manager. The button's fixed size is half the normal picture's size.
 */
#include "hx2hoverbutton.h"
#include "remotepicture.h"

#include <QNetworkAccessManager>
#include <QPainter>

namespace {
// Icons are drawn at half their size; larger ones are taken down to this.
const QSize largestIcon(512, 512);
}

Hx2HoverButton::Hx2HoverButton(QWidget *parent)
    : QPushButton(parent), network(new QNetworkAccessManager(this))
{
}

void Hx2HoverButton::setDefaultIcon(const QString &url)
{
    remotepicture::fetch(network, url, largestIcon, this, [this](const QImage &picture) {
        // A failed fetch leaves the previous picture and size in place.
        if (picture.isNull())
            return;
        normalPicture = QPixmap::fromImage(picture);
        // Only the normal picture sets the size: 101 by 60 gives 51 by 30. The hover picture is
        // scaled into the same rectangle.
        setFixedSize(qRound(normalPicture.width() / 2.0), qRound(normalPicture.height() / 2.0));
        update();
    });
}

void Hx2HoverButton::setHoverIcon(const QString &url)
{
    remotepicture::fetch(network, url, largestIcon, this, [this](const QImage &picture) {
        if (picture.isNull())
            return;
        hoverPicture = QPixmap::fromImage(picture);
        update();
    });
}

void Hx2HoverButton::enterEvent(QEvent *event)
{
    // The hovered flag chooses the picture that paintEvent draws.
    hovered = true;
    update();
    QPushButton::enterEvent(event);
}

void Hx2HoverButton::leaveEvent(QEvent *event)
{
    hovered = false;
    update();
    QPushButton::leaveEvent(event);
}

void Hx2HoverButton::showEvent(QShowEvent *event)
{
    update();
    QPushButton::showEvent(event);
}

void Hx2HoverButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap &picture = hovered ? hoverPicture : normalPicture;
    // The picture is scaled to fill the button. While hovered with no hover picture loaded, no
    // picture is drawn.
    if (!picture.isNull())
        painter.drawPixmap(rect(), picture);
    if (!text().isEmpty())
        painter.drawText(rect().adjusted(0, hovered ? 15 : 33, 0, 0), Qt::AlignCenter, text());
}
