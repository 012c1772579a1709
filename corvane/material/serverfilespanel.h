#pragma once

// The server library tab: the categories in the tab's chooser, the
// account's server files listed by category and name search, the refresh
// that asks the service again, and the download of the files into the media
// folder (one run at a time; files that arrive later are fetched by the
// next run).

#include "service/downloadrun.h"
#include "service/serverlists.h"
#include "uikit/panelcontext.h"

#include <QObject>
#include <QPointer>

class FileListView;
class QComboBox;
class QLineEdit;
class QPushButton;

class ServerFilesPanel : public QObject {
    Q_OBJECT

public:
    struct Widgets {
        // Category names, their ids as item data.
        QComboBox *categories = nullptr;
        // The files of the chosen category (all for the id -1); may be null.
        FileListView *list = nullptr;
        // Return here or a click on the button lists the names that match.
        QLineEdit *search = nullptr;
        QPushButton *searchButton = nullptr;
        // Asks the service for categories and files again.
        QPushButton *refresh = nullptr;
    };

    ServerFilesPanel(const Widgets &widgets, const PanelContext &context);
    // Stops a download that is still running.
    ~ServerFilesPanel() override;

    const QList<Hx2FileItemInfo> &files() const { return serverFiles; }
    // The download run while it goes on.
    DownloadRun *downloads() const { return downloadRun; }

public Q_SLOTS:
    // Fills the chooser; the chosen category stays chosen while it exists.
    void showCategories(const QList<ServerCategory> &categories);
    // Lists the files; those not yet in the media folder are downloaded
    // (the first list of a run hands every file to the download).
    void takeFiles(const QList<Hx2FileItemInfo> &files, bool firstReply);
    // Shows the chosen category's files again.
    void reselectCategory();
    // The refresh button: categories and files from the service again.
    void refresh();
    // Fetches what the media folder lacks (after the run going on, if any).
    void fetchMissing();

Q_SIGNALS:
    // The media folder is known (the download of the run starts).
    void mediaPathSettled(const QString &path);
    // A download run has handled every file.
    void downloadsFinished();
    // The file of link could not be fetched or saved.
    void downloadFailed(const QString &link);

private:
    void showChosenCategory();
    // Starts a run for what the media folder lacks, or after the current one.
    void downloadMissing(bool everyFile);
    void startRun(const QStringList &links, const QList<qint64> &sizes);

    Widgets ui;
    PanelContext context;
    QList<Hx2FileItemInfo> serverFiles;
    bool filesArrived = false;
    bool downloadAgain = false; // files arrived while a run was going on
    bool runStarted = false;
    QPointer<DownloadRun> downloadRun;
};
