#include "materialtabs.h"

#include <QPushButton>
#include <QStackedWidget>

MaterialTabs::MaterialTabs(const Widgets &w, QObject *parent) : QObject(parent), widgets(w)
{
    const QList<QPushButton *> tabs{w.serverTab, w.localTab, w.webTab};
    for (int i = 0; i < tabs.size(); ++i)
        connect(tabs[i], &QPushButton::clicked, this, [this, i] { setCurrentTab(i); });

    bgType = w.materialBackground->isChecked() ? 1 : 0;
    connect(w.transparentBackground, &QPushButton::clicked, this, [this] { setBackgroundType(0); });
    connect(w.materialBackground, &QPushButton::clicked, this, [this] {
        setBackgroundType(1);
        Q_EMIT materialBackgroundPressed();
    });
}

void MaterialTabs::setCurrentTab(int tab)
{
    const QList<QPushButton *> tabs{widgets.serverTab, widgets.localTab, widgets.webTab};
    if (tab < 0 || tab >= tabs.size())
        return;
    for (int j = 0; j < tabs.size(); ++j)
        tabs[j]->setChecked(j == tab);
    const bool changed = widgets.pages->currentIndex() != tab;
    widgets.pages->setCurrentIndex(tab);
    if (changed)
        Q_EMIT currentTabChanged(tab);
}

void MaterialTabs::setBackgroundType(int type)
{
    // The buttons are one choice: a second click leaves it chosen.
    widgets.transparentBackground->setChecked(type == 0);
    widgets.materialBackground->setChecked(type == 1);
    if (type == bgType)
        return;
    bgType = type;
    Q_EMIT backgroundTypeChanged(type);
}

int MaterialTabs::currentTab() const
{
    return widgets.pages->currentIndex();
}

void MaterialTabs::showLocalLibraryState(bool empty)
{
    widgets.localEmptyNotice->setVisible(empty);
}
