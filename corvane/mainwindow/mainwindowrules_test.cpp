// The main window's plain rules: the status line.

#include "statusline.h"

#include "store/profile.h"

#include "testsupport/qtprinters.h"

#include <util/config-file.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Each case pairs an encoder name and frame-rate fraction with the expected video part of the
// line. The 2500 bitrate shows as 2M, x264 and qsv11 expect the letter S after it, and amd and
// nvenc expect G.
TEST(StatusLine, VideoAndMachineFigures)
{
    const struct {
        const char *encoder;
        uint32_t num, den;
        const char *video;
    } cases[] = {
        {"x264", 30, 1, "视频 1920*1080 30帧 2MS | "},
        {"amd", 60, 1, "视频 1920*1080 60帧 2MG | "},
        {"nvenc", 30000, 1001, "视频 1920*1080 29帧 2MG | "},
        {"qsv11", 25, 0, "视频 1920*1080 0帧 2MS | "},
    };
    SystemFigures system;
    system.cpuPercent = 12.5;
    // The extra 5 bytes check that memory is cut down to whole gigabytes, so this shows as 3GB
    // rather than rounding up.
    system.memoryAvailableBytes = (3ull << 30) + 5;
    system.memoryTotalBytes = 8ull << 30;
    system.diskFreeBytes = 80ull << 30;
    // 30000/1001 is about 29.97 and is expected as 29, so the rate is truncated. A zero
    // denominator is expected to show 0 frames.
    for (const auto &c : cases) {
        VideoFigures video{1920, 1080, c.num, c.den, 2500, QLatin1String(c.encoder)};
        EXPECT_EQ(statusLine(video, system),
                  QString::fromUtf8(c.video) + QStringLiteral("CPU: 12.50% | 内存:3GB/8GB | 磁盘剩余:80GB"))
            << c.encoder;
    }
    // With no disk figure, the line is expected to end with a different memory tail and an error
    // text instead of the free-disk part.
    system.diskFreeBytes.reset();
    EXPECT_TRUE(statusLine({}, system).endsWith(QStringLiteral("| 内存:3GB/8GB Disk Ino: Error\n")));
}

// Writes the video and output keys into a fresh ini file, then reads them back through Profile and
// VideoFigures::fromProfile.
TEST(StatusLine, FiguresComeFromTheProfile)
{
    // Keeps the ini file in a directory that QTemporaryDir removes when the test ends.
    QTemporaryDir dir;
    config_t *basic = nullptr;
    ASSERT_EQ(config_open(&basic, dir.filePath(QStringLiteral("basic.ini")).toUtf8().constData(),
                          CONFIG_OPEN_ALWAYS),
              CONFIG_SUCCESS);
    config_set_uint(basic, "Video", "OutputCX", 1280);
    config_set_uint(basic, "Video", "OutputCY", 720);
    config_set_uint(basic, "Video", "FPSType", 2);
    config_set_uint(basic, "Video", "FPSNum", 30000);
    config_set_uint(basic, "Video", "FPSDen", 1001);
    config_set_int(basic, "SimpleOutput", "VBitrate", 6000);
    config_set_string(basic, "SimpleOutput", "StreamEncoder", "amd");
    const VideoFigures video = VideoFigures::fromProfile(Profile(basic));
    // The first 22 characters are exactly the video part, so the default system figures passed
    // here do not affect the check.
    EXPECT_EQ(statusLine(video, {}).left(22), QStringLiteral("视频 1280*720 29帧 6MG | "));
    config_close(basic);
}
