#include "serverfilespanel.h"

#include "service/downloadrun.h"
#include "service/mediadirectory.h"
#include "service/servicecontroller.h"

#include <QComboBox>

ServerFilesPanel::ServerFilesPanel(QComboBox *categories, const PanelContext &context)
    : QObject(categories), categories(categories), context(context)
{
    ServiceController *service = context.service;
    connect(service, &ServiceController::categoriesReceived, this,
            &ServerFilesPanel::showCategories);
    connect(service, &ServiceController::filesReceived, this, &ServerFilesPanel::takeFiles);
    connect(service, &ServiceController::webPagesReceived, this,
            [this](const QList<Hx2FileItemInfo> &pages) { serverWebPages = pages; });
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
    reselectCategory();
    if (!firstReply)
        return;
    QStringList links;
    QList<qint64> sizes;
    for (const Hx2FileItemInfo &file : files) {
        links << file.path;
        sizes << file.size;
    }
    downloadRun = new DownloadRun(links, mediadirectory::settle(*context.profile), this, sizes);
    connect(downloadRun, &DownloadRun::finished, downloadRun, &QObject::deleteLater);
    downloadRun->start();
}

void ServerFilesPanel::reselectCategory()
{
    const int index = categories->currentIndex();
    if (categories->count() > 0 && index >= 0)
        Q_EMIT categories->currentIndexChanged(index);
}
