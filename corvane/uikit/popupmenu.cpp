/*
 * Creates a frameless, translucent QMenu at least 100 pixels wide, with parent as its QObject
 * parent.
 */
#include "popupmenu.h"

#include <QMenu>

QMenu *newPopupMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setWindowFlags(menu->windowFlags() | Qt::FramelessWindowHint);
    menu->setAttribute(Qt::WA_TranslucentBackground);
    menu->setMinimumWidth(100);
    return menu;
}
