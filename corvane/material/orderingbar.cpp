/*
 * Connects the four ordering buttons to move. move picks the row on the page shown, computes its
 * new index with target and asks that page's list to move it. On the server page the current row
 * is used when nothing is selected; on the local page only a selection moves, and each local move
 * emits localOrderChanged. The bar is hidden while the web-page tab is open.
 */
#include "orderingbar.h"

#include "filelistview.h"
#include "materialplayback.h"
#include "materialrow.h"
#include "materialtabs.h"

#include <QPushButton>

OrderingBar::OrderingBar(const Widgets &w, MaterialTabs *tabs, MaterialPlayback *playback,
                         FileListView *serverList, FileListView *localList, QObject *parent)
    : QObject(parent), widgets(w), tabs(tabs), playback(playback), serverList(serverList),
      localList(localList)
{
    const struct {
        QPushButton *button;
        Move move;
    } buttons[] = {
        {w.toTop, Move::ToTop}, {w.toBottom, Move::ToBottom}, {w.up, Move::Up}, {w.down, Move::Down}};
    for (const auto &b : buttons) {
        const Move m = b.move;
        connect(b.button, &QPushButton::clicked, this, [this, m] { move(m); });
    }
    connect(tabs, &MaterialTabs::currentTabChanged, this, &OrderingBar::showForTab);
    // This is set once here because currentTabChanged only reports later changes.
    showForTab(tabs->currentTab());
}

int OrderingBar::target(Move move, int from, int count)
{
    // A row not found in the list (indexOf gives -1) ends here with -1.
    if (from < 0 || from >= count)
        return -1;
    int to = from;
    switch (move) {
    case Move::ToTop:
        to = 0;
        break;
    case Move::ToBottom:
        to = count - 1;
        break;
    case Move::Up:
        to = from - 1;
        break;
    case Move::Down:
        to = from + 1;
        break;
    }
    // Moves that end where they began, or off the list, give -1. With 5 rows, Up from 0 gives -1,
    // ToBottom from 4 gives -1 and Down from 2 gives 3.
    return to == from || to < 0 || to >= count ? -1 : to;
}

void OrderingBar::move(Move move)
{
    const int tab = tabs->currentTab();
    MaterialRow *row = nullptr;
    FileListView *list = nullptr;
    if (tab == MaterialPlayback::ServerTab) {
        list = serverList;
        row = playback->selectedRow(MaterialPlayback::ServerTab);
        if (!row)
            row = playback->currentRow(MaterialPlayback::ServerTab);
    } else if (tab == MaterialPlayback::LocalTab) {
        list = localList;
        row = playback->selectedRow(MaterialPlayback::LocalTab);
    }
    // On the web tab neither list is chosen, so nothing moves.
    if (!row || !list)
        return;
    const QList<MaterialRow *> rows = list->rows();
    const int to = target(move, rows.indexOf(row), rows.size());
    if (to < 0)
        return;
    list->move(row, to);
    if (list == localList)
        Q_EMIT localOrderChanged();
}

void OrderingBar::showForTab(int tab)
{
    widgets.bar->setVisible(tab != MaterialPlayback::WebTab);
}
