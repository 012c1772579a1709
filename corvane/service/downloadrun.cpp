#include "downloadrun.h"

#include "downloadworker.h"

#include <QThread>

DownloadRun::DownloadRun(const QStringList &links, const QString &mediaDirectory,
                         QObject *owner, const QList<qint64> &listedSizes)
    : QObject(owner), thread(new QThread), downloader(new DownloadWorker(links, listedSizes))
{
    downloader->moveToThread(thread);
    connect(thread, &QThread::started, downloader,
            [w = downloader, mediaDirectory] { w->downloadFiles(mediaDirectory); });
    // The worker and its network access go with their thread.
    connect(thread, &QThread::finished, downloader, &QObject::deleteLater);
    connect(downloader, &DownloadWorker::downloadFailed, this, &DownloadRun::downloadFailed);
    connect(downloader, &DownloadWorker::downloadComplete, this, [this] {
        thread->quit();
        Q_EMIT finished();
    });
}

DownloadRun::~DownloadRun()
{
    thread->quit();
    thread->wait();
    // A worker whose thread never ran, or whose deletion the finished
    // thread could no longer carry out.
    delete downloader.data();
    delete thread;
}

void DownloadRun::start()
{
    thread->start(QThread::InheritPriority);
}
