#pragma once

// For the material tests: the material side of the main window's form built
// from plain widgets, with the tabs, the background setter, the playback
// and the server and local lists on it.

#include "backgroundsetter.h"
#include "filelistview.h"
#include "materialplayback.h"
#include "materialtabs.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QWidget>

class ProgramScene;
class ConfigStore;

// The material side of the main window's form, with the playback on it.
struct MaterialForm {
    explicit MaterialForm(ProgramScene *program, ConfigStore *store)
    {
        for (QPushButton *b : {&server, &local, &web, &transparent, &material, &webFold,
                               &customFold, &sound, &playMode}) {
            b->setParent(&form);
            b->setCheckable(b != &playMode && b != &sound);
        }
        transparent.setChecked(true);
        for (int i = 0; i < 3; ++i)
            pages->addWidget(new QWidget);
        for (QWidget *w : {&webPages, &customPages, &notice, &serverRows, &localRows})
            w->setParent(&form);
        tabs = new MaterialTabs({pages, &server, &local, &web, &transparent, &material, &webFold,
                                 &webPages, &customFold, &customPages, &notice},
                                &form);
        setter = new BackgroundSetter(program, {320, 180}, &form);
        playback = new MaterialPlayback(setter, tabs, store, {&sound, &playMode}, &form);
        serverList = new FileListView(&serverRows, FileListView::fileRows(false), &form);
        localList = new FileListView(&localRows, FileListView::fileRows(true), &form);
        playback->addList(MaterialPlayback::ServerTab, serverList);
        playback->addList(MaterialPlayback::LocalTab, localList);
        form.show();
    }

    QWidget form;
    QStackedWidget *pages = new QStackedWidget(&form);
    QPushButton server, local, web, transparent, material, webFold, customFold, sound, playMode;
    QWidget webPages, customPages, notice, serverRows, localRows;
    MaterialTabs *tabs;
    BackgroundSetter *setter;
    MaterialPlayback *playback;
    FileListView *serverList;
    FileListView *localList;
};
