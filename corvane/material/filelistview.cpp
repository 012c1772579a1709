#include "filelistview.h"

#include "hx2fileitemwidget.h"

#include <QVBoxLayout>

FileListView::FileListView(QWidget *container, bool removable, QObject *parent)
    : QObject(parent),
      container(container),
      layout(qobject_cast<QVBoxLayout *>(container->layout())),
      removable(removable)
{
    if (!layout) {
        layout = new QVBoxLayout(container);
        layout->addStretch();
    }
    layout->setAlignment(Qt::AlignTop);
}

void FileListView::removeRows()
{
    for (const QPointer<Hx2FileItemWidget> &row : qAsConst(shown))
        delete row.data();
    shown.clear();
}

void FileListView::show(const QList<Hx2FileItemInfo> &records)
{
    removeRows();
    // Rows go above what the layout ends with.
    const int end = qMax(0, layout->count() - 1);
    int position = 0;
    for (Hx2FileItemInfo record : records) {
        record.position = ++position;
        auto *row = new Hx2FileItemWidget(record, container);
        row->setRemovable(removable);
        layout->insertWidget(end + position - 1, row);
        shown << row;
        Q_EMIT rowCreated(row);
    }
    built = true;
    Q_EMIT rebuilt();
}

QList<Hx2FileItemWidget *> FileListView::rows() const
{
    QList<Hx2FileItemWidget *> list;
    for (const QPointer<Hx2FileItemWidget> &row : shown)
        if (row)
            list << row;
    return list;
}
