#include "statusbar.h"

#include "statusline.h"

#include <QLabel>

StatusBar::StatusBar(QLabel *label, const Profile &profile)
    : QObject(label), label(label), profile(profile)
{
    cpuLoad.sample();
    connect(&timer, &QTimer::timeout, this, &StatusBar::update);
    timer.start(3000);
}

void StatusBar::update()
{
    const systemstatus::Memory memory = systemstatus::memory();
    SystemFigures system;
    system.cpuPercent = cpuLoad.sample();
    system.memoryAvailableBytes = memory.availableBytes;
    system.memoryTotalBytes = memory.totalBytes;
    system.diskFreeBytes = systemstatus::freeDiskBytes();
    label->setText(statusLine(VideoFigures::fromProfile(profile), system));
}
