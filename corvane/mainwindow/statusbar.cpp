/*
 * Sets the program label once when built and refreshes the figures label every 3000 ms through
 * update, which gathers CPU, memory and disk figures and formats them with statusLine.
 */
#include "statusbar.h"

#include "statusline.h"

#include "base/version.h"

#include <QLabel>

namespace
{

const char *const vendorAddress = "www.corvane.com";

} // namespace

StatusBar::StatusBar(const Labels &labels, const Profile &profile)
    : QObject(labels.figures), labels(labels), profile(profile)
{
    labels.program->setText(
        QStringLiteral("%1/%2").arg(QLatin1String(programVersion), QLatin1String(vendorAddress)));
    // This first reading is dropped; only the readings taken in update are shown.
    cpuLoad.sample();
    connect(&timer, &QTimer::timeout, this, &StatusBar::update);
    // update is not called here, so the figures label keeps its old text until the first timeout,
    // 3000 ms later.
    timer.start(3000);
}

void StatusBar::setCopyright(const QString &text) { labels.program->setToolTip(text); }

void StatusBar::update()
{
    const systemstatus::Memory memory = systemstatus::memory();
    SystemFigures system;
    system.cpuPercent = cpuLoad.sample();
    system.memoryAvailableBytes = memory.availableBytes;
    system.memoryTotalBytes = memory.totalBytes;
    system.diskFreeBytes = systemstatus::freeDiskBytes();
    labels.figures->setText(statusLine(VideoFigures::fromProfile(profile), system));
}
