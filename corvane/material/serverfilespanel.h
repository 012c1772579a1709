#pragma once

// The server's material as the main window keeps it: the categories in the
// server tab's chooser, the account's server files, and the
// download of the files into the media folder, once per run on the first
// file list.

#include "service/downloadrun.h"
#include "service/serverlists.h"
#include "uikit/panelcontext.h"

#include <QObject>
#include <QPointer>

class FileListView;
class QComboBox;

class ServerFilesPanel : public QObject {
    Q_OBJECT

public:
    // list shows the files of the chosen category (all for the id -1).
    ServerFilesPanel(QComboBox *categories, FileListView *list, const PanelContext &context);
    // Stops a download that is still running.
    ~ServerFilesPanel() override;

    const QList<Hx2FileItemInfo> &files() const { return serverFiles; }
    // The download of this run while it goes on.
    DownloadRun *downloads() const { return downloadRun; }

public Q_SLOTS:
    void showCategories(const QList<ServerCategory> &categories);
    // firstReply starts the download of files into the media folder.
    void takeFiles(const QList<Hx2FileItemInfo> &files, bool firstReply);
    // Shows the chosen category's files again.
    void reselectCategory();

Q_SIGNALS:
    // The media folder is known (the download of the run starts).
    void mediaPathSettled(const QString &path);
    // The download of the run has handled every file.
    void downloadsFinished();

private:
    void showChosenCategory();

    QComboBox *categories;
    FileListView *list;
    PanelContext context;
    QList<Hx2FileItemInfo> serverFiles;
    bool filesArrived = false;
    QPointer<DownloadRun> downloadRun;
};
