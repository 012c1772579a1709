#include "physicalscreens.h"

#include "platform/edid.h"
#include "platform/monitors.h"
#include "store/configstore.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// The product text comes from the monitor itself: drop what the stored
// lists cannot hold (their separators) and what a row cannot show.
QString storableProduct(const QString &product)
{
    QString kept;
    for (const QChar c : product) {
        if (c.category() == QChar::Other_Control)
            continue;
        if (!screenrecords::isStorableField(QString(c)))
            continue;
        kept += c;
    }
    return kept.trimmed();
}

} // namespace

QList<AttachedMonitor> attachedMonitors()
{
    QList<AttachedMonitor> result;
    for (QScreen *screen : QGuiApplication::screens()) {
        // Our own EDID reading: Qt's manufacturer and model texts keep the
        // name's line feed as "-".
        const QString product = edidProductName(monitors::edidOf(screen->name()));
        result.append({screen->name(), screen->geometry(), product});
    }
    return result;
}

QList<ScreenRecord> physicalRecords(const QList<AttachedMonitor> &monitors,
                                    const QMap<QString, ScreenRecord> &saved)
{
    QList<ScreenRecord> records;
    for (int i = 0; i < monitors.size(); ++i) {
        const AttachedMonitor &monitor = monitors[i];
        ScreenRecord record;
        const auto savedRecord = saved.constFind(monitor.deviceName);
        if (savedRecord != saved.constEnd()) {
            record.x = savedRecord->x;
            record.y = savedRecord->y;
            record.width = savedRecord->width;
            record.height = savedRecord->height;
            record.brightness = savedRecord->brightness;
            record.shortcut = savedRecord->shortcut;
        }
        const QString product = storableProduct(monitor.product);
        record.name = product.isEmpty() ? QStringLiteral("屏%1").arg(i + 1)
                                        : QStringLiteral("屏%1（%2）").arg(i + 1).arg(product);
        record.deviceName = monitor.deviceName;
        if (record.width < 1)
            record.width = monitor.geometry.width();
        if (record.height < 1)
            record.height = monitor.geometry.height();
        record.physical = true;
        // Where the monitor really is, the primary too: it need not be at 0,0.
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
