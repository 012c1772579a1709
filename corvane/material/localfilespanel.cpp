/*
 * Runs the local-files tab: a category chooser, the file list for the chosen category, and the
 * commands that change them. Each change edits the store's MaterialLibrary, writes it with
 * saveMaterials and redraws the view. fillChooser refills the chooser and hands over to
 * showChosenCategory, which puts the chosen category's records into FileListView, reapplies the
 * search text and updates the empty state. Rows are wired to removeFile as the list creates them.
 * Deleting or cleaning first stops the local tab's playback if the playing row's record is among
 * those removed.
 */
#include "localfilespanel.h"

#include "categoryrules.h"
#include "filelistview.h"
#include "hx2groupdiaog.h"
#include "locallibraryrules.h"
#include "materialplayback.h"
#include "materialrow.h"
#include "materialtabs.h"
#include "mediaprobe.h"

#include "store/configstore.h"
#include "uikit/stylesheets.h"
#include "uikit/themestore.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace {

QString defaultCategory()
{
    return QLatin1String(MaterialLibrary::defaultCategoryId);
}

// Returns an empty list when the operator cancels the file chooser.
QStringList askForFiles(QWidget *parent)
{
    return QFileDialog::getOpenFileNames(
        parent, QStringLiteral("选择文件(可多选)"), QDir::currentPath(),
        QStringLiteral("视频和图片文件 (*.mp4 *.png *.webm *.jpeg *.jpg *.flv)"));
}

} // namespace

LocalFilesPanel::LocalFilesPanel(const Widgets &w, FileListView *list, MaterialTabs *tabs,
                                 MaterialPlayback *playback, const PanelContext &context,
                                 QObject *parent)
    : QObject(parent), widgets(w), list(list), tabs(tabs), playback(playback), context(context),
      chooseFiles(askForFiles)
{
    connect(w.categories, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &LocalFilesPanel::showChosenCategory);
    connect(w.addCategory, &QPushButton::clicked, this, &LocalFilesPanel::addCategory);
    connect(w.editCategory, &QPushButton::clicked, this, &LocalFilesPanel::editCategory);
    connect(w.deleteCategory, &QPushButton::clicked, this, &LocalFilesPanel::deleteCategory);
    // Both add buttons share the no-argument addFiles; QOverload picks it over addFiles(paths).
    for (QPushButton *add : {w.addFiles, w.toolBarAdd})
        connect(add, &QPushButton::clicked, this, QOverload<>::of(&LocalFilesPanel::addFiles));
    connect(w.clean, &QPushButton::clicked, this, &LocalFilesPanel::clean);
    connect(w.search, &QLineEdit::returnPressed, this, &LocalFilesPanel::search);
    connect(w.searchButton, &QPushButton::clicked, this, &LocalFilesPanel::search);
    // Wiring each row as the list creates it means rows from any later show or append also reach
    // removeFile.
    connect(list, &FileListView::rowCreated, this, [this](MaterialRow *row) {
        connect(row, &MaterialRow::removeAction, this, [this, row] { removeFile(row); });
    });

    w.search->setPlaceholderText(QStringLiteral("搜索素材名称"));
    w.addFiles->setText(QStringLiteral("添加文件"));
    w.addFiles->setStyleSheet(stylesheets::addButtonStyle(context.themes->palette()));
}

void LocalFilesPanel::reload()
{
    // Keeps the chosen category across a reload.
    fillChooser(widgets.categories->currentData().toString());
}

void LocalFilesPanel::fillChooser(const QString &chosenId)
{
    {
        // Signals are blocked while the chooser is refilled, so clear and addItem do not fire
        // showChosenCategory at every step; it runs once after the block ends.
        QSignalBlocker quiet(widgets.categories);
        widgets.categories->clear();
        for (const Hx2FileCategory &category : context.store->materials().categories)
            widgets.categories->addItem(category.name, category.id);
        // findData gives -1 for an id that is absent, such as a deleted category, and qMax turns
        // that into 0, the first category.
        widgets.categories->setCurrentIndex(qMax(0, widgets.categories->findData(chosenId)));
    }
    showChosenCategory();
}

void LocalFilesPanel::showChosenCategory()
{
    const QString category = widgets.categories->currentData().toString();
    QList<Hx2FileItemInfo> shown;
    for (const Hx2FileItemInfo &file : context.store->materials().local)
        if (file.categoryId == category)
            shown << file;
    list->show(shown);
    search();
    updateEmptyState();
}

void LocalFilesPanel::updateEmptyState()
{
    // Hidden rows count here, so a search that hides every row does not make the list empty.
    const bool empty = list->rows().isEmpty();
    widgets.listArea->setVisible(!empty);
    tabs->showLocalLibraryState(empty);
}

bool LocalFilesPanel::ask(const QString &title, const QString &text, const QString &icon,
                          bool question) const
{
    MessageRequest request;
    request.parent = context.window;
    request.title = title;
    request.text = text;
    request.icon = icon;
    request.question = question;
    return context.presenter(request);
}

