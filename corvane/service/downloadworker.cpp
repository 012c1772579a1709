#include "downloadworker.h"

#include "cachefilename.h"

#include "base/logtext.h"
#include "base/outsideaddress.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStorageInfo>
#include <QTimer>

#include <util/base.h>

#include <cerrno>
#include <cstring>

const char *const DownloadWorker::partSuffix = ".part";

namespace {

// How often the free space of the disk is looked at while a file arrives.
constexpr qint64 diskCheckBytes = 64 * 1024 * 1024;

// The helper file of path named prefix + name + suffix, or, where that
// passes the limit of a name, after a digest of the name.
QString helperFile(const QString &path, const char *prefix, const char *suffix)
{
    const QFileInfo file(path);
    const QString name = file.fileName();
    QString helper = QLatin1String(prefix) + name + QLatin1String(suffix);
    if (helper.toUtf8().size() > cacheFileNameMaxBytes) {
        const QByteArray digest =
            QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex();
        helper = QStringLiteral(".dl-") + QString::fromLatin1(digest) + QLatin1String(suffix);
    }
    return file.path() + QLatin1Char('/') + helper;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(strerror(error));
}

} // namespace

QString DownloadWorker::partFile(const QString &path)
{
    return helperFile(path, "", partSuffix);
}

QString DownloadWorker::lengthFile(const QString &path)
{
    return helperFile(path, ".", ".length");
}

bool DownloadWorker::isComplete(const QString &path, qint64 listedSize)
{
    const qint64 size = QFileInfo(path).size();
    if (listedSize > 0)
        return size == listedSize;
    QFile length(lengthFile(path));
    // Without a remembered length (a file put there by hand, or kept by an
    // older version) there is nothing to measure by.
    if (!length.open(QIODevice::ReadOnly))
        return true;
    bool ok = false;
    const qint64 expected = length.read(32).trimmed().toLongLong(&ok);
    return ok && size == expected;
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
        if (QDir().mkpath(savePath))
            blog(LOG_INFO, "[HX2] Created download directory: %s", logText(savePath).constData());
        else
            blog(LOG_WARNING, "[HX2] Failed to create download directory: %s: %s",
                 logText(savePath).constData(), strerror(errno));
    }
    if (!network)
        network = new QNetworkAccessManager(this);
    if (!progressCheck) {
        progressCheck = new QTimer(this);
        connect(progressCheck, &QTimer::timeout, this, &DownloadWorker::checkProgress);
    }
    startNextDownload();
}

void DownloadWorker::fail(const QString &reason)
{
    Q_EMIT downloadFailed(links.value(index), reason);
}

void DownloadWorker::startNextDownload()
{
    for (; index < links.size(); ++index) {
        const QString link = links[index];
        const QString address = outsideaddress::webAddress(link, "download");
        if (address.isEmpty()) {
            fail(QStringLiteral("not an http or https address"));
            continue;
        }
        currentFileName = cacheFileName(link);
        if (currentFileName.isEmpty()) {
            fail(QStringLiteral("no usable file name"));
            continue;
        }
        currentLocalPath = savePath + QLatin1Char('/') + currentFileName;
        const QByteArray shown = logText(currentLocalPath);
        if (QFileInfo::exists(currentLocalPath)) {
            if (isComplete(currentLocalPath, listedSizes.value(index, 0))) {
                blog(LOG_DEBUG, "[HX2] File already exists, skipping download: %s",
                     shown.constData());
                continue;
            }
            blog(LOG_INFO, "[HX2] Incomplete file from an earlier download, fetching it again: %s",
                 shown.constData());
        }

        delete part;
        part = new QFile(partFile(currentLocalPath));
        writeError.clear();
        errno = 0;
        writeFailed =
            !part->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
        if (writeFailed) {
            const QString why = errno ? systemError(errno) : part->errorString();
            blog(LOG_WARNING, "[HX2] Failed to save file: %s: %s", shown.constData(),
                 why.toUtf8().constData());
            fail(why);
            continue;
        }
        written = 0;

        QNetworkRequest request{QUrl(address)};
        // Redirects stay on http and https.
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
        tooSlow = oversized = diskFull = false;
        writtenAtDiskCheck = -diskCheckBytes; // checked with the first piece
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
        // A full disk takes part of a write first and refuses the rest:
        // the rest is written again to learn why.
        qint64 done = 0;
        while (done < n) {
            errno = 0;
            const qint64 w = part->write(buffer.constData() + done, n - done);
            if (w <= 0) {
                writeFailed = true;
                writeError = errno ? systemError(errno) : part->errorString();
                break;
            }
            done += w;
        }
        if (writeFailed) {
            blog(LOG_WARNING, "[HX2] Failed to save file: %s: %s",
                 logText(currentLocalPath).constData(), writeError.toUtf8().constData());
            reply->abort();
            return;
        }
        written += n;
        // More than the service lists is not the file: no need to wait for
        // the rest of it.
        const qint64 listed = listedSizes.value(index, 0);
        if (listed > 0 && written > listed) {
            oversized = true;
            reply->abort();
            return;
        }
        if (written - writtenAtDiskCheck >= diskCheckBytes) {
            writtenAtDiskCheck = written;
            QStorageInfo disk(savePath);
            if (disk.isValid() && disk.bytesAvailable() < diskReserve) {
                diskFull = true;
                reply->abort();
                return;
            }
        }
    }
}

