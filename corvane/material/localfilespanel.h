#pragma once

// The operator's local files: the category chooser and the rows of the
// chosen category, or the empty-library notice when it has none.

#include <QObject>

class ConfigStore;
class FileListView;
class MaterialTabs;
class QComboBox;

class LocalFilesPanel : public QObject {
    Q_OBJECT

public:
    LocalFilesPanel(QComboBox *categories, FileListView *list, MaterialTabs *tabs,
                    ConfigStore *store, QObject *parent = nullptr);

    // Fills the chooser from the store and shows the chosen category.
    void reload();

private:
    void showChosenCategory();

    QComboBox *categories;
    FileListView *list;
    MaterialTabs *tabs;
    ConfigStore *store;
};
