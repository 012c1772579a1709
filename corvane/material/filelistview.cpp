#include "filelistview.h"

#include "hx2fileitemwidget.h"

#include <QElapsedTimer>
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
    batchTimer.setSingleShot(true);
    batchTimer.setInterval(batchPauseMs);
    connect(&batchTimer, &QTimer::timeout, this, &FileListView::makeBatch);
}

void FileListView::removeRows()
{
    batchTimer.stop();
    pending.clear();
    layout->setEnabled(true);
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
    firstIndex = qMax(0, layout->count() - 1);
    pending = records;
    makeRows(batched ? rowsAtOnce : pending.size());
    if (wasShown)
        container->show();
    built = true;
    if (pending.isEmpty()) {
        finishBuild();
        return;
    }
    // The rows to come wait hidden, out of the layout's reckoning (else
    // every batch lays out the whole list again), and are shown together
    // when the last exists.
    layout->activate();
    layout->setEnabled(false);
    batchTimer.start();
}

void FileListView::makeRows(int count)
{
    for (int i = 0; i < count && !pending.isEmpty(); ++i) {
        Hx2FileItemInfo record = pending.takeFirst();
        record.position = shown.size() + 1;
        MaterialRow *row = makeRow(record, container);
        if (!layout->isEnabled())
            row->hide();
        layout->insertWidget(firstIndex + shown.size(), row);
        shown << row;
        Q_EMIT rowCreated(row);
    }
}

void FileListView::makeBatch()
{
    QElapsedTimer spent;
    spent.start();
    while (!pending.isEmpty() && spent.elapsed() < batchBudgetMs)
        makeRows(1);
    if (pending.isEmpty())
        finishBuild();
    else
        batchTimer.start();
}

void FileListView::makeRemainingRows()
{
    if (pending.isEmpty())
        return;
    batchTimer.stop();
    makeRows(pending.size());
    finishBuild();
}

void FileListView::finishBuild()
{
    if (!layout->isEnabled()) {
        const bool wasShown = container->isVisible();
        if (wasShown)
            container->hide();
        for (const QPointer<MaterialRow> &row : qAsConst(shown))
            row->show();
        layout->setEnabled(true);
        if (wasShown)
            container->show();
    }
    Q_EMIT rebuilt();
}

MaterialRow *FileListView::append(Hx2FileItemInfo record)
{
    makeRemainingRows();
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
    makeRemainingRows();
    shown.removeAll(row);
    layout->removeWidget(row);
    row->hide();
    row->deleteLater();
    renumber();
}

void FileListView::move(MaterialRow *row, int to)
{
    makeRemainingRows();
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
