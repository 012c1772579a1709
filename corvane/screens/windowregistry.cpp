/*
 * Keeps a name-to-window map whose QPointer values go null when a window is deleted. Lookups and
 * listings treat such entries as absent, and forget() removes a window under every name.
 */
#include "windowregistry.h"

void WindowRegistry::registerWindow(const QString &name, QWidget *window)
{
    entries.insert(name, window);
}

QWidget *WindowRegistry::takeWindow(const QString &name, bool remove)
{
    auto it = entries.find(name);
    if (it == entries.end())
        return nullptr;
    // A deleted window's QPointer reads as nullptr here, so its entry answers like a missing one.
    QWidget *window = it.value();
    if (remove)
        entries.erase(it);
    return window;
}

void WindowRegistry::forget(const QWidget *window)
{
    for (auto it = entries.begin(); it != entries.end();) {
        if (it.value() == window)
            it = entries.erase(it);
        else
            ++it;
    }
}

QList<QWidget *> WindowRegistry::windows() const
{
    QList<QWidget *> list;
    // Entries whose window was deleted stay in the map but are skipped.
    for (const QPointer<QWidget> &window : entries)
        if (window)
            list.append(window);
    return list;
}
