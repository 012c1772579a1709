#pragma once

// The monitors attached to the machine as screen records: one per monitor,
// named after its place in the list and its product, with what the operator
// saved for it (offset, size, brightness, shortcut).

#include "store/screenrecord.h"

#include <QList>
#include <QMap>
#include <QRect>
#include <QString>

struct AttachedMonitor {
    QString deviceName; // the system's name of the display output, the key of saved records
    QRect geometry;     // on the desktop, in the program's coordinates
    QString product;    // e.g. "DEL U2415"; empty when nothing is known
};

// The monitors in the windowing system's order.
QList<AttachedMonitor> attachedMonitors();

// One record per monitor, in order, numbered from 1. Monitors without a saved
// record (by device name) are shown whole at brightness 100.
QList<ScreenRecord> physicalRecords(const QList<AttachedMonitor> &monitors,
                                    const QMap<QString, ScreenRecord> &saved);

class ConfigStore;

// Lists the attached monitors, merges what was saved for them and rewrites
// the stored "PhysicalScreen" list: monitors no longer attached drop out
// of it. Returns the records in monitor order.
QList<ScreenRecord> refreshPhysicalScreens(ConfigStore &store);
