#include "materialtabs.h"

#include <QPushButton>
#include <QStackedWidget>

MaterialTabs::MaterialTabs(const Widgets &w, QObject *parent) : QObject(parent), widgets(w)
{
    for (QWidget *list : {w.webPages, w.customPages})
        list->setMinimumHeight(200);
    connect(w.webPagesFold, &QPushButton::toggled, w.webPages, &QWidget::setVisible);
    connect(w.customPagesFold, &QPushButton::toggled, w.customPages, &QWidget::setVisible);

    const QList<QPushButton *> tabs{w.serverTab, w.localTab, w.webTab};
    for (int i = 0; i < tabs.size(); ++i)
        connect(tabs[i], &QPushButton::clicked, this, [this, tabs, i] {
            for (int j = 0; j < tabs.size(); ++j)
                tabs[j]->setChecked(j == i);
            widgets.pages->setCurrentIndex(i);
        });

    QPushButton *transparent = w.transparentBackground;
    QPushButton *material = w.materialBackground;
    connect(transparent, &QPushButton::clicked, this, [transparent, material] {
        material->setChecked(false);
        transparent->setChecked(true);
    });
    connect(material, &QPushButton::clicked, this, [transparent, material] {
        transparent->setChecked(false);
        material->setChecked(true);
    });
}

int MaterialTabs::currentTab() const
{
    return widgets.pages->currentIndex();
}

void MaterialTabs::showLocalLibraryState(bool empty)
{
    widgets.localEmptyNotice->setVisible(empty);
}
