#include "filelistview.h"

#include "hx2fileitemwidget.h"

#include <QVBoxLayout>

FileListView::RowFactory FileListView::fileRows(bool removable)
{
    return [removable](const Hx2FileItemInfo &record, QWidget *parent) {
        auto *row = new Hx2FileItemWidget(record, parent);
        row->setRemovable(removable);
        return row;
    };
}

FileListView::FileListView(QWidget *container, RowFactory makeRow, QObject *parent)
    : QObject(parent),
      container(container),
      layout(qobject_cast<QVBoxLayout *>(container->layout())),
      makeRow(std::move(makeRow))
{
    if (!layout) {
        layout = new QVBoxLayout(container);
        layout->addStretch();
    }
    layout->setAlignment(Qt::AlignTop);
}

void FileListView::removeRows()
{
    for (const QPointer<MaterialRow> &row : qAsConst(shown))
        delete row.data();
    shown.clear();
}

void FileListView::show(const QList<Hx2FileItemInfo> &records)
{
    // Rows taken from and added to a shown list are hidden, shown and
    // repainted one by one, which grows faster than the list; with the
    // holder hidden in between (within one pass of the event loop, nothing
    // is painted meanwhile) they are shown together.
    const bool wasShown = container->isVisible();
    if (wasShown)
        container->hide();
    removeRows();
    // Rows go above what the layout ends with; one pass, no renumbering.
    const int end = qMax(0, layout->count() - 1);
    int position = 0;
    for (Hx2FileItemInfo record : records) {
        record.position = ++position;
        MaterialRow *row = makeRow(record, container);
        layout->insertWidget(end + position - 1, row);
        shown << row;
        Q_EMIT rowCreated(row);
    }
    if (wasShown)
        container->show();
    built = true;
    Q_EMIT rebuilt();
}

MaterialRow *FileListView::append(Hx2FileItemInfo record)
{
    const QList<MaterialRow *> current = rows();
    record.position = current.size() + 1;
    MaterialRow *row = makeRow(record, container);
    const int at = current.isEmpty() ? qMax(0, layout->count() - 1)
                                     : layout->indexOf(current.last()) + 1;
    layout->insertWidget(at, row);
    shown << row;
    Q_EMIT rowCreated(row);
    return row;
}

void FileListView::remove(MaterialRow *row)
{
    // The row may be the one asking (its remove button): it goes once its
    // signal has returned.
    shown.removeAll(row);
    layout->removeWidget(row);
    row->hide();
    row->deleteLater();
    renumber();
}

void FileListView::move(MaterialRow *row, int to)
{
    QList<MaterialRow *> current = rows();
    const int from = current.indexOf(row);
    if (from < 0)
        return;
    to = qBound(0, to, current.size() - 1);
    if (to == from)
        return;
    const int first = layout->indexOf(current.first());
    layout->removeWidget(row);
    layout->insertWidget(first + to, row);
    current.move(from, to);
    shown.clear();
    for (MaterialRow *r : current)
        shown << r;
    renumber();
}

void FileListView::renumber()
{
    int position = 0;
    for (MaterialRow *row : rows())
        row->setPosition(++position);
}

QList<MaterialRow *> FileListView::rows() const
{
    QList<MaterialRow *> list;
    for (const QPointer<MaterialRow> &row : shown)
        if (row)
            list << row;
    return list;
}
