#pragma once

// The web-page tab: the service's preset pages and the pages the operator
// added, each in a foldable section, played through the material playback;
// adding a page ("添加直播网站") and deleting an added one.

#include "store/materiallibrary.h"
#include "uikit/panelcontext.h"

#include <QList>
#include <QObject>

class FileListView;
class Hx2WebDialog;
class MaterialPlayback;
class MaterialRow;
class QPushButton;

class WebPagesPanel : public QObject {
    Q_OBJECT

public:
    struct Widgets {
        QPushButton *presetFold = nullptr;
        QWidget *presetSection = nullptr; // shown or hidden by presetFold
        QWidget *presetRows = nullptr;    // holds the rows
        QPushButton *customFold = nullptr;
        QWidget *customSection = nullptr;
        QWidget *customRows = nullptr;
        QPushButton *addButton = nullptr;
    };

    // Shows the operator's pages from context.store at once; the presets
    // come with the service's page list. context.themes colours the add
    // button.
    WebPagesPanel(const Widgets &widgets, MaterialPlayback *playback, const PanelContext &context,
                  QObject *parent = nullptr);

    FileListView *presetList() const { return presets; }
    FileListView *customList() const { return custom; }
    const QList<Hx2FileItemInfo> &presetPages() const { return servicePages; }

    // Opens the dialog that adds a page (modal when run with exec()).
    Hx2WebDialog *makeAddDialog();

public Q_SLOTS:
    void showPresets(const QList<Hx2FileItemInfo> &pages);
    // Asks, then deletes an added page: it stops first when it plays.
    void removePage(MaterialRow *row);

Q_SIGNALS:
    // The playing row's open button: the page browser is wanted.
    void pageBrowserRequested();

private:
    FileListView *makeList(QWidget *rows, bool removable);

    Widgets widgets;
    MaterialPlayback *playback;
    PanelContext context;
    FileListView *presets;
    FileListView *custom;
    QList<Hx2FileItemInfo> servicePages;
};
