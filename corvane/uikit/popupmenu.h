#pragma once

// The program's drop-down and context menus: frameless, see-through around
// their rounded body (the style sheet draws it), at least 100 pixels wide.

class QMenu;
class QWidget;

QMenu *newPopupMenu(QWidget *parent);
