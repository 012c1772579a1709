/*
 * Shows the service's server files for the category picked in the chooser, narrowed by the search
 * text, and downloads them into the media folder. The service's categoriesReceived refills the
 * chooser and filesReceived replaces the stored list; both end in showChosenCategory, which
 * rebuilds the list view through ServerFileFilter. After each file list a download follows: the
 * first reply hands every file to a DownloadRun, later replies only the files the media folder
 * lacks. At most one run exists at a time; a request during a run sets downloadAgain, and the
 * run's end starts one more run for the missing files.
 */
#include "serverfilespanel.h"
#include "filelistview.h"
#include "serverfilefilter.h"

#include "service/cachefilename.h"
#include "service/downloadrun.h"
#include "service/mediadirectory.h"
#include "service/servicecontroller.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

// The panel becomes a child of the chooser; ui.categories is used without a check here and in
// showChosenCategory, so it must be set, while the list, the search field and the buttons may be
// null.
ServerFilesPanel::ServerFilesPanel(const Widgets &widgets, const PanelContext &context)
    : QObject(widgets.categories), ui(widgets), context(context)
{
    // The list is only ever rebuilt whole: the rows below the first screen
    // may follow from the event loop.
    if (ui.list)
        ui.list->setMadeInBatches(true);
    connect(ui.categories, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ServerFilesPanel::showChosenCategory);
    if (ui.search) {
        ui.search->setPlaceholderText(QStringLiteral("搜索素材名称"));
        connect(ui.search, &QLineEdit::returnPressed, this, &ServerFilesPanel::showChosenCategory);
    }
    if (ui.searchButton) {
        ui.searchButton->setIcon(QIcon(QStringLiteral(":/res/img2/search.png")));
        connect(ui.searchButton, &QPushButton::clicked, this,
                &ServerFilesPanel::showChosenCategory);
    }
    if (ui.refresh) {
        ui.refresh->setIcon(QIcon(QStringLiteral(":/res/img2/refresh.png")));
        connect(ui.refresh, &QPushButton::clicked, this, &ServerFilesPanel::refresh);
    }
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
    const QVariant chosen =
        ui.categories->currentIndex() >= 0 ? ui.categories->currentData() : QVariant();
    {
        // Blocked so that clearing and refilling do not fire currentIndexChanged once per step
        // with a half-built chooser; the single redraw follows below.
        QSignalBlocker quiet(ui.categories);
        ui.categories->clear();
        for (const ServerCategory &category : list)
            ui.categories->addItem(category.name, category.id);
        // Keeps the chosen id when the new list still has it, e.g. id 65 now at index 2 gives
        // index 2; otherwise the first category is chosen.
        const int kept = chosen.isValid() ? ui.categories->findData(chosen) : -1;
        ui.categories->setCurrentIndex(kept >= 0 ? kept : 0);
    }
    showChosenCategory();
}

void ServerFilesPanel::takeFiles(const QList<Hx2FileItemInfo> &files, bool firstReply)
{
    serverFiles = files;
    filesArrived = true;
    showChosenCategory();
    // A first reply downloads every file, even those already in the media folder.
    downloadMissing(firstReply);
}

void ServerFilesPanel::refresh()
{
    if (context.service)
        context.service->refreshServerFiles();
}

void ServerFilesPanel::downloadMissing(bool everyFile)
{
    // downloadRun turns null when the run's finished handler clears it; until then a new request
    // only leaves a mark.
    if (downloadRun) {
        downloadAgain = true;
        return;
    }
    const QString media = mediadirectory::settle(*context.profile);
    QStringList links;
    QList<qint64> sizes;
    for (const Hx2FileItemInfo &file : qAsConst(serverFiles)) {
        if (!everyFile) {
            // A file whose address gives no name is never downloaded here; e.g. .../a.mp4?sig=x is
            // looked for as media/a.mp4.
            const QString name = cacheFileName(file.path);
            if (name.isEmpty() || QFileInfo::exists(media + QLatin1Char('/') + name))
                continue;
        }
        links << file.path;
        sizes << file.size;
    }
    // With nothing missing no run starts, so neither mediaPathSettled nor downloadsFinished is
    // emitted; a first-reply run starts even on an empty list.
    if (!everyFile && links.isEmpty())
        return;
    Q_EMIT mediaPathSettled(media);
    startRun(links, sizes);
}

void ServerFilesPanel::startRun(const QStringList &links, const QList<qint64> &sizes)
{
    runStarted = true;
    downloadRun = new DownloadRun(links, mediadirectory::settle(*context.profile), this, sizes);
    connect(downloadRun, &DownloadRun::downloadFailed, this,
            [this](const QString &link) { Q_EMIT downloadFailed(link); });
    connect(downloadRun, &DownloadRun::finished, downloadRun, &QObject::deleteLater);
    // Runs after the deleteLater connection, which only posts the deletion; clearing the pointer
    // here lets the downloadMissing below start a new run instead of just marking again.
    connect(downloadRun, &DownloadRun::finished, this, [this] {
        downloadRun = nullptr; // on its way out
        Q_EMIT downloadsFinished();
        if (downloadAgain) {
            downloadAgain = false;
            downloadMissing(false);
        }
    });
    downloadRun->start();
}

void ServerFilesPanel::fetchMissing()
{
    // Before the first run has begun, it is still to come (and looks at
    // every file).
    if (runStarted)
        downloadMissing(false);
}

void ServerFilesPanel::reselectCategory()
{
    showChosenCategory();
}

void ServerFilesPanel::showChosenCategory()
{
    // Nothing to show before the service has listed the files.
    if (!ui.list || !filesArrived || ui.categories->currentIndex() < 0)
        return;
    const int id = ui.categories->currentData().toInt();
    const QString search = ui.search ? ui.search->text() : QString();
    // ServerFileFilter takes the category id and the search text and returns the matching files
    // numbered from 1.
    ui.list->show(ServerFileFilter(id, search).apply(serverFiles));
    // A new list starts at its top.
    for (QWidget *w = ui.list->rowsWidget(); w; w = w->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            // Found by walking up from the rows widget; the first QScrollArea met is scrolled and
            // the walk stops, and without one nothing scrolls.
            area->verticalScrollBar()->setValue(0);
            break;
        }
}
