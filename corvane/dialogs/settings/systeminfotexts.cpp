/*
 * Builds the system information page's four texts: operating system, graphics, processors and
 * memory. systemInfoTexts gathers live facts from sysinfo::read and Qt's screen list, and probes
 * the graphics context only when no PCI display adapter was found. It passes them to
 * composeSystemInfoTexts, which reads nothing itself, so tests can feed it facts read from fixture
 * trees. Each helper in the anonymous namespace formats one section; the memory helper also logs
 * the detailed figures.
 */
#include "systeminfotexts.h"

#include "platform/gpuprobe.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

#include <util/base.h>

namespace {

QString fromStd(const std::string &text)
{
    return QString::fromStdString(text);
}

QString systemText(const sysinfo::OperatingSystem &os)
{
    // The name falls back from the pretty name, to the kernel type, to "Linux". The kernel part is
    // added only when the release is known; for example, release "6.1" and arch "x86_64" give
    // "Name (Linux 6.1) x86_64".
    QString text = fromStd(os.prettyName);
    if (text.isEmpty())
        text = fromStd(os.kernelType.empty() ? std::string("Linux") : os.kernelType);
    if (!os.kernelRelease.empty()) {
        const QString kernel = fromStd(os.kernelType.empty() ? std::string("Linux") : os.kernelType);
        text += QStringLiteral(" (%1 %2)").arg(kernel, fromStd(os.kernelRelease));
    }
    if (!os.architecture.empty())
        text += QStringLiteral(" ") + fromStd(os.architecture);
    return text;
}

// Video memory in whole gigabytes, to the nearest one: drivers report what
// is left after their own reservations (a 16 GB card tells 15.98 GB).
// Cards below one gigabyte in megabytes so they do not read as "0GB".
QString memoryAmount(uint64_t bytes)
{
    const uint64_t gigabyte = uint64_t(1) << 30;
    if (bytes >= gigabyte)
        return QStringLiteral("%1GB").arg((bytes + gigabyte / 2) / gigabyte);
    // Below a gigabyte the megabyte count is truncated, so 512 << 20 bytes gives "512MB".
    return QStringLiteral("%1MB").arg(bytes >> 20);
}

QString adapterName(const sysinfo::DisplayAdapter &adapter)
{
    // Ids are four-digit, zero-padded, lowercase hexadecimal. For example, vendor 0x1af4 and
    // device 0x1050 give "1af4:1050".
    const QString ids = QStringLiteral("%1:%2")
                            .arg(adapter.vendorId, 4, 16, QLatin1Char('0'))
                            .arg(adapter.deviceId, 4, 16, QLatin1Char('0'));
    QString name = fromStd(adapter.vendor);
    if (!adapter.device.empty())
        name += (name.isEmpty() ? QString() : QStringLiteral(" ")) + fromStd(adapter.device);
    // Vendor and device are joined with a space when both are known. Only when both are empty does
    // the card fall back to "PCI vvvv:dddd".
    return name.isEmpty() ? QStringLiteral("PCI %1").arg(ids) : name;
}

QString adapterText(const sysinfo::DisplayAdapter &adapter)
{
    QString text = QStringLiteral("名称: %1").arg(adapterName(adapter));
    // A video memory size of zero is taken as unknown, and the VRAM part is left out instead of
    // showing "0MB".
    if (adapter.videoMemoryBytes)
        text += QStringLiteral(" | VRAM: %1").arg(memoryAmount(adapter.videoMemoryBytes));
    text += QStringLiteral("\n");
    // "无" is used when no driver is known; the driver version is appended only when present.
    QString driver = adapter.driver.empty() ? QStringLiteral("无") : fromStd(adapter.driver);
    if (!adapter.driverVersion.empty())
        driver += QStringLiteral(" ") + fromStd(adapter.driverVersion);
    text += QStringLiteral("驱动: %1\n").arg(driver);
    text += QStringLiteral("设备: PCI %1 [%2:%3]\n")
                .arg(fromStd(adapter.slot))
                .arg(adapter.vendorId, 4, 16, QLatin1Char('0'))
                .arg(adapter.deviceId, 4, 16, QLatin1Char('0'));
    return text;
}

QString rendererText(const RendererFacts &renderer)
{
    // With no renderer name the graphics text starts directly with the blank line before the
    // monitors.
    if (renderer.renderer.isEmpty())
        return QString();
    QString text = QStringLiteral("名称: %1").arg(renderer.renderer);
    if (renderer.videoMemoryBytes)
        text += QStringLiteral(" | VRAM: %1").arg(memoryAmount(renderer.videoMemoryBytes));
    return text + QStringLiteral("\n");
}

QString monitorText(const QList<MonitorFacts> &monitors)
{
    QString text;
    for (const MonitorFacts &monitor : monitors) {
        text += QStringLiteral("显示器:") + monitor.name + QStringLiteral("\n");
        text += QStringLiteral("位置: %1.%2, %3*%4")
                    .arg(monitor.geometry.x())
                    .arg(monitor.geometry.y())
                    .arg(monitor.geometry.width())
                    .arg(monitor.geometry.height())
                + QStringLiteral("\n");
        // The refresh rate is rounded to the nearest hertz, so 59.94 shows as 60.
        text += QStringLiteral("刷新频率:") + QString::number(std::lround(monitor.refreshRate))
                + QStringLiteral("\n");
    }
    return text;
}

QString processorText(const std::vector<sysinfo::Processor> &processors)
{
    QString text;
    for (const sysinfo::Processor &processor : processors) {
        text += QStringLiteral("型号: %1\n").arg(fromStd(processor.model));
        text += QStringLiteral("内核:") + QString::number(processor.cores) + QStringLiteral("\n");
        text += QStringLiteral("逻辑处理器:") + QString::number(processor.logicalProcessors)
                + QStringLiteral("\n");
    }
    return text;
}

QString memoryText(const sysinfo::Memory &memory)
{
    // Unknown memory logs a warning and leaves the memory text empty.
    if (!memory.known) {
        blog(LOG_WARNING, "[HX2] Failed to get memory status.");
        return QString();
    }
    blog(LOG_DEBUG, "[HX2] Total Physical Memory (bytes): %llu",
         (unsigned long long)memory.totalPhysical);
    blog(LOG_DEBUG, "[HX2] Available Physical Memory (bytes): %llu",
         (unsigned long long)memory.availablePhysical);
    blog(LOG_DEBUG, "[HX2] Total Virtual Memory (bytes): %llu",
         (unsigned long long)memory.totalVirtual);
    blog(LOG_DEBUG, "[HX2] Available Virtual Memory (bytes): %llu",
         (unsigned long long)memory.availableVirtual);
    // The load is only logged. Integer division is used, and a zero total is guarded; half the
    // memory available gives 100 - 50 = 50.
    const unsigned load = memory.totalPhysical
                              ? unsigned(100 - memory.availablePhysical * 100 / memory.totalPhysical)
                              : 0;
    blog(LOG_DEBUG, "[HX2] Memory Load (%%): %u", load);
    // Whole gigabytes, truncated. For example, 16337692 kB is 16729796608 bytes, which shifts to
    // 15.
    return QStringLiteral("%1 GB").arg(memory.totalPhysical >> 30);
}

} // namespace

