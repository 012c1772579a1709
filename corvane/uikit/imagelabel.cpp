#include "imagelabel.h"

#include <QDebug>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>

ImageLabel::ImageLabel(QWidget *parent)
    : QLabel(parent), network(new QNetworkAccessManager(this))
{
    connect(network, &QNetworkAccessManager::finished, this, &ImageLabel::onImageFinished);
}

void ImageLabel::loadImage(const QString &url, const QString &fallbackPath, bool roundCut)
{
    round = roundCut;
    fallback = fallbackPath;
    latest = network->get(QNetworkRequest(QUrl(url)));
}

void ImageLabel::clearImage()
{
    latest = nullptr;
    picture = QPixmap();
    clear();
    update();
}

QPixmap ImageLabel::circleCut(const QPixmap &source, int a)
{
    if (source.isNull() || a <= 0)
        return source;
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
        picture = circleCut(scaled, qMin(width(), height()));
    } else {
        picture = loaded;
    }
    setPixmap(picture);
    update();
}

void ImageLabel::onImageFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply != latest)
        return; // overtaken by a later request, or cleared meanwhile
    latest = nullptr;
    if (reply->error() != QNetworkReply::NoError) {
        qDebug() << "Error occurred:" << reply->errorString();
        show(QPixmap(fallback));
        return;
    }
    QPixmap loaded;
    loaded.loadFromData(reply->readAll());
    if (!loaded.isNull())
        show(loaded);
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
    update();
    QLabel::resizeEvent(event);
}
