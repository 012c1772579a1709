#pragma once

// The main window's status line: video settings and machine figures.

#include <QString>

#include <cstdint>
#include <optional>

class Profile;

struct VideoFigures {
    uint64_t outputCx = 0;
    uint64_t outputCy = 0;
    uint32_t fpsNum = 0;
    uint32_t fpsDen = 0;
    int64_t bitrateKbps = 0;
    QString streamEncoder;

    // From the profile's settings.
    static VideoFigures fromProfile(const Profile &profile);
};

struct SystemFigures {
    double cpuPercent = 0;
    uint64_t memoryAvailableBytes = 0;
    uint64_t memoryTotalBytes = 0;
    std::optional<uint64_t> diskFreeBytes; // nothing when the query failed
};

// "视频 1920*1080 30帧 2M%S | CPU: 12.50% | 内存:3GB/7GB | 磁盘剩余:80GB"
QString statusLine(const VideoFigures &video, const SystemFigures &system);
