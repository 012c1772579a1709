#include "remotepicture.h"

#include "base/logtext.h"
#include "base/outsideaddress.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRunnable>
#include <QThreadPool>
#include <QTimer>

#include <util/base.h>

namespace remotepicture {

namespace {

// Decodes on a worker thread and hands the picture over by a queued signal:
// a receiver that is gone by then has lost its connection.
class DecodeTask : public QObject, public QRunnable {
    Q_OBJECT

public:
    DecodeTask(const QByteArray &bytes, const QSize &fit, const QString &url)
        : bytes(bytes), fit(fit), url(url)
    {
        setAutoDelete(false);
    }

    void run() override
    {
        QString why;
        const QImage picture = decode(bytes, fit, &why);
        if (picture.isNull())
            blog(LOG_WARNING, "[HX2] picture not shown: %s: %s", logText(url).constData(),
                 why.toUtf8().constData());
        Q_EMIT decoded(picture);
        deleteLater();
    }

Q_SIGNALS:
    void decoded(const QImage &picture);

private:
    QByteArray bytes;
    QSize fit;
    QString url;
};

} // namespace

QImage decode(const QByteArray &bytes, const QSize &fit, QString *why)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Plain pictures only: a vector picture may name local files (and a
    // pipe among them would hold the decoder for good), and an icon file
    // may hold a picture larger than its header says.
    static const QList<QByteArray> plainFormats{"png", "jpeg", "jpg", "gif", "bmp"};
    if (!plainFormats.contains(reader.format().toLower())) {
        if (why)
            *why = QStringLiteral("not a plain picture (%1)")
                       .arg(QString::fromLatin1(reader.format().left(16)));
        return QImage();
    }
    const QSize size = reader.size(); // from the header only
    if (!size.isValid()) {
        if (why)
            *why = QStringLiteral("no picture of a known size");
        return QImage();
    }
    if (size.width() > maxSide || size.height() > maxSide ||
        qint64(size.width()) * size.height() > maxPixels) {
        if (why)
            *why = QStringLiteral("%1x%2 is larger than %3 on a side or %4 pixels")
                       .arg(size.width())
                       .arg(size.height())
                       .arg(maxSide)
                       .arg(maxPixels);
        return QImage();
    }
    QImage picture = reader.read();
    if (picture.isNull()) {
        if (why)
            *why = reader.errorString();
        return picture;
    }
    if (picture.size() != size) {
        if (why)
            *why = QStringLiteral("the picture is not the size its header says");
        return QImage();
    }
    if (fit.isValid() && !fit.isEmpty() &&
        (picture.width() > fit.width() || picture.height() > fit.height()))
        picture = picture.scaled(
            picture.size().scaled(fit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)),
            Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return picture;
}

void fetch(QNetworkAccessManager *network, const QString &url, const QSize &fit,
           QObject *receiver, std::function<void(const QImage &)> done)
{
    const QString address = outsideaddress::webAddress(url, "picture");
    if (address.isEmpty()) {
        QTimer::singleShot(0, receiver, [done] { done(QImage()); });
        return;
    }
    QNetworkRequest request{QUrl(address)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(30000);
    QNetworkReply *reply = network->get(request);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, url](qint64 received, qint64 total) {
                         if ((received <= maxBytes && total <= maxBytes) || reply->isFinished())
                             return;
                         blog(LOG_WARNING, "[HX2] picture not shown: %s: more than %lld bytes",
                              logText(url).constData(), static_cast<long long>(maxBytes));
                         reply->abort();
                     });
    QPointer<QObject> guard(receiver);
    QObject::connect(reply, &QNetworkReply::finished, receiver, [reply, url, fit, guard, done] {
        reply->deleteLater();
        if (!guard)
            return;
        if (reply->error() != QNetworkReply::NoError) {
            if (reply->error() != QNetworkReply::OperationCanceledError)
                blog(LOG_INFO, "[HX2] picture not shown: %s: %s", logText(url).constData(),
                     logText(reply->errorString()).constData());
            done(QImage());
            return;
        }
        auto *task = new DecodeTask(reply->readAll(), fit, url);
        QObject::connect(task, &DecodeTask::decoded, guard.data(), done, Qt::QueuedConnection);
        QThreadPool::globalInstance()->start(task);
    });
}

} // namespace remotepicture

#include "remotepicture.moc"
