/*
 * Builds the web-page tab on given widgets: a list of the service's preset pages and a list of the
 * operator's own pages, both registered with the material playback under WebTab, each in a section
 * its button folds. The add button runs a modal dialog whose accepted page is appended to the own
 * list. Removing an own page asks through context.presenter, releases the row from playback, drops
 * the page from the store's web list by id, saves, and only then removes the row.
 */
#include "webpagespanel.h"

#include "filelistview.h"
#include "hx2webdialog.h"
#include "hx2webfileitemwidget.h"
#include "materialplayback.h"

#include "service/servicecontroller.h"
#include "store/configstore.h"
#include "uikit/stylesheets.h"
#include "uikit/themestore.h"

#include <QIcon>
#include <QPushButton>

#include <util/base.h>

namespace {

// The button's checked state shows or hides the section and picks the icon; applying it once at
// the end makes the first look follow whatever state the button already has.
void makeFoldable(QPushButton *fold, QWidget *section, const QString &title)
{
    auto showOpen = [fold, section](bool open) {
        section->setVisible(open);
        fold->setIcon(QIcon(open ? QStringLiteral(":/res/img2/item_open.png")
                                 : QStringLiteral(":/res/img2/item_close.png")));
    };
    fold->setText(title);
    section->setMinimumHeight(200);
    fold->setCheckable(true);
    // The section is the receiver, so the connection ends with the section.
    QObject::connect(fold, &QPushButton::toggled, section, showOpen);
    showOpen(fold->isChecked());
}

} // namespace

// Every widget, context.store and context.themes are used without checks; only context.service may
// be null.
WebPagesPanel::WebPagesPanel(const Widgets &w, MaterialPlayback *playback,
                             const PanelContext &context, QObject *parent)
    : QObject(parent), widgets(w), playback(playback), context(context)
{
    makeFoldable(w.presetFold, w.presetSection, QStringLiteral("预设直播网站"));
    makeFoldable(w.customFold, w.customSection, QStringLiteral("自定义直播网站"));
    w.addButton->setText(QStringLiteral("添加直播网站"));
    w.addButton->setStyleSheet(stylesheets::addButtonStyle(context.themes->palette()));
    connect(w.addButton, &QPushButton::clicked, this, [this] {
        Hx2WebDialog *dialog = makeAddDialog();
        // exec blocks until the dialog closes; the page arrives during it through the dialog's
        // signal, so deleting the dialog afterwards loses nothing.
        dialog->exec();
        delete dialog;
    });

    presets = makeList(w.presetRows, false);
    custom = makeList(w.customRows, true);
    playback->addList(MaterialPlayback::WebTab, presets);
    playback->addList(MaterialPlayback::WebTab, custom);

    if (context.service)
        connect(context.service, &ServiceController::webPagesReceived, this,
                &WebPagesPanel::showPresets);
    custom->show(context.store->materials().web);
}

FileListView *WebPagesPanel::makeList(QWidget *rows, bool removable)
{
    auto *list = new FileListView(
        rows,
        [removable](const Hx2FileItemInfo &record, QWidget *parent) {
            auto *row = new Hx2WebFileItemWidget(record, parent);
            row->setRemovable(removable);
            return row;
        },
        this);
    // Runs for each new row; the cast relies on the factory above making every row an
    // Hx2WebFileItemWidget.
    connect(list, &FileListView::rowCreated, this, [this, removable](MaterialRow *row) {
        connect(static_cast<Hx2WebFileItemWidget *>(row), &Hx2WebFileItemWidget::openAction,
                this, &WebPagesPanel::pageBrowserRequested);
        if (removable)
            connect(row, &MaterialRow::removeAction, this, [this, row] { removePage(row); });
    });
    return list;
}

void WebPagesPanel::showPresets(const QList<Hx2FileItemInfo> &pages)
{
    servicePages = pages;
    presets->show(pages);
}

Hx2WebDialog *WebPagesPanel::makeAddDialog()
{
    auto *dialog = new Hx2WebDialog(QStringLiteral("添加网址"), context.store, context.window);
    dialog->setModal(true);
    connect(dialog, &Hx2WebDialog::addWebResourceItemAction, this,
            [this](const Hx2FileItemInfo &record) { custom->append(record); });
    return dialog;
}

void WebPagesPanel::removePage(MaterialRow *row)
{
    if (!context.presenter({context.window, QStringLiteral("删除网页"),
                            QStringLiteral("确认删除网页？"),
                            QStringLiteral(":/res/img2/warning.png"), true}))
        return;
    // The playback must let go of a row that is about to be removed: stopped when it plays,
    // unselected when it is only selected.
    if (playback->currentRow(MaterialPlayback::WebTab) == row)
        playback->stop(MaterialPlayback::WebTab, row);
    else if (playback->selectedRow(MaterialPlayback::WebTab) == row)
        playback->clearSelection(MaterialPlayback::WebTab);

    QList<Hx2FileItemInfo> &pages = context.store->materials().web;
    const QString id = row->info().id;
    // Only the first entry with the row's id is removed; with no match the store is unchanged, but
    // the row still goes.
    for (int i = 0; i < pages.size(); ++i) {
        if (pages[i].id == id) {
            pages.removeAt(i);
            break;
        }
    }
    if (!context.store->saveMaterials())
        blog(LOG_WARNING, "web page deleted for this run only: the material file was not written");
    custom->remove(row);
}
