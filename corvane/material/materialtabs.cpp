/*
 * Binds the material panel's widgets to the show. Each of the three tab buttons opens its page of
 * the stack. The two background buttons set the show's mode and are rechecked from that mode
 * whenever it changes, so exactly one of them stays checked, even after a second click on a
 * checked button.
 */
#include "materialtabs.h"

#include "show/show.h"

#include <QPushButton>
#include <QStackedWidget>

MaterialTabs::MaterialTabs(const Widgets &w, Show *show, QObject *parent)
    : QObject(parent), widgets(w), show(show)
{
    const QList<QPushButton *> tabs{w.serverTab, w.localTab, w.webTab};
    // i is captured by value, so button i opens page i: server 0, local 1, web 2.
    for (int i = 0; i < tabs.size(); ++i)
        connect(tabs[i], &QPushButton::clicked, this, [this, i] { setCurrentTab(i); });

    showMode();
    connect(show, &Show::modeChanged, this, &MaterialTabs::showMode);
    connect(w.transparentBackground, &QPushButton::clicked, this, [this] {
        this->show->setMode(Show::Mode::Transparent);
        showMode(); // a second click leaves it chosen
    });
    connect(w.materialBackground, &QPushButton::clicked, this, [this] {
        this->show->setMode(Show::Mode::Material);
        showMode();
        Q_EMIT materialBackgroundPressed();
    });
}

void MaterialTabs::showMode()
{
    // The buttons are one choice.
    const bool transparent = show->mode() == Show::Mode::Transparent;
    widgets.transparentBackground->setChecked(transparent);
    widgets.materialBackground->setChecked(!transparent);
}

void MaterialTabs::setCurrentTab(int tab)
{
    const QList<QPushButton *> tabs{widgets.serverTab, widgets.localTab, widgets.webTab};
    // Indexes outside the three tabs are ignored, leaving the buttons and the page as they are.
    if (tab < 0 || tab >= tabs.size())
        return;
    for (int j = 0; j < tabs.size(); ++j)
        tabs[j]->setChecked(j == tab);
    // This is computed before switching, so reopening the shown tab rechecks its button without
    // emitting currentTabChanged.
    const bool changed = widgets.pages->currentIndex() != tab;
    widgets.pages->setCurrentIndex(tab);
    if (changed)
        Q_EMIT currentTabChanged(tab);
}

int MaterialTabs::currentTab() const
{
    return widgets.pages->currentIndex();
}

void MaterialTabs::showLocalLibraryState(bool empty)
{
    widgets.localEmptyNotice->setVisible(empty);
}
