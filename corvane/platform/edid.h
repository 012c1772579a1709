#pragma once

// Reading a monitor's EDID block (the description a monitor hands to the
// graphics card).

#include <QByteArray>
#include <QString>

// "VEN NAME": the three vendor letters and the name the monitor gives for
// itself, or just "VEN" when it gives none; empty when the block is shorter
// than the 128 bytes of a base block.
QString edidProductName(const QByteArray &edid);
