#include "serverfilespanel.h"
#include "filelistview.h"

#include "service/downloadrun.h"
#include "service/mediadirectory.h"
#include "service/servicecontroller.h"

#include <QComboBox>

ServerFilesPanel::ServerFilesPanel(QComboBox *categories, FileListView *list,
                                   const PanelContext &context)
    : QObject(categories), categories(categories), list(list), context(context)
{
    connect(categories, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ServerFilesPanel::showChosenCategory);
    ServiceController *service = context.service;
    connect(service, &ServiceController::categoriesReceived, this,
            &ServerFilesPanel::showCategories);
    connect(service, &ServiceController::filesReceived, this, &ServerFilesPanel::takeFiles);
}

ServerFilesPanel::~ServerFilesPanel()
{
    delete downloadRun.data();
}

void ServerFilesPanel::showCategories(const QList<ServerCategory> &list)
{
    categories->clear();
    for (const ServerCategory &category : list) {
        QSignalBlocker quiet(categories);
        categories->addItem(category.name, category.id);
    }
    if (!serverFiles.isEmpty())
        reselectCategory();
}

void ServerFilesPanel::takeFiles(const QList<Hx2FileItemInfo> &files, bool firstReply)
{
    serverFiles = files;
    filesArrived = true;
    reselectCategory();
    if (!firstReply)
        return;
    QStringList links;
    QList<qint64> sizes;
    for (const Hx2FileItemInfo &file : files) {
        links << file.path;
        sizes << file.size;
    }
    const QString media = mediadirectory::settle(*context.profile);
    Q_EMIT mediaPathSettled(media);
    downloadRun = new DownloadRun(links, media, this, sizes);
    connect(downloadRun, &DownloadRun::finished, downloadRun, &QObject::deleteLater);
    connect(downloadRun, &DownloadRun::finished, this, &ServerFilesPanel::downloadsFinished);
    downloadRun->start();
}

void ServerFilesPanel::reselectCategory()
{
    const int index = categories->currentIndex();
    if (categories->count() > 0 && index >= 0)
        Q_EMIT categories->currentIndexChanged(index);
}

void ServerFilesPanel::showChosenCategory()
{
    // Nothing to show before the service has listed the files.
    if (!list || !filesArrived || categories->currentIndex() < 0)
        return;
    const int id = categories->currentData().toInt();
    const QString category = serverlists::categoryText(id);
    QList<Hx2FileItemInfo> shown;
    for (const Hx2FileItemInfo &file : qAsConst(serverFiles))
        if (id == -1 || file.categoryId == category)
            shown << file;
    list->show(shown);
}
