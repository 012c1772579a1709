#pragma once

// The local files tab ("本地文件"): the category chooser and its add, edit
// and delete buttons, the rows of the chosen category (or the empty state
// when it has none), adding files from the disk, removing one, cleaning the
// category, the name search, and the order of the rows kept in the
// material file.

#include "uikit/panelcontext.h"

#include <QObject>
#include <QStringList>

#include <functional>

class FileListView;
struct Hx2FileCategory;
class Hx2GroupDiaog;
class MaterialPlayback;
class MaterialRow;
class MaterialTabs;
class QComboBox;
class QLineEdit;
class QPushButton;

class LocalFilesPanel : public QObject {
    Q_OBJECT

public:
    struct Widgets {
        QComboBox *categories = nullptr;
        QPushButton *addCategory = nullptr;
        QPushButton *editCategory = nullptr;
        QPushButton *deleteCategory = nullptr;
        QWidget *listArea = nullptr;   // holds the rows
        QWidget *emptyState = nullptr; // shown instead while there are none
        QPushButton *addFiles = nullptr;
        QPushButton *toolBarAdd = nullptr;
        QPushButton *clean = nullptr;
        QLineEdit *search = nullptr;
        QPushButton *searchButton = nullptr;
    };
    // Asks for the files to add (empty when the operator cancels).
    using FileChooser = std::function<QStringList(QWidget *parent)>;

    // context gives the store, the theme, the message presenter and the window.
    LocalFilesPanel(const Widgets &widgets, FileListView *list, MaterialTabs *tabs,
                    MaterialPlayback *playback, const PanelContext &context,
                    QObject *parent = nullptr);

    // Fills the chooser from the store and shows the chosen category.
    void reload();
    void setFileChooser(FileChooser chooser) { chooseFiles = std::move(chooser); }

    // The category dialogs (modal, deleted when closed); edit gives null
    // for the default category.
    Hx2GroupDiaog *addCategory();
    Hx2GroupDiaog *editCategory();
    // Asks, then removes the chosen category and its files.
    void deleteCategory();
    // Asks for files and adds them to the chosen category.
    void addFiles();
    void addFiles(const QStringList &paths);
    // Asks, then takes the row's file out of the local list.
    void removeFile(MaterialRow *row);
    // Asks, then removes the chosen category's files (local page only).
    void clean();
    // Shows the rows whose names match the search text.
    void search();
    // The rows were moved: the category's records follow their order.
    void followListOrder();

private:
    void showChosenCategory();
    void updateEmptyState();
    void fillChooser(const QString &chosenId);
    Hx2GroupDiaog *openCategoryDialog(const Hx2FileCategory *category, const QString &title);
    bool ask(const QString &title, const QString &text, const QString &icon = {},
             bool question = true) const;
    // Stops the background when the playing local row is one of ids.
    void stopIfPlaying(const QStringList &ids);

    Widgets widgets;
    FileListView *list;
    MaterialTabs *tabs;
    MaterialPlayback *playback;
    PanelContext context;
    FileChooser chooseFiles;
};