SystemInfoTexts composeSystemInfoTexts(const sysinfo::Facts &facts,
                                       const QList<MonitorFacts> &monitors,
                                       const RendererFacts &renderer)
{
    SystemInfoTexts texts;
    texts.system = systemText(facts.os);
    QString adapters;
    for (const sysinfo::DisplayAdapter &adapter : facts.adapters)
        adapters += adapterText(adapter);
    // The renderer text stands in for the adapter list only when that list is empty.
    if (facts.adapters.empty())
        adapters = rendererText(renderer);
    // Every adapter and renderer text ends in a newline, so this newline leaves a blank line
    // before the monitor list.
    texts.graphics = adapters + QStringLiteral("\n") + monitorText(monitors);
    texts.cpu = processorText(facts.processors);
    texts.memory = memoryText(facts.memory);
    return texts;
}

SystemInfoTexts systemInfoTexts()
{
    const sysinfo::Facts facts = sysinfo::read();
    QList<MonitorFacts> monitors;
    for (QScreen *screen : QGuiApplication::screens())
        monitors.append({screen->name(), screen->geometry(), screen->refreshRate()});
    RendererFacts renderer;
    // The probe runs only when no adapter was found. Its memory size is used only when
    // adapterKnown, otherwise it stays 0 and the VRAM part is omitted.
    if (facts.adapters.empty()) {
        // No adapter on the PCI bus (virtual machines, some ARM boards): say
        // what the graphics context runs on instead.
        const GpuFacts gpu = gpuprobe::probeDefaultAdapter();
        renderer.renderer = QString::fromStdString(gpu.renderer);
        if (gpu.adapterKnown)
            renderer.videoMemoryBytes = gpu.dedicatedVideoMemory;
    }
    return composeSystemInfoTexts(facts, monitors, renderer);
}
