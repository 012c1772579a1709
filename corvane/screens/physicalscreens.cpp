#include "physicalscreens.h"

#include "store/configstore.h"

#include <QGuiApplication>
#include <QScreen>

QList<AttachedMonitor> attachedMonitors()
{
    QList<AttachedMonitor> result;
    for (QScreen *screen : QGuiApplication::screens())
        result.append({screen->name(), screen->geometry(), QString()});
    return result;
}

QList<ScreenRecord> physicalRecords(const QList<AttachedMonitor> &monitors,
                                    const QMap<QString, ScreenRecord> &saved)
{
    QList<ScreenRecord> records;
    for (int i = 0; i < monitors.size(); ++i) {
        const AttachedMonitor &monitor = monitors[i];
        ScreenRecord record;
        if (saved.contains(monitor.deviceName))
            record = saved.value(monitor.deviceName);
        else
            record.brightness = 100;
        record.name = monitor.product.isEmpty()
                          ? QStringLiteral("屏%1").arg(i + 1)
                          : QStringLiteral("屏%1（%2）").arg(i + 1).arg(monitor.product);
        record.deviceName = monitor.deviceName;
        if (record.width < 1)
            record.width = monitor.geometry.width();
        if (record.height < 1)
            record.height = monitor.geometry.height();
        record.physical = true;
        record.monitor = monitor.geometry;
        records.append(record);
    }
    return records;
}

QList<ScreenRecord> refreshPhysicalScreens(ConfigStore &store)
{
    const QList<ScreenRecord> records = physicalRecords(attachedMonitors(), store.physicalScreens());
    store.setValue(QStringLiteral("PhysicalScreen"), screenrecords::formatPhysical(records));
    return records;
}
