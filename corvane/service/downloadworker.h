#pragma once

// Fetches the server files that are not yet in the media directory, one at
// a time in list order, each tried once per run. A file is streamed into
// "<name>.part" and takes its name only when it arrived whole, so a name in
// the media directory always means a complete file.
//
// Beside each file it keeps the hidden ".<name>.length", the length the file
// arrived with; a file whose size differs from it, or from the size the
// service lists, is fetched again. Where a helper's name would pass the
// file system's limit of 255 bytes, helpers are named after a digest of
// the file's name instead.
//
// Only http and https links are fetched; a name with control characters,
// or one longer than the file system allows, is refused before it reaches
// the file system.
//
// The worker lives on a thread of its own (see DownloadRun) with its own
// network access, and works on the copy of the list it was given.

#include <QObject>
#include <QStringList>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

class DownloadWorker : public QObject {
    Q_OBJECT

public:
    // listedSizes: the size in bytes the service lists for each link (0 or
    // missing when unknown).
    explicit DownloadWorker(const QStringList &links, const QList<qint64> &listedSizes = {},
                            QObject *parent = nullptr);
    ~DownloadWorker() override;

    // A download that receives fewer than minimumBytesPerWindow in any
    // window of this length fails (a silent line, or one that trickles).
    void setInactivityTimeout(int ms) { inactivityMs = ms; }
    static constexpr qint64 minimumBytesPerWindow = 1024;
    // A download stops when the disk of the media directory would keep less
    // than this free (a service can name a file of any size, or none).
    void setDiskReserve(qint64 bytes) { diskReserve = bytes; }
    static constexpr qint64 defaultDiskReserve = 128 * 1024 * 1024;

    static const char *const partSuffix;
    // Where the file at path is written while it arrives.
    static QString partFile(const QString &path);
    // Where the length of the file at path is remembered.
    static QString lengthFile(const QString &path);
    // Whether the file at path is whole: exactly listedSize (the service's
    // size) when that is known, else the length it was downloaded with;
    // with neither, any file is taken.
    static bool isComplete(const QString &path, qint64 listedSize);

Q_SIGNALS:
    void downloadProgress(int percent);
    // The file of link could not be fetched or saved (reason says why); the
    // run goes on with the next link.
    void downloadFailed(const QString &link, const QString &reason);
    // The whole list has been walked.
    void downloadComplete();

public Q_SLOTS:
    void downloadFiles(const QString &savePath);
    void startNextDownload();
    void onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void onReplyFinished();

private:
    void fail(const QString &reason);
    void writeArrived();
    // Gives the running download up when too little arrived since the last check.
    void checkProgress();
    // Why the finished download cannot be kept; empty when it can.
    QString whyIncomplete(QNetworkReply *done) const;
    // Puts the finished part under the file's name, its length beside it.
    bool keep(const QString &partPath, QString *why);

    QStringList links;
    QList<qint64> listedSizes;
    int index = 0;
    QString savePath;
    QString currentFileName;
    QString currentLocalPath;
    int inactivityMs = 30000;
    QNetworkAccessManager *network = nullptr;
    QNetworkReply *reply = nullptr;
    QFile *part = nullptr;
    bool writeFailed = false;
    QString writeError; // why the part could not be written
    qint64 written = 0;
    qint64 received = 0;         // by the network layer, for the current download
    qint64 receivedAtCheck = 0;
    bool tooSlow = false;
    bool oversized = false; // more arrived than the service lists
    bool diskFull = false;  // the disk would keep less than diskReserve free
    qint64 diskReserve = defaultDiskReserve;
    qint64 writtenAtDiskCheck = 0;
    QTimer *progressCheck = nullptr;
    QByteArray buffer;
};
