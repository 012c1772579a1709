#pragma once

// What the windowing system knows about the monitors attached to the
// machine, beyond what Qt reports.

#include <QByteArray>
#include <QString>

namespace monitors {

// The EDID block of the monitor on a display output (Qt's screen name, e.g.
// "DP-1"); empty when the output is unknown or reports none.
QByteArray edidOf(const QString &outputName);

} // namespace monitors
