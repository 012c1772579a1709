#include "localfilespanel.h"

#include "filelistview.h"
#include "materialtabs.h"

#include "store/configstore.h"

#include <QComboBox>

LocalFilesPanel::LocalFilesPanel(QComboBox *categories, FileListView *list, MaterialTabs *tabs,
                                 ConfigStore *store, QObject *parent)
    : QObject(parent), categories(categories), list(list), tabs(tabs), store(store)
{
    connect(categories, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &LocalFilesPanel::showChosenCategory);
}

void LocalFilesPanel::reload()
{
    {
        QSignalBlocker quiet(categories);
        categories->clear();
        for (const Hx2FileCategory &category : store->materials().categories)
            categories->addItem(category.name, category.id);
    }
    showChosenCategory();
}

void LocalFilesPanel::showChosenCategory()
{
    const QString category = categories->currentData().toString();
    QList<Hx2FileItemInfo> shown;
    for (const Hx2FileItemInfo &file : store->materials().local)
        if (file.categoryId == category)
            shown << file;
    list->show(shown);
    tabs->showLocalLibraryState(shown.isEmpty());
}
