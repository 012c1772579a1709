#pragma once

// One list of material rows in a page of the material panel: the rows are
// built anew from records, numbered from 1, and kept in the order shown.

#include "store/materiallibrary.h"

#include <QList>
#include <QObject>
#include <QPointer>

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

    // Replaces the rows with one per record.
    void show(const QList<Hx2FileItemInfo> &records);
    // Adds a row at the end, numbered after the rows shown.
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
    // Whether a list has been shown since the view was made.
    bool isBuilt() const { return built; }

Q_SIGNALS:
    // A new row, to be wired to the handlers.
    void rowCreated(MaterialRow *row);
    void rebuilt();

private:
    void removeRows();
    void renumber();

    QWidget *container;
    QVBoxLayout *layout;
    RowFactory makeRow;
    bool built = false;
    QList<QPointer<MaterialRow>> shown;
};
