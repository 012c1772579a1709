#include "samplemedia.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

#include <unistd.h>

namespace samplemedia {

namespace {

struct Recipe {
    const char *file;
    QStringList arguments; // FFmpeg input and encoding arguments
};

QStringList video(const char *source, int seconds)
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QLatin1String(source),
            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=440:duration=%1").arg(seconds),
            QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
            QStringLiteral("veryfast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
            QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-t"),
            QString::number(seconds),
            QStringLiteral("-movflags"), QStringLiteral("+faststart")};
}

QStringList picture(const char *source)
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QLatin1String(source), QStringLiteral("-frames:v"), QStringLiteral("1")};
}

const QList<Recipe> &recipes()
{
    static const QList<Recipe> list{
        {"opening.mp4", video("testsrc2=size=1280x720:rate=30", 5)},
        {"wedding.mp4", video("smptehdbars=size=1280x720:rate=30", 4)},
        {"scenery.mp4", video("gradients=size=1280x720:rate=25:speed=0.03:c0=0x0f172a:c1=0x06b6d4:c2=0x8b5cf6", 6)},
        {"stage.jpg", picture("gradients=size=1920x1080:c0=0x1e1b4b:c1=0x06b6d4:seed=7")},
        {"flowers.jpg", picture("cellauto=size=1920x1080:rule=110")},
        {"sunrise.png", picture("gradients=size=1920x1080:c0=0xf59e0b:c1=0x7c3aed:seed=3")},
        {"banner1.jpg", picture("gradients=size=720x960:c0=0x0891b2:c1=0x0f172a:seed=1")},
        {"banner2.jpg", picture("gradients=size=720x960:c0=0x8b5cf6:c1=0x0f172a:seed=2")},
        {"logo.png", picture("color=c=0x06b6d4:size=128x128")},
        {"shop-logo.png", picture("gradients=size=240x240:c0=0xf97316:c1=0xfacc15:seed=5")},
        {"icon.png", picture("color=c=0x334155:size=64x64")},
        {"icon-hover.png", picture("color=c=0x06b6d4:size=64x64")},
    };
    return list;
}

} // namespace

const QList<Item> &items()
{
    static const QList<Item> list{
        {"opening.mp4", "开场动画", 1, true, 5},
        {"wedding.mp4", "婚礼彩条", 2, true, 4},
        {"scenery.mp4", "分形风景", 3, true, 6},
        {"stage.jpg", "舞台背景", 1, false, 0},
        {"flowers.jpg", "花墙", 2, false, 0},
        {"sunrise.png", "日出", 3, false, 0},
    };
    return list;
}

QStringList decorations()
{
    return {QStringLiteral("banner1.jpg"), QStringLiteral("banner2.jpg"),
            QStringLiteral("logo.png"),    QStringLiteral("shop-logo.png"),
            QStringLiteral("icon.png"),    QStringLiteral("icon-hover.png")};
}

bool ensure(const QString &folder)
{
    QDir().mkpath(folder);
    for (const Recipe &recipe : recipes()) {
        const QString target = folder + QLatin1Char('/') + QLatin1String(recipe.file);
        if (QFileInfo::exists(target))
            continue;
        // Unique per process: several services may share one folder.
        const QString partial = target + QStringLiteral(".making%1").arg(getpid()) +
                                QLatin1String(recipe.file).right(4);
        QStringList arguments{QStringLiteral("-loglevel"), QStringLiteral("error"),
                              QStringLiteral("-y")};
        arguments << recipe.arguments << partial;
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
        if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
            fprintf(stderr, "devservice: could not make %s with ffmpeg: %s%s\n", recipe.file,
                    qPrintable(ffmpeg.errorString()), ffmpeg.readAllStandardError().constData());
            QFile::remove(partial);
            return false;
        }
        QFile::rename(partial, target);
    }
    return true;
}

} // namespace samplemedia
