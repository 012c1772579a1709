/*
 * Shows pictures loaded by remotepicture::fetch. Every request takes the next value of latest as
 * its ticket, and arrived drops any answer whose ticket is no longer latest; clearImage bumps
 * latest for the same reason. Resource paths starting with ":/" are shown at once. A failed fetch
 * shows the fallback without emitting done, and a good one is shown and emits done. show stores
 * the picture, cut to a circle when round is set. paintEvent stretches the stored picture over the
 * whole label, clipped to an ellipse when round.
 */
#include "imagelabel.h"
#include "remotepicture.h"

#include <QDebug>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

ImageLabel::ImageLabel(QWidget *parent)
    : QLabel(parent), network(new QNetworkAccessManager(this))
{
}

void ImageLabel::loadImage(const QString &url, const QString &fallbackPath, bool roundCut)
{
    round = roundCut;
    fallback = fallbackPath;
    // Taken before the resource check, so a fetch still on its way when a resource picture is set
    // can no longer replace it.
    const quint64 ticket = ++latest;
    if (url.startsWith(QLatin1String(":/"))) {
        // A resource picture is shown without a done signal and without the fallback; if the path
        // does not load, the picture is null and the label paints as a plain QLabel.
        show(QPixmap(url)); // one of the program's own pictures
        return;
    }
    // Decoded no larger than it will be shown: the label's size once it is
    // laid out, the screen's until then.
    const qreal ratio = devicePixelRatioF();
    // A shown 40 x 40 label at ratio 2 asks for 80 x 80 device pixels; a hidden or zero-sized one
    // gets the primary screen's size in device pixels, or 1920 x 1080 with no screen.
    QSize fit = isVisible() ? size() * ratio : QSize();
    if (fit.isEmpty()) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        fit = screen ? screen->size() * screen->devicePixelRatio() : QSize(1920, 1080);
    }
    remotepicture::fetch(network, url, fit, this,
                         [this, ticket](const QImage &loaded) { arrived(ticket, loaded); });
}

void ImageLabel::clearImage()
{
    ++latest;
    picture = QPixmap();
    clear();
    update();
}

QPixmap ImageLabel::circleCut(const QPixmap &source, int a)
{
    if (source.isNull() || a <= 0)
        return source;
    // Aspect is ignored: a 20 x 10 picture cut at 16 is stretched to 16 x 16 before clipping.
    const QPixmap scaled = source.size() == QSize(a, a)
                               ? source
                               : source.scaled(a, a, Qt::IgnoreAspectRatio,
                                               Qt::SmoothTransformation);
    QPixmap cut(a, a);
    cut.fill(Qt::transparent);
    QPainter painter(&cut);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(0, 0, a, a);
    painter.setClipPath(circle);
    painter.drawPixmap(0, 0, scaled);
    return cut;
}

void ImageLabel::show(const QPixmap &loaded)
{
    if (round && !loaded.isNull()) {
        const QPixmap scaled =
            loaded.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // For a 40 x 30 label the picture is scaled to 40 x 30 and then cut to a 30-wide circle,
        // which paintEvent stretches back over the label.
        picture = circleCut(scaled, qMin(width(), height()));
    } else {
        picture = loaded;
    }
    setPixmap(picture);
    update();
}

void ImageLabel::arrived(quint64 ticket, const QImage &loaded)
{
    if (ticket != latest)
        return; // overtaken by a later request, or cleared meanwhile
    if (loaded.isNull()) {
        // With no fallback the previous picture stays as it was.
        if (!fallback.isEmpty())
            show(QPixmap(fallback));
        return;
    }
    show(QPixmap::fromImage(loaded));
    Q_EMIT done();
}

void ImageLabel::paintEvent(QPaintEvent *event)
{
    if (picture.isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (round) {
        QPainterPath ellipse;
        ellipse.addEllipse(rect());
        painter.setClipPath(ellipse);
    }
    // Drawn into rect() every time, so the stored picture is stretched to the label's current size
    // instead of keeping its aspect.
    painter.drawPixmap(rect(), picture);
}

void ImageLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        qDebug() << "Label clicked!";
        Q_EMIT clicked();
    }
    QLabel::mousePressEvent(event);
}

void ImageLabel::enterEvent(QEvent *event)
{
    Q_EMIT hoverEntered();
    QLabel::enterEvent(event);
}

void ImageLabel::leaveEvent(QEvent *event)
{
    Q_EMIT hoverLeft();
    QLabel::leaveEvent(event);
}

void ImageLabel::resizeEvent(QResizeEvent *event)
{
    // Needed because paintEvent stretches to the new rect; the stored picture is not cut again, so
    // a round one keeps the size it was cut at.
    update();
    QLabel::resizeEvent(event);
}
