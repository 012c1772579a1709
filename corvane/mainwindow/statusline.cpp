#include "statusline.h"

#include "engine/engineinit.h"

#include <util/config-file.h>

VideoFigures VideoFigures::fromProfile(config_t *basic)
{
    VideoFigures v;
    v.outputCx = config_get_uint(basic, "Video", "OutputCX");
    v.outputCy = config_get_uint(basic, "Video", "OutputCY");
    engine::frameRate(basic, v.fpsNum, v.fpsDen);
    v.bitrateKbps = config_get_int(basic, "SimpleOutput", "VBitrate");
    v.streamEncoder = QString::fromUtf8(config_get_string(basic, "SimpleOutput", "StreamEncoder"));
    return v;
}

QString statusLine(const VideoFigures &video, const SystemFigures &system)
{
    const bool hardware = video.streamEncoder == QLatin1String("qsv") ||
                          video.streamEncoder == QLatin1String("nvenc") ||
                          video.streamEncoder == QLatin1String("amd");
    QString line = QStringLiteral("视频 %1*%2 %3帧 %4M%5 | ")
                       .arg(video.outputCx)
                       .arg(video.outputCy)
                       .arg(video.fpsDen ? video.fpsNum / video.fpsDen : 0)
                       .arg(video.bitrateKbps / 1000)
                       .arg(hardware ? QLatin1Char('G') : QLatin1Char('S'));
    line += QStringLiteral("CPU: %1% ").arg(system.cpuPercent, 0, 'f', 2);
    line += QStringLiteral("| 内存:%1GB/%2GB ")
                .arg(system.memoryAvailableBytes >> 30)
                .arg(system.memoryTotalBytes >> 30);
    if (system.diskFreeBytes)
        line += QStringLiteral("| 磁盘剩余:%1GB").arg(*system.diskFreeBytes >> 30);
    else
        line += QStringLiteral("Disk Ino: Error\n");
    return line;
}
