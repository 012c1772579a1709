#pragma once

// One list of material rows in a page of the material panel: the rows are
// built anew from records, numbered from 1, and kept in the order shown.
// A long list may get its first screenful at once and the rest in small
// batches from the event loop, with pauses between them: the program
// output renders on the same processor and must keep its frame rate.

#include "store/materiallibrary.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class MaterialRow;
class QVBoxLayout;
class QWidget;

class FileListView : public QObject {
    Q_OBJECT

public:
    // Makes the row of a record.
    using RowFactory = std::function<MaterialRow *(const Hx2FileItemInfo &, QWidget *parent)>;
    // Rows of files (server or local); removable ones offer their remove
    // button.
    static RowFactory fileRows(bool removable);

    // container holds the rows in its vertical layout, above whatever the
    // layout ends with (a spacer).
    FileListView(QWidget *container, RowFactory makeRow, QObject *parent = nullptr);

    // Replaces the rows with one per record; rebuilt() once all exist.
    void show(const QList<Hx2FileItemInfo> &records);
    // Whether show() leaves the rows after the first screenful to the event
    // loop (rows() holds those made so far; append, remove and move make
    // the rest first). For lists whose rows are only ever rebuilt whole.
    void setMadeInBatches(bool on) { batched = on; }
    // Adds a row at the end, numbered after the rows shown (the rows still
    // to come are made first).
    MaterialRow *append(Hx2FileItemInfo record);
    // Takes a row out of the list and deletes it once control returns to
    // the event loop; the others are numbered again.
    void remove(MaterialRow *row);
    // Moves a row to another place (clamped to the list); the rows are
    // numbered again.
    void move(MaterialRow *row, int to);
    QList<MaterialRow *> rows() const;
    // The widget that holds the rows.
    QWidget *rowsWidget() const { return container; }
    // Whether all rows of the list shown last exist (false before the
    // first list).
    bool isBuilt() const { return built && pending.isEmpty(); }

    // Rows made at once by show(): more than a screen holds.
    static constexpr int rowsAtOnce = 60;
    // Processor time a batch of the remaining rows may take, and the pause
    // after it.
    static constexpr int batchBudgetMs = 3;
    static constexpr int batchPauseMs = 30;

Q_SIGNALS:
    // A new row, to be wired to the handlers.
    void rowCreated(MaterialRow *row);
    // All rows of the list shown exist.
    void rebuilt();

private:
    void removeRows();
    // Makes pending rows: count of them, or as many as fit in the budget.
    void makeRows(int count);
    void makeBatch();
    void makeRemainingRows();
    void finishBuild();
    void renumber();

    QWidget *container;
    QVBoxLayout *layout;
    RowFactory makeRow;
    bool built = false;
    bool batched = false;
    QList<QPointer<MaterialRow>> shown;
    // Records whose rows are still to come, and where the next goes.
    QList<Hx2FileItemInfo> pending;
    int firstIndex = 0;
    QTimer batchTimer;
};
