/*
 * Both functions empty layout slots and delete what they take out; replacePlaceholder needs the
 * placeholder's parent to have a layout.
 */
#include "layoutitems.h"

#include <QLayout>
#include <QWidget>

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void replacePlaceholder(QWidget *placeholder, QWidget *widget)
{
    QLayout *layout = placeholder->parentWidget()->layout();
    delete layout->replaceWidget(placeholder, widget);
    delete placeholder;
}
