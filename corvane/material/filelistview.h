#pragma once

// One list of material rows in a page of the material panel: the rows are
// built anew from records, numbered from 1, and kept in the order shown.

#include "store/materiallibrary.h"

#include <QList>
#include <QObject>
#include <QPointer>

class Hx2FileItemWidget;
class QVBoxLayout;
class QWidget;

class FileListView : public QObject {
    Q_OBJECT

public:
    // container holds the rows in its vertical layout, above whatever the
    // layout ends with (a spacer). removable rows offer their remove button.
    FileListView(QWidget *container, bool removable, QObject *parent = nullptr);

    // Replaces the rows with one per record.
    void show(const QList<Hx2FileItemInfo> &records);
    QList<Hx2FileItemWidget *> rows() const;
    // Whether a list has been shown since the view was made.
    bool isBuilt() const { return built; }

Q_SIGNALS:
    // A new row, to be wired to the handlers.
    void rowCreated(Hx2FileItemWidget *row);
    void rebuilt();

private:
    void removeRows();

    QWidget *container;
    QVBoxLayout *layout;
    bool removable;
    bool built = false;
    QList<QPointer<Hx2FileItemWidget>> shown;
};
