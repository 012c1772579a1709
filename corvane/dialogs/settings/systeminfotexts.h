#pragma once

// The texts of the system information page: operating system, graphics
// (adapters and monitors), processor and memory.

#include <QList>
#include <QRect>
#include <QString>

#include "platform/sysinfo.h"

struct SystemInfoTexts {
    QString system, graphics, cpu, memory;
};

// This machine, as the settings dialog shows it.
SystemInfoTexts systemInfoTexts();

struct MonitorFacts {
    QString name;
    QRect geometry;
    double refreshRate = 0;
};

// The renderer a graphics context reported; shown when no display adapter is
// found on the PCI bus.
struct RendererFacts {
    QString renderer;
    uint64_t videoMemoryBytes = 0;
};

// The texts for the given facts.
SystemInfoTexts composeSystemInfoTexts(const sysinfo::Facts &facts,
                                       const QList<MonitorFacts> &monitors,
                                       const RendererFacts &renderer);
