#pragma once

// Fetches the server files that are not yet in the media directory, one at
// a time in list order, each tried once per run. A file is streamed into
// "<name>.part" and takes its name only when it arrived whole, so a name in
// the media directory always means a complete file.
//
// The worker lives on a thread of its own (see DownloadRun) with its own
// network access, and works on the copy of the list it was given.

#include <QObject>
#include <QStringList>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;

class DownloadWorker : public QObject {
    Q_OBJECT

public:
    explicit DownloadWorker(const QStringList &links, QObject *parent = nullptr);
    ~DownloadWorker() override;

    // A download that receives nothing for this long fails.
    void setInactivityTimeout(int ms) { inactivityMs = ms; }

    static const char *const partSuffix;

Q_SIGNALS:
    void downloadProgress(int percent);
    // The whole list has been walked.
    void downloadComplete();

public Q_SLOTS:
    void downloadFiles(const QString &savePath);
    void startNextDownload();
    void onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void onReplyFinished();

private:
    void writeArrived();

    QStringList links;
    int index = 0;
    QString savePath;
    QString currentFileName;
    QString currentLocalPath;
    int inactivityMs = 30000;
    QNetworkAccessManager *network = nullptr;
    QNetworkReply *reply = nullptr;
    QFile *part = nullptr;
    bool writeFailed = false;
    QByteArray buffer;
};
