#include "downloadworker.h"

#include "cachefilename.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>

const char *const DownloadWorker::partSuffix = ".part";

DownloadWorker::DownloadWorker(const QStringList &links, QObject *parent)
    : QObject(parent), links(links)
{
}

DownloadWorker::~DownloadWorker()
{
    if (reply)
        reply->abort();
    delete part;
}

void DownloadWorker::downloadFiles(const QString &path)
{
    savePath = path;
    if (!QDir(savePath).exists()) {
        QDir().mkpath(savePath);
        qDebug() << "Created download directory:" << savePath;
    }
    if (!network)
        network = new QNetworkAccessManager(this);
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
            qDebug() << "File already exists, skipping download:" << currentLocalPath;
            continue;
        }

        delete part;
        part = new QFile(currentLocalPath + QLatin1String(partSuffix));
        writeFailed =
            !part->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
        if (writeFailed) {
            qDebug() << "Failed to save file:" << currentLocalPath;
            continue;
        }

        QNetworkRequest request{QUrl(link)};
        request.setTransferTimeout(inactivityMs);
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
        return;
    }
    Q_EMIT downloadComplete();
}

void DownloadWorker::onDownloadProgress(qint64, qint64) {}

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
            qDebug() << "Failed to save file:" << currentLocalPath << part->errorString();
            reply->abort();
            return;
        }
    }
}

void DownloadWorker::onReplyFinished()
{
    QNetworkReply *done = reply;
    reply = nullptr;
    done->deleteLater();
    const QString partPath = part->fileName();

    if (done->error() == QNetworkReply::NoError && !writeFailed) {
        reply = done; // the last piece
        writeArrived();
        reply = nullptr;
    }
    const bool flushed = !writeFailed && part->flush();
    part->close();

    if (done->error() != QNetworkReply::NoError && !writeFailed) {
        qDebug() << "Download failed:" << done->errorString();
        QFile::remove(partPath);
    } else if (!flushed || !QFile::rename(partPath, currentLocalPath)) {
        qDebug() << "Failed to save file:" << currentLocalPath;
        QFile::remove(partPath);
    } else {
        qDebug() << "File saved:" << currentLocalPath;
    }
    ++index;
    startNextDownload();
}