Hx2GroupDiaog *LocalFilesPanel::openCategoryDialog(const Hx2FileCategory *category,
                                                   const QString &title)
{
    // WA_DeleteOnClose frees the dialog when it closes; the returned pointer is valid only until
    // then.
    auto *dialog = new Hx2GroupDiaog(context.store, category, title, context.window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    // After a save, whether adding or renaming, the chooser is rebuilt from the store with the
    // saved category chosen.
    connect(dialog, &Hx2GroupDiaog::addGroupAction, this,
            [this](const Hx2FileCategory &saved) { fillChooser(saved.id); });
    dialog->show();
    return dialog;
}

Hx2GroupDiaog *LocalFilesPanel::addCategory()
{
    return openCategoryDialog(nullptr, QStringLiteral("添加分组"));
}

Hx2GroupDiaog *LocalFilesPanel::editCategory()
{
    const QString id = widgets.categories->currentData().toString();
    // Nothing is edited when no category is chosen or the default one is; the caller then gets
    // null.
    if (id.isEmpty() || id == defaultCategory())
        return nullptr;
    const Hx2FileCategory current{id, widgets.categories->currentText()};
    return openCategoryDialog(&current, QStringLiteral("修改分组"));
}

void LocalFilesPanel::deleteCategory()
{
    const QString id = widgets.categories->currentData().toString();
    if (id.isEmpty())
        return;
    // The default category gets a plain notice (question false) instead of a confirmation.
    if (id == defaultCategory()) {
        ask(QStringLiteral("删除分组"), QStringLiteral("默认分组不能删除"), {}, false);
        return;
    }
    if (!ask(QStringLiteral("删除分组"), QStringLiteral("确认删除分组及组内全部文件？")))
        return;
    MaterialLibrary &library = context.store->materials();
    // The removed records' ids come back so the playing row can be checked against them.
    stopIfPlaying(LocalLibraryRules::removeCategoryRecords(library.local, id));
    // Walked backwards so that removeAt does not shift entries still to be checked; every entry
    // with this id is removed.
    for (int i = library.categories.size() - 1; i >= 0; --i)
        if (library.categories[i].id == id)
            library.categories.removeAt(i);
    context.store->saveMaterials();
    // The chooser returns to the default category, since the deleted one no longer exists.
    fillChooser(defaultCategory());
}

void LocalFilesPanel::stopIfPlaying(const QStringList &ids)
{
    MaterialRow *current = playback->currentRow(MaterialPlayback::LocalTab);
    if (current && ids.contains(current->info().id))
        playback->stop(MaterialPlayback::LocalTab, current);
}

void LocalFilesPanel::addFiles()
{
    const QStringList paths = chooseFiles(context.window);
    // A cancelled chooser adds nothing.
    if (!paths.isEmpty())
        addFiles(paths);
}

void LocalFilesPanel::addFiles(const QStringList &paths)
{
    MaterialLibrary &library = context.store->materials();
    // taken checks every local record in any category, including ones added earlier in this loop,
    // so unusedId keeps drawing ids until one is new.
    const auto taken = [&library](const QString &id) {
        for (const Hx2FileItemInfo &file : library.local)
            if (file.id == id)
                return true;
        return false;
    };
    for (const QString &path : paths) {
        const QFileInfo file(path);
        Hx2FileItemInfo record;
        record.id = unusedId([] { return generateId(QStringLiteral("local"), 10); }, taken);
        // baseName drops everything from the first dot onward, so "clip.final.mp4" is named
        // "clip".
        record.name = file.baseName();
        record.path = file.absoluteFilePath();
        record.categoryId = widgets.categories->currentData().toString();
        record.sec = MediaProbe::durationSeconds(record.path);
        library.local << record;
        // The material file is written once per file, not once per batch.
        context.store->saveMaterials();
        list->append(record);
    }
    // The filter is reapplied so that new rows not matching the search are hidden.
    search();
    updateEmptyState();
}

void LocalFilesPanel::removeFile(MaterialRow *row)
{
    // Copied because the row is removed from the list further down.
    const Hx2FileItemInfo record = row->info();
    if (!ask(QStringLiteral("删除文件"),
             QStringLiteral("确认将素材 【%1】 从本地文件列表移除吗？").arg(record.name),
             QStringLiteral(":/res/img2/info.png")))
        return;
    // Playback is stopped and the selection cleared before the row is removed, so playback is left
    // holding no removed row.
    if (playback->currentRow(MaterialPlayback::LocalTab) == row)
        playback->stop(MaterialPlayback::LocalTab, row);
    if (playback->selectedRow(MaterialPlayback::LocalTab) == row)
        playback->clearSelection(MaterialPlayback::LocalTab);
    MaterialLibrary &library = context.store->materials();
    for (int i = library.local.size() - 1; i >= 0; --i)
        if (library.local[i].id == record.id)
            library.local.removeAt(i);
    list->remove(row);
    context.store->saveMaterials();
    updateEmptyState();
}

void LocalFilesPanel::clean()
{
    // Acts only while the local tab is current.
    if (tabs->currentTab() != MaterialPlayback::LocalTab)
        return;
    if (!ask(QStringLiteral("清理文件"), QStringLiteral("确认清理本地文件？")))
        return;
    // A playing file that is cleaned away stops playing.
    const QString category = widgets.categories->currentData().toString();
    stopIfPlaying(LocalLibraryRules::removeCategoryRecords(context.store->materials().local,
                                                           category));
    // Every row goes, hidden ones too, because the whole category was cleared from the store.
    for (MaterialRow *row : list->rows())
        list->remove(row);
    context.store->saveMaterials();
    updateEmptyState();
}

void LocalFilesPanel::search()
{
    const QString text = widgets.search->text();
    for (MaterialRow *row : list->rows())
        row->setVisible(LocalLibraryRules::nameMatches(row->info().name, text));
}

// Writes the list's current row order back into the chosen category's records, then saves.
void LocalFilesPanel::followListOrder()
{
    QStringList ids;
    for (MaterialRow *row : list->rows())
        ids << row->info().id;
    LocalLibraryRules::reorderCategory(context.store->materials().local,
                                       widgets.categories->currentData().toString(), ids);
    context.store->saveMaterials();
}
