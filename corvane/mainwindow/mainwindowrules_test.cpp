// The main window's plain rules: status line, frameless geometry, close state.

#include "closestate.h"
#include "framelessgeometry.h"
#include "statusline.h"

#include "qtprinters.h"

#include <util/config-file.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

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
    system.memoryAvailableBytes = (3ull << 30) + 5;
    system.memoryTotalBytes = 8ull << 30;
    system.diskFreeBytes = 80ull << 30;
    for (const auto &c : cases) {
        VideoFigures video{1920, 1080, c.num, c.den, 2500, QLatin1String(c.encoder)};
        EXPECT_EQ(statusLine(video, system),
                  QString::fromUtf8(c.video) + QStringLiteral("CPU: 12.50% | 内存:3GB/8GB | 磁盘剩余:80GB"))
            << c.encoder;
    }
    system.diskFreeBytes.reset();
    EXPECT_TRUE(statusLine({}, system).endsWith(QStringLiteral("| 内存:3GB/8GB Disk Ino: Error\n")));
}

TEST(StatusLine, FiguresComeFromTheProfile)
{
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
    const VideoFigures video = VideoFigures::fromProfile(basic);
    EXPECT_EQ(statusLine(video, {}).left(22), QStringLiteral("视频 1280*720 29帧 6MG | "));
    config_close(basic);
}

TEST(FramelessGeometry, EdgesCornersAndTheDragZone)
{
    using framelessgeometry::directionAt;
    const QRect frame(100, 100, 1100, 758); // right 1199, bottom 857
    const struct {
        QPoint at;
        ResizeDirection direction;
    } cases[] = {
        {{100, 100}, ResizeDirection::TopLeft},   {{116, 116}, ResizeDirection::TopLeft},
        {{117, 116}, ResizeDirection::Top},       {{600, 100}, ResizeDirection::Top},
        {{600, 857}, ResizeDirection::Bottom},    {{100, 500}, ResizeDirection::Left},
        {{1199, 500}, ResizeDirection::Right},    {{1199, 857}, ResizeDirection::BottomRight},
        {{100, 857}, ResizeDirection::BottomLeft}, {{1199, 100}, ResizeDirection::TopRight},
        {{600, 500}, ResizeDirection::None},      {{50, 500}, ResizeDirection::None},
    };
    for (const auto &c : cases)
        EXPECT_EQ(directionAt(c.at, frame), c.direction) << c.at.x() << "," << c.at.y();

    const QRect titleBar(0, 0, 1100, 100);
    EXPECT_TRUE(framelessgeometry::startsDrag({500, 50}, titleBar));
    EXPECT_FALSE(framelessgeometry::startsDrag({500, 10}, titleBar)); // the resize strip
    EXPECT_FALSE(framelessgeometry::startsDrag({10, 50}, titleBar));
    EXPECT_FALSE(framelessgeometry::startsDrag({500, 90}, titleBar));
    EXPECT_TRUE(framelessgeometry::overTitleBar({500, 90}, titleBar));
}

TEST(FramelessGeometry, ResizingKeepsTheMinimum)
{
    using framelessgeometry::resized;
    const QRect g(100, 100, 1100, 758);
    const QSize minimum(800, 600);
    EXPECT_EQ(resized(g, ResizeDirection::BottomRight, {1299, 957}, minimum), QRect(100, 100, 1200, 858));
    EXPECT_EQ(resized(g, ResizeDirection::Left, {50, 0}, minimum), QRect(50, 100, 1150, 758));
    EXPECT_EQ(resized(g, ResizeDirection::Left, {600, 0}, minimum), g); // would be too narrow
    EXPECT_EQ(resized(g, ResizeDirection::Top, {0, 150}, minimum), QRect(100, 150, 1100, 708));
    EXPECT_EQ(resized(g, ResizeDirection::None, {0, 0}, minimum), g);
}

TEST(CloseState, EntriesInOrderAndThePathOnlyForAMaterial)
{
    CloseState state;
    state.bgType = 0;
    state.bgTab = 2;
    state.currentItemPath = QStringLiteral("http://h/page");
    state.ndiActive = true;
    const QList<QPair<QString, QString>> transparent{
        {QStringLiteral("bgType"), QStringLiteral("0")}, {QStringLiteral("bgTab"), QStringLiteral("2")},
        {QStringLiteral("bgPath"), QString()},           {QStringLiteral("ndiStatus"), QStringLiteral("1")},
        {QStringLiteral("spoutStatus"), QStringLiteral("0")}};
    EXPECT_EQ(state.entries(), transparent);
    state.bgType = 1;
    EXPECT_EQ(state.entries()[2].second, QStringLiteral("http://h/page"));
}
