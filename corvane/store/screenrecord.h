#pragma once

// Screen layouts as the settings store keeps them: one text value per
// list, each record followed by ";", fields separated by ",", no escaping.

#include <QList>
#include <QMap>
#include <QRect>
#include <QString>

struct ScreenRecord {
    QString name;
    QString deviceName; // empty for virtual screens
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int brightness = 100; // percent, 0 ... 200
    QString shortcut;     // key sequence text ("Ctrl+Alt+1"), empty for none

    // Known while the program runs, never stored:
    bool physical = false; // a monitor rather than a virtual screen
    QRect monitor;         // physical: the monitor on the desktop when it was listed
};

namespace screenrecords {

// Physical records ("name,device,x,y,width,height,brightness,shortcut;")
// keyed and ordered by device name; a later record of the same device
// replaces an earlier one. Parts with fewer than 8 fields are skipped.
QMap<QString, ScreenRecord> parsePhysical(const QString &stored);

// Virtual records ("name,x,y,width,height,brightness,shortcut;") in stored
// order. Parts with fewer than 7 fields are skipped.
QList<ScreenRecord> parseVirtual(const QString &stored);

// The stored text of records; the inverse of the parsers above.
QString formatPhysical(const QList<ScreenRecord> &records);
QString formatVirtual(const QList<ScreenRecord> &records);

// Whether text can be stored as a field: the lists cannot escape "," or ";",
// so names holding them would corrupt the records after them.
bool isStorableField(const QString &text);

} // namespace screenrecords
