#include "remotepicture.h"

#include "base/logtext.h"
#include "base/outsideaddress.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRunnable>
#include <QThreadPool>
#include <QTimer>

#include <util/base.h>

#include <atomic>

namespace remotepicture {

namespace {

// Counts the ends of the application's event loop: a decode asked for
// before one is not started after it (the program quits, or starts afresh
// in the same process).
std::atomic<int> quits{0};

// Scans of a JPEG: each is a pass over the whole picture, and a file made of
// thousands of empty ones keeps a decoder busy for minutes. A picture
// saved progressively has about ten.
int jpegScans(const QByteArray &bytes)
{
    // Inside a scan's data a 0xFF byte is always followed by 0x00 or a
    // restart marker, so FF DA only ever starts a scan.
    int scans = 0;
    for (int at = bytes.indexOf("\xff\xda"); at >= 0; at = bytes.indexOf("\xff\xda", at + 2))
        ++scans;
    return scans;
}

constexpr int maxJpegScans = 100;

quint16 littleEndian16(const QByteArray &bytes, int at)
{
    return quint16(uchar(bytes.at(at)) | (uchar(bytes.at(at + 1)) << 8));
}

bool tooLarge(const QSize &size)
{
    return size.width() > maxSide || size.height() > maxSide ||
           qint64(size.width()) * size.height() > maxPixels;
}

QImage decodeAskedAt(int quitsWhenAsked, const QByteArray &bytes, const QSize &fit, QString *why)
{
    // Measured from the header only, in memory (no time to lose there).
    QBuffer headerBytes;
    headerBytes.setData(bytes);
    headerBytes.open(QIODevice::ReadOnly);
    QImageReader measure(&headerBytes);
    const QByteArray format = measure.format().toLower();
    // Plain pictures only: a vector picture may name local files (and a
    // pipe among them would hold the decoder for good), and an icon file
    // may hold a picture larger than its header says.
    static const QList<QByteArray> plainFormats{"png", "jpeg", "jpg", "gif", "bmp"};
    if (!plainFormats.contains(format)) {
        if (why)
            *why = QStringLiteral("not a plain picture (%1)")
                       .arg(QString::fromLatin1(format.left(16)));
        return QImage();
    }
    // From the header only; a picture stored top-down says so by a
    // negative height.
    const QSize header = measure.size();
    const QSize size(qAbs(header.width()), qAbs(header.height()));
    if (size.isEmpty()) {
        if (why)
            *why = QStringLiteral("no picture of a known size");
        return QImage();
    }
    // A GIF's frames are drawn on its screen, whose size the decoder takes
    // whatever the first frame's.
    QSize measured = size;
    if (format == "gif" && bytes.size() >= 10)
        measured = measured.expandedTo(QSize(littleEndian16(bytes, 6), littleEndian16(bytes, 8)));
    if (tooLarge(measured)) {
        if (why)
            *why = QStringLiteral("%1x%2 is larger than %3 on a side or %4 pixels")
                       .arg(measured.width())
                       .arg(measured.height())
                       .arg(maxSide)
                       .arg(maxPixels);
        return QImage();
    }
    if (format == "jpeg" || format == "jpg") {
        const int scans = jpegScans(bytes);
        if (scans > maxJpegScans) {
            if (why)
                *why = QStringLiteral("%1 scans (more than %2)").arg(scans).arg(maxJpegScans);
            return QImage();
        }
    }
    // A decode asked for before the program quit is not started after.
    if (quits.load() != quitsWhenAsked) {
        if (why)
            *why = QStringLiteral("the program quit");
        return QImage();
    }
    headerBytes.seek(0);
    QImageReader reader(&headerBytes, format);
    QImage picture = reader.read();
    if (picture.isNull()) {
        if (why)
            *why = reader.errorString();
        return picture;
    }
    if (picture.width() > measured.width() || picture.height() > measured.height()) {
        if (why)
            *why = QStringLiteral("the picture is larger than its header says");
        return QImage();
    }
    if (fit.isValid() && !fit.isEmpty() &&
        (picture.width() > fit.width() || picture.height() > fit.height()))
        picture = picture.scaled(
            picture.size().scaled(fit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)),
            Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return picture;
}

// Decodes on a worker thread and hands the picture over by a queued signal:
// a receiver that is gone by then has lost its connection.
class DecodeTask : public QObject, public QRunnable {
    Q_OBJECT

public:
    DecodeTask(const QByteArray &bytes, const QSize &fit, const QString &url)
        : bytes(bytes), fit(fit), url(url), quitsWhenAsked(quits.load())
    {
        setAutoDelete(false);
    }

    void run() override
    {
        QString why;
        const QImage picture = decodeAskedAt(quitsWhenAsked, bytes, fit, &why);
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
    int quitsWhenAsked; // a decode still queued when the program quits is not run
};

} // namespace

QImage decode(const QByteArray &bytes, const QSize &fit, QString *why)
{
    return decodeAskedAt(quits.load(), bytes, fit, why);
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
    // Decodes made before the event loop ends stop there.
    static QPointer<QCoreApplication> watched;
    if (watched != QCoreApplication::instance()) {
        watched = QCoreApplication::instance();
        QObject::connect(watched, &QCoreApplication::aboutToQuit, [] { ++quits; });
    }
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
