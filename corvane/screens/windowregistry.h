#pragma once

// Named windows the program keeps track of while it runs (the projector
// windows). Nothing of it is stored; windows that were deleted drop out.

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

class WindowRegistry {
public:
    // Inserts or replaces.
    void registerWindow(const QString &name, QWidget *window);
    // The window registered under name, or nullptr; drops the entry when
    // remove is set.
    QWidget *takeWindow(const QString &name, bool remove);
    // Drops every entry of this window (whatever name it is under now).
    void forget(const QWidget *window);
    // Every registered window that still exists, in name order.
    QList<QWidget *> windows() const;

private:
    QMap<QString, QPointer<QWidget>> entries;
};