void DownloadWorker::onReplyFinished()
{
    QNetworkReply *done = reply;
    reply = nullptr;
    progressCheck->stop();
    done->deleteLater();
    const QString partPath = part->fileName();
    const QByteArray shown = logText(currentLocalPath);

    if (done->error() == QNetworkReply::NoError && !writeFailed) {
        reply = done; // the last piece
        writeArrived();
        reply = nullptr;
    }
    errno = 0;
    const bool flushed = !writeFailed && part->flush();
    if (!writeFailed && !flushed)
        writeError = errno ? systemError(errno) : part->errorString();
    part->close();

    const QString failure = whyIncomplete(done);
    QString why;
    if (writeFailed) {
        QFile::remove(partPath); // logged where the write failed
        fail(writeError);
    } else if (!failure.isEmpty()) {
        blog(LOG_WARNING, "[HX2] Download failed: %s: %s",
             logText(done->url().toString()).constData(), logText(failure).constData());
        QFile::remove(partPath);
        fail(failure);
    } else if (!flushed || !keep(partPath, &why)) {
        if (!flushed)
            why = writeError;
        blog(LOG_WARNING, "[HX2] Failed to save file: %s: %s", shown.constData(),
             why.toUtf8().constData());
        QFile::remove(partPath);
        fail(why);
    } else {
        blog(LOG_INFO, "[HX2] File saved: %s", shown.constData());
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
    if (diskFull)
        return QStringLiteral("less than %1 MB would stay free on the disk")
            .arg(diskReserve / (1024 * 1024));
    if (oversized)
        return QStringLiteral("more than the %1 bytes the service lists")
            .arg(listedSizes.value(index, 0));
    if (done->error() != QNetworkReply::NoError)
        return done->errorString();
    // The network layer takes a connection that closed early for the end
    // of the file; the announced length says otherwise.
    const QVariant announced = done->header(QNetworkRequest::ContentLengthHeader);
    if (announced.isValid() && announced.toLongLong() != written)
        return QStringLiteral("connection closed after %1 of %2 bytes")
            .arg(written)
            .arg(announced.toLongLong());
    // What the service lists is the measure, whatever the reply announced:
    // a reply that is whole by its own account may still be the start of
    // the file only.
    const qint64 listed = listedSizes.value(index, 0);
    if (listed > 0 && written != listed)
        return QStringLiteral("%1 bytes arrived, the service lists %2")
            .arg(written)
            .arg(listed);
    return QString();
}

bool DownloadWorker::keep(const QString &partPath, QString *why)
{
    auto failed = [why](const QFileDevice &file) {
        *why = errno ? systemError(errno) : file.errorString();
        return false;
    };
    // The length goes beside the file first: a file under its name with a
    // different length is known to be incomplete on the next run.
    QFile length(lengthFile(currentLocalPath));
    errno = 0;
    if (!length.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        length.write(QByteArray::number(written)) < 0 || !length.flush())
        return failed(length);
    length.close();
    QFile existing(currentLocalPath);
    if (existing.exists() && !existing.remove())
        return failed(existing);
    QFile arrived(partPath);
    if (!arrived.rename(currentLocalPath))
        return failed(arrived);
    return true;
}
