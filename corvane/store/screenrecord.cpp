/*
 * Converts screen lists to and from one text value, each record a run of "," separated fields
 * ended by ";". splitRecords does the cutting and drops parts with too few fields. The two parsers
 * then pick fields by position, and the two formatters write them back in that same order.
 */
#include "screenrecord.h"

#include <QStringList>

namespace {

const QChar recordEnd = QLatin1Char(';');
const QChar fieldSeparator = QLatin1Char(',');

QList<QStringList> splitRecords(const QString &stored, int minimumFields)
{
    QList<QStringList> records;
    // Text that ends in ";" leaves an empty last part. That part splits into a single empty field,
    // falls below any minimum and is dropped, as is an empty input.
    for (const QString &part : stored.split(recordEnd)) {
        const QStringList fields = part.split(fieldSeparator);
        // Parts with more fields than the minimum are kept; the parsers read only the leading
        // fields and ignore the rest.
        if (fields.size() >= minimumFields)
            records.append(fields);
    }
    return records;
}

// Base-10; text that is not a number reads as 0.
int number(const QString &field)
{
    // With no ok pointer a failed parse cannot be told from "0": "x" and out-of-range numbers both
    // read as 0.
    return field.toInt(nullptr, 10);
}

QString join(const QStringList &fields)
{
    // Every record, the last included, ends in ";", so an empty list formats to empty text.
    return fields.join(fieldSeparator) + recordEnd;
}

} // namespace

namespace screenrecords {

QMap<QString, ScreenRecord> parsePhysical(const QString &stored)
{
    QMap<QString, ScreenRecord> screens;
    for (const QStringList &f : splitRecords(stored, 8)) {
        ScreenRecord r;
        r.name = f[0];
        r.deviceName = f[1];
        r.x = number(f[2]);
        r.y = number(f[3]);
        r.width = number(f[4]);
        r.height = number(f[5]);
        r.brightness = number(f[6]);
        r.shortcut = f[7];
        // insert on an existing device key replaces the record, so the later one wins; physical
        // and monitor keep their defaults here.
        screens.insert(r.deviceName, r);
    }
    return screens;
}

QList<ScreenRecord> parseVirtual(const QString &stored)
{
    QList<ScreenRecord> screens;
    for (const QStringList &f : splitRecords(stored, 7)) {
        ScreenRecord r;
        r.name = f[0];
        r.x = number(f[1]);
        r.y = number(f[2]);
        r.width = number(f[3]);
        r.height = number(f[4]);
        r.brightness = number(f[5]);
        r.shortcut = f[6];
        screens.append(r);
    }
    return screens;
}

QString formatPhysical(const QList<ScreenRecord> &records)
{
    QString text;
    for (const ScreenRecord &r : records)
        text += join({r.name, r.deviceName, QString::number(r.x), QString::number(r.y),
                      QString::number(r.width), QString::number(r.height),
                      QString::number(r.brightness), r.shortcut});
    return text;
}

QString formatVirtual(const QList<ScreenRecord> &records)
{
    QString text;
    for (const ScreenRecord &r : records)
        text += join({r.name, QString::number(r.x), QString::number(r.y),
                      QString::number(r.width), QString::number(r.height),
                      QString::number(r.brightness), r.shortcut});
    return text;
}

bool isStorableField(const QString &text)
{
    // A field holding "," or ";" would shift or split the records on reading, so such text is
    // refused.
    return !text.contains(fieldSeparator) && !text.contains(recordEnd);
}

} // namespace screenrecords
