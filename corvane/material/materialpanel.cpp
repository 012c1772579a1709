/*
 * Builds the material controllers over the panel's form and wires them together. Both file lists
 * feed MaterialPlayback, which asks ServerFilesPanel for missing files and hears back when
 * downloads finish or fail. Ordering changes go to the local files, and a web page's open request
 * opens the page browser. serverFiles is held by a unique_ptr and can be dropped early by
 * endDownloads; the other controllers are Qt children of the panel.
 */
#include "materialpanel.h"

#include "ui_materialpanel.h"

#include "filelistview.h"
#include "hx2webdialog2.h"
#include "localfilespanel.h"
#include "materialplayback.h"
#include "materialtabs.h"
#include "orderingbar.h"
#include "serverfilespanel.h"
#include "webpagespanel.h"

#include "base/outsideaddress.h"
#include "show/backgroundsetter.h"
#include "show/show.h"

#include <obs-browser/obsbrowsercontract.h>
#include <obs.hpp>

#include <QLineEdit>
#include <QScrollArea>

#include <string>

MaterialPanel::MaterialPanel(const PanelContext &context, const ModeButtons &mode, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::MaterialPanel>()), context(context)
{
    ui->setupUi(this);
    // The window's style sheet paints its background, as a plain widget's.
    setAttribute(Qt::WA_StyledBackground);
    // The sound toggle waits for a background.
    ui->voiceButton->setEnabled(false);

    Show *show = context.show;
    auto *tabs =
        new MaterialTabs({ui->stackedWidget, ui->serverFileButton, ui->localFileButton,
                          ui->webFileButton, mode.transparent, mode.material, ui->localNoneWidget},
                         show, this);
    auto *serverList =
        new FileListView(ui->serverFileAreaContents, FileListView::fileRows(false), this);
    auto *localList =
        new FileListView(ui->localFileAreaContents, FileListView::fileRows(true), this);
    // The server files panel gets no Qt parent; the unique_ptr alone owns it, so endDownloads can
    // destroy it at any time.
    serverFiles = std::make_unique<ServerFilesPanel>(
        ServerFilesPanel::Widgets{ui->serverFileComboBox, serverList, ui->serverSearchLineEdit,
                                  ui->serverSearchButton, ui->serverFileRefreshButton},
        context);
    // Playback must exist before addList and before the web, local and ordering controllers, since
    // each of them is handed it.
    materialPlayback = new MaterialPlayback(show, tabs, {ui->voiceButton, ui->circleButton}, this);
    materialPlayback->addList(MaterialPlayback::ServerTab, serverList);
    materialPlayback->addList(MaterialPlayback::LocalTab, localList);
    // The service's page list fills the presets.
    auto *webPages = new WebPagesPanel(
        {ui->webFileFoldButton, ui->webFileArea, ui->webFileAreaContents,
         ui->webFileCustomFoldButton, ui->webFileArea2, ui->webFileArea2Contents, ui->addWebButton},
        materialPlayback, context, this);
    connect(webPages, &WebPagesPanel::pageBrowserRequested, this, &MaterialPanel::openPageBrowser);
    localFiles = new LocalFilesPanel(
        {ui->localCategoryComboBox, ui->localCategoryAddButton, ui->localCategoryEditButton,
         ui->localCategoryDelButton, ui->localFileArea, ui->localNoneWidget, ui->addLocalFileButton,
         ui->documentButton, ui->cleanButton, ui->localSearchLineEdit, ui->localSearchButton},
        localList, tabs, materialPlayback, context, this);
    auto *ordering = new OrderingBar({ui->operationDirectionWidget, ui->toTopButton,
                                      ui->toBottomButton, ui->upButton, ui->downButton},
                                     tabs, materialPlayback, serverList, localList, this);
    connect(ordering, &OrderingBar::localOrderChanged, localFiles,
            &LocalFilesPanel::followListOrder);
    // A settled media path goes straight to the show's background, bypassing playback.
    connect(serverFiles.get(), &ServerFilesPanel::mediaPathSettled, show,
            [show](const QString &path) { show->background().setMediaPath(path); });
    connect(serverFiles.get(), &ServerFilesPanel::downloadsFinished, materialPlayback,
            &MaterialPlayback::downloadsFinished);
    connect(serverFiles.get(), &ServerFilesPanel::downloadFailed, materialPlayback,
            &MaterialPlayback::downloadFailed);
    // This closes the download loop: a play that must wait emits downloadWanted, fetchMissing
    // starts the fetch, and downloadsFinished or downloadFailed report back to playback.
    connect(materialPlayback, &MaterialPlayback::downloadWanted, serverFiles.get(),
            &ServerFilesPanel::fetchMissing);
}

MaterialPanel::~MaterialPanel() = default;

void MaterialPanel::reloadLocalFiles() { localFiles->reload(); }

void MaterialPanel::relistServerFiles()
{
    // After endDownloads the pointer is null, so relisting quietly does nothing.
    if (serverFiles)
        serverFiles->reselectCategory();
}

// Destroying the QObject also drops every connection wired to it in the constructor, so playback's
// download requests go nowhere afterwards.
void MaterialPanel::endDownloads() { serverFiles.reset(); }

QScrollArea *MaterialPanel::letPagesScroll()
{
    QWidget *pages = ui->stackedWidget;
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("materialPagesScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // The scroll area takes the pages' size policy, so the layout sizes it as it sized the pages.
    scroll->setSizePolicy(pages->sizePolicy());
    // replaceWidget hands back the layout item that held the pages; the layout no longer owns it,
    // so it is deleted here. setWidget then takes the pages into the scroll area.
    delete layout()->replaceWidget(pages, scroll);
    scroll->setWidget(pages);
    pages->setAutoFillBackground(false); // the panel's background shows through
    return scroll;
}

void MaterialPanel::styleControls(const QString &comboBoxStyle, const QString &separatorStyle)
{
    ui->serverFileComboBox->setStyleSheet(comboBoxStyle);
    ui->localCategoryComboBox->setStyleSheet(comboBoxStyle);
    ui->label_5->setStyleSheet(separatorStyle);
}

void MaterialPanel::setPlaceholderColour(const QColor &colour)
{
    for (QLineEdit *search : {ui->serverSearchLineEdit, ui->localSearchLineEdit}) {
        QPalette p = search->palette();
        p.setColor(QPalette::PlaceholderText, colour);
        search->setPalette(p);
    }
}

void MaterialPanel::openPageBrowser()
{
    Show *show = context.show;
    // Without a show or a background there is no source to inspect.
    if (!show || !show->background().hasBackground())
        return;
    obs_source_t *page = show->background().source();
    // Only a browser source carries a page URL in its settings.
    if (std::string(obs_source_get_id(page)) != obsbrowser::sourceId)
        return;
    // Only a page of the web is handed to the operator to use.
    OBSDataAutoRelease settings = obs_source_get_settings(page);
    // An empty result from webAddress means the URL is not accepted, and no browser opens.
    if (outsideaddress::webAddress(
            QString::fromUtf8(obs_data_get_string(settings, obsbrowser::url)), "page browser")
            .isEmpty())
        return;
    // exec runs the dialog modally, so this call returns only when the operator closes it.
    Hx2WebDialog2 browser(page);
    browser.exec();
}
