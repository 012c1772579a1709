#pragma once

// One run of the download worker on a thread of its own: started with the
// links of the server file list, it reports finished() on the owner's
// thread once every link has been handled, and then cleans up after itself.

#include "downloadworker.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class QThread;

class DownloadRun : public QObject {
    Q_OBJECT

public:
    DownloadRun(const QStringList &links, const QString &mediaDirectory, QObject *owner,
                const QList<qint64> &listedSizes = {});
    ~DownloadRun() override;

    // Hands the worker to its thread and starts it.
    void start();
    DownloadWorker *worker() const { return downloader; }

Q_SIGNALS:
    // A file of the run could not be fetched or saved (before finished()).
    void downloadFailed(const QString &link, const QString &reason);
    void finished();

private:
    QThread *thread;
    QPointer<DownloadWorker> downloader;
};
