/*
 * Collects the profile's video settings with fromProfile and formats them, together with the
 * machine figures, into one status-line string with statusLine.
 */
#include "statusline.h"

#include "engine/engineinit.h"
#include "store/profile.h"

VideoFigures VideoFigures::fromProfile(const Profile &profile)
{
    VideoFigures v;
    v.outputCx = profile.outputWidth();
    v.outputCy = profile.outputHeight();
    // frameRate fills fpsNum and fpsDen through its reference parameters.
    engine::frameRate(profile.config(), v.fpsNum, v.fpsDen);
    v.bitrateKbps = profile.videoBitrate();
    v.streamEncoder = profile.streamEncoder();
    return v;
}

QString statusLine(const VideoFigures &video, const SystemFigures &system)
{
    // The encoder ids qsv, nvenc and amd are shown as 'G'; any other id, the empty one included,
    // as 'S'.
    const bool hardware = video.streamEncoder == QLatin1String("qsv") ||
                          video.streamEncoder == QLatin1String("nvenc") ||
                          video.streamEncoder == QLatin1String("amd");
    // Integer divisions: fpsNum 60000 over fpsDen 1001 shows 59, and 2500 kbps shows 2; a zero
    // denominator shows 0 instead of dividing.
    QString line = QStringLiteral("视频 %1*%2 %3帧 %4M%5 | ")
                       .arg(video.outputCx)
                       .arg(video.outputCy)
                       .arg(video.fpsDen ? video.fpsNum / video.fpsDen : 0)
                       .arg(video.bitrateKbps / 1000)
                       .arg(hardware ? QLatin1Char('G') : QLatin1Char('S'));
    line += QStringLiteral("CPU: %1% ").arg(system.cpuPercent, 0, 'f', 2);
    // Shifting by 30 gives whole GiB, rounded down: 8,000,000,000 bytes shows 7.
    line += QStringLiteral("| 内存:%1GB/%2GB ")
                .arg(system.memoryAvailableBytes >> 30)
                .arg(system.memoryTotalBytes >> 30);
    // The free disk space is shown only when its query succeeded; otherwise a failure text takes
    // its place.
    if (system.diskFreeBytes)
        line += QStringLiteral("| 磁盘剩余:%1GB").arg(*system.diskFreeBytes >> 30);
    else
        line += QStringLiteral("Disk Ino: Error\n");
    return line;
}
