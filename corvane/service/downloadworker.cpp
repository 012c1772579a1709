#include "downloadworker.h"

#include "cachefilename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <util/base.h>

const char *const DownloadWorker::partSuffix = ".part";

QString DownloadWorker::lengthFile(const QString &path)
{
    const QFileInfo file(path);
    return file.path() + QStringLiteral("/.") + file.fileName() + QStringLiteral(".length");
}

bool DownloadWorker::isComplete(const QString &path, qint64 listedSize)
{
    QFile length(lengthFile(path));
    // Without a remembered length (a file put there by hand, or kept by an
    // older version) only a file smaller than the service lists is known
    // to be incomplete.
    if (!length.open(QIODevice::ReadOnly))
        return listedSize <= 0 || QFileInfo(path).size() >= listedSize;
    bool ok = false;
    const qint64 expected = length.readAll().trimmed().toLongLong(&ok);
    return ok && QFileInfo(path).size() == expected;
}

DownloadWorker::DownloadWorker(const QStringList &links, const QList<qint64> &listedSizes,
                               QObject *parent)
    : QObject(parent), links(links), listedSizes(listedSizes)
{
}

DownloadWorker::~DownloadWorker()
{
    if (reply) {
        reply->disconnect(this); // no next download from here
        reply->abort();
    }
    delete part;
}

void DownloadWorker::downloadFiles(const QString &path)
{
    savePath = path;
    if (!QDir(savePath).exists()) {
        QDir().mkpath(savePath);
        blog(LOG_INFO, "[HX2] Created download directory: %s", savePath.toUtf8().constData());
    }
    if (!network)
        network = new QNetworkAccessManager(this);
    if (!progressCheck) {
        progressCheck = new QTimer(this);
        connect(progressCheck, &QTimer::timeout, this, &DownloadWorker::checkProgress);
    }
    startNextDownload();
}

void DownloadWorker::startNextDownload()
{
    for (; index < links.size(); ++index) {
        const QString link = links[index];
        currentFileName = cacheFileName(link);
        if (currentFileName.isEmpty())
            continue;
        currentLocalPath = savePath + QLatin1Char('/') + currentFileName;
        if (QFileInfo::exists(currentLocalPath)) {
            if (isComplete(currentLocalPath, listedSizes.value(index, 0))) {
                blog(LOG_DEBUG, "[HX2] File already exists, skipping download: %s",
                     currentLocalPath.toUtf8().constData());
                continue;
            }
            blog(LOG_INFO, "[HX2] Incomplete file from an earlier download, fetching it again: %s",
                 currentLocalPath.toUtf8().constData());
        }

        delete part;
        part = new QFile(currentLocalPath + QLatin1String(partSuffix));
        writeFailed =
            !part->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
        if (writeFailed) {
            blog(LOG_WARNING, "[HX2] Failed to save file: %s: %s",
                 currentLocalPath.toUtf8().constData(), part->errorString().toUtf8().constData());
            continue;
        }
        written = 0;

        QNetworkRequest request{QUrl(link)};
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        reply = network->get(request);
        // Memory stays bounded whatever the file's size: the network layer
        // waits while this much is unread.
        reply->setReadBufferSize(24 * 1024 * 1024);
        connect(reply, &QNetworkReply::downloadProgress, this,
                &DownloadWorker::onDownloadProgress);
        connect(reply, &QNetworkReply::readyRead, this, &DownloadWorker::writeArrived);
        connect(reply, &QNetworkReply::finished, this, &DownloadWorker::onReplyFinished);
        received = receivedAtCheck = 0;
        tooSlow = false;
        progressCheck->start(inactivityMs);
        return;
    }
    Q_EMIT downloadComplete();
}

void DownloadWorker::onDownloadProgress(qint64 bytesReceived, qint64)
{
    received = bytesReceived;
}

void DownloadWorker::checkProgress()
{
    if (!reply)
        return;
    if (received - receivedAtCheck < minimumBytesPerWindow) {
        tooSlow = true;
        reply->abort();
        return;
    }
    receivedAtCheck = received;
}

void DownloadWorker::writeArrived()
{
    // Through one buffer, straight to the file, in large pieces: fewer
    // wake-ups and writes keep up with a fast line.
    if (buffer.isEmpty())
        buffer.resize(1024 * 1024);
    if (!reply->isFinished() && reply->bytesAvailable() < buffer.size())
        return;
    qint64 n;
    while ((n = reply->read(buffer.data(), buffer.size())) > 0) {
        if (writeFailed || reply->error() != QNetworkReply::NoError)
            continue;
        if (part->write(buffer.constData(), n) != n) {
            writeFailed = true;
            blog(LOG_WARNING, "[HX2] Failed to save file: %s: %s",
                 currentLocalPath.toUtf8().constData(), part->errorString().toUtf8().constData());
            reply->abort();
            return;
        }
        written += n;
    }
}

void DownloadWorker::onReplyFinished()
{
    QNetworkReply *done = reply;
    reply = nullptr;
    progressCheck->stop();
    done->deleteLater();
    const QString partPath = part->fileName();

    if (done->error() == QNetworkReply::NoError && !writeFailed) {
        reply = done; // the last piece
        writeArrived();
        reply = nullptr;
    }
    const bool flushed = !writeFailed && part->flush();
    part->close();

    const QString failure = whyIncomplete(done);
    if (writeFailed) {
        QFile::remove(partPath); // logged where the write failed
    } else if (!failure.isEmpty()) {
        blog(LOG_WARNING, "[HX2] Download failed: %s: %s",
             done->url().toString().toUtf8().constData(), failure.toUtf8().constData());
        QFile::remove(partPath);
    } else if (!flushed || !keep(partPath)) {
        blog(LOG_WARNING, "[HX2] Failed to save file: %s", currentLocalPath.toUtf8().constData());
        QFile::remove(partPath);
    } else {
        blog(LOG_INFO, "[HX2] File saved: %s", currentLocalPath.toUtf8().constData());
    }
    ++index;
    startNextDownload();
}

QString DownloadWorker::whyIncomplete(QNetworkReply *done) const
{
    if (tooSlow)
        return QStringLiteral("fewer than %1 bytes in %2 ms")
            .arg(minimumBytesPerWindow)
            .arg(inactivityMs);
    if (done->error() != QNetworkReply::NoError)
        return done->errorString();
    // The network layer takes a connection that closed early for the end
    // of the file; the announced length says otherwise.
    const QVariant announced = done->header(QNetworkRequest::ContentLengthHeader);
    if (announced.isValid() && announced.toLongLong() != written)
        return QStringLiteral("connection closed after %1 of %2 bytes")
            .arg(written)
            .arg(announced.toLongLong());
    // A chunked reply announces nothing; then what the service lists is the
    // measure. Only fewer bytes count: a list in larger units, or a file
    // that has grown since, is no reason to refuse one.
    const qint64 listed = listedSizes.value(index, 0);
    if (!announced.isValid() && listed > 0 && written < listed)
        return QStringLiteral("connection closed after %1 of the %2 bytes listed")
            .arg(written)
            .arg(listed);
    return QString();
}

bool DownloadWorker::keep(const QString &partPath)
{
    // The length goes beside the file first: a file under its name with a
    // different length is known to be incomplete on the next run.
    QFile length(lengthFile(currentLocalPath));
    if (!length.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        length.write(QByteArray::number(written)) < 0 || !length.flush())
        return false;
    length.close();
    if (QFileInfo::exists(currentLocalPath) && !QFile::remove(currentLocalPath))
        return false;
    return QFile::rename(partPath, currentLocalPath);
}
