/*
 * Assembles the material side of the window from plain widgets owned by one form. The constructor
 * builds the show, the tabs over three empty pages, and the playback with its sound and play-mode
 * buttons. It then registers the server and local lists with the playback under their tabs. A test
 * that needs the web-page tab calls addWebPages afterwards; it reparents the web widgets and
 * builds a WebPagesPanel on the same playback.
 */
#pragma once

// For tests: the material side of the main window's form built from plain
// widgets, with the tabs, the show and the playback on it.

#include "filelistview.h"
#include "materialplayback.h"
#include "materialtabs.h"
#include "webpagespanel.h"

#include "show/show.h"
#include "uikit/themestore.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QWidget>

class ConfigStore;
class ProgramScene;

struct MaterialForm {
    explicit MaterialForm(ProgramScene *program, ConfigStore *store)
    {
        // Every button belongs to the form; all are checkable except sound and playMode, which act
        // as plain push buttons.
        for (QPushButton *b : {&server, &local, &web, &transparent, &material, &webFold,
                               &customFold, &sound, &playMode}) {
            b->setParent(&form);
            b->setCheckable(b != &playMode && b != &sound);
        }
        transparent.setChecked(true);
        // There is one page per tab index, so setCurrentTab can open server 0, local 1 and web 2.
        for (int i = 0; i < 3; ++i)
            pages->addWidget(new QWidget);
        for (QWidget *w : {&webPages, &customPages, &webRows, &customRows, &notice, &serverRows,
                           &localRows})
            w->setParent(&form);
        show = new Show(program, store, {320, 180}, &form);
        setter = &show->background();
        tabs = new MaterialTabs({pages, &server, &local, &web, &transparent, &material, &notice},
                                show, &form);
        playback = new MaterialPlayback(show, tabs, {&sound, &playMode}, &form);
        serverList = new FileListView(&serverRows, FileListView::fileRows(false), &form);
        localList = new FileListView(&localRows, FileListView::fileRows(true), &form);
        playback->addList(MaterialPlayback::ServerTab, serverList);
        playback->addList(MaterialPlayback::LocalTab, localList);
        form.show();
    }

    // The web-page tab on the form's web widgets, with pages from
    // context.store (and presets from context.service, when set), in the
    // program's theme.
    WebPagesPanel *addWebPages(PanelContext context)
    {
        // The rows go under their pages and both folds start checked before the panel is built on
        // them.
        addWeb.setParent(&form);
        webRows.setParent(&webPages);
        customRows.setParent(&customPages);
        webFold.setChecked(true);
        customFold.setChecked(true);
        // The window and theme are filled in here, so callers only supply the rest of the context.
        context.window = &form;
        context.themes = &ThemeStore::instance();
        webPanel = new WebPagesPanel(
            {&webFold, &webPages, &webRows, &customFold, &customPages, &customRows, &addWeb},
            playback, context, &form);
        return webPanel;
    }

    // This is declared first so it is destroyed last. The value members below are destroyed before
    // it and leave its child list, while the heap objects parented to it are deleted with it.
    QWidget form;
    QStackedWidget *pages = new QStackedWidget(&form);
    QPushButton server, local, web, transparent, material, webFold, customFold, sound, playMode,
        addWeb;
    QWidget webPages, customPages, webRows, customRows, notice, serverRows, localRows;
    Show *show;
    BackgroundSetter *setter;
    MaterialTabs *tabs;
    MaterialPlayback *playback;
    FileListView *serverList;
    FileListView *localList;
    // This stays null until addWebPages is called.
    WebPagesPanel *webPanel = nullptr;
};

