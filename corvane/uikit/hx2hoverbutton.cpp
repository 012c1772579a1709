#include "hx2hoverbutton.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>

namespace {
const char *const iconProperty = "icon";
}

Hx2HoverButton::Hx2HoverButton(QWidget *parent)
    : QPushButton(parent), network(new QNetworkAccessManager(this))
{
    connect(network, &QNetworkAccessManager::finished, this, &Hx2HoverButton::onReplyFinished);
}

void Hx2HoverButton::setDefaultIcon(const QString &url)
{
    fetch(url, "default");
}

void Hx2HoverButton::setHoverIcon(const QString &url)
{
    fetch(url, "hover");
}

void Hx2HoverButton::fetch(const QString &url, const char *tag)
{
    QNetworkReply *reply = network->get(QNetworkRequest(QUrl(url)));
    reply->setProperty(iconProperty, QLatin1String(tag));
}

void Hx2HoverButton::onReplyFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        qDebug() << "Error:" << reply->errorString();
        return;
    }
    const QByteArray data = reply->readAll();
    if (reply->property(iconProperty).toString() == QLatin1String("default")) {
        normalPicture.loadFromData(data);
        if (!normalPicture.isNull())
            setFixedSize(qRound(normalPicture.width() / 2.0),
                         qRound(normalPicture.height() / 2.0));
    } else {
        hoverPicture.loadFromData(data);
    }
    update();
}

void Hx2HoverButton::enterEvent(QEvent *event)
{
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
    if (!picture.isNull())
        painter.drawPixmap(rect(), picture);
    if (!text().isEmpty())
        painter.drawText(rect().adjusted(0, hovered ? 15 : 33, 0, 0), Qt::AlignCenter, text());
}
