/*
 * Makes sample videos and pictures by running the ffmpeg command line on lavfi test sources, and
 * skips files that already exist. recipes() pairs each output file name with the FFmpeg arguments
 * that make it. items() describes the six playable samples (title, category, whether it is a
 * video, length), and decorations() names the six other pictures. Every name in both lists is one
 * that recipes() makes. ensure() has to run before any of these files is served. It writes each
 * file under a temporary name and renames it when FFmpeg is done, so the final name only appears
 * on a finished file.
 */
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

// Two endless lavfi inputs: the given picture source and a 440 Hz tone lasting the same number of
// seconds. -t cuts the output to that length. The video is H.264 in yuv420p and the audio is AAC.
// +faststart moves the MP4 index to the front of the file.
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

// Takes one frame of the source. FFmpeg picks the picture format from the output name's extension.
QStringList picture(const QByteArray &source)
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QString::fromUtf8(source), QStringLiteral("-frames:v"), QStringLiteral("1")};
}

// The font the tests' machines have for Chinese text.
const char *const font = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// A square with one character in its upper half (menu icons show their
// title below it).
QByteArray glyph(const char *background, const char *text, const char *colour, int size,
                 int fontSize)
{
    // The text is centred horizontally. At size >= 128 the divisor is 2 and the text is centred
    // vertically; smaller squares use 4, which lifts it into the upper part. Example: a 120 px
    // icon with a 56 px glyph gets y = (120 - th) / 4. The text goes between single quotes
    // unescaped, so it must not contain one.
    return QStringLiteral("color=c=%1:size=%2x%2,drawtext=fontfile=%3:text='%4':fontcolor=%5:"
                          "fontsize=%6:x=(w-tw)/2:y=(h-th)/%7")
        .arg(QLatin1String(background))
        .arg(size)
        .arg(QLatin1String(font), QString::fromUtf8(text), QLatin1String(colour))
        .arg(fontSize)
        .arg(size >= 128 ? 2 : 4)
        .toUtf8();
}

QByteArray banner(const char *colour, const char *slogan)
{
    // A 720x960 two-colour gradient. The fixed name is drawn at 38% of the height, and the slogan
    // 120 px below it at 85% opacity. The slogan is quoted the same way as in glyph.
    return QStringLiteral("gradients=size=720x960:c0=%1:c1=0x0f172a:seed=1,"
                          "drawtext=fontfile=%2:text='Corvane':fontcolor=white:fontsize=84:"
                          "x=(w-tw)/2:y=h*0.38,"
                          "drawtext=fontfile=%2:text='%3':fontcolor=white@0.85:fontsize=36:"
                          "x=(w-tw)/2:y=h*0.38+120")
        .arg(QLatin1String(colour), QLatin1String(font), QString::fromUtf8(slogan))
        .toUtf8();
}

// Built once on the first call. The video lengths here match the seconds given in items().
const QList<Recipe> &recipes()
{
    static const QList<Recipe> list{
        {"opening.mp4", video("testsrc2=size=1280x720:rate=30", 5)},
        {"wedding.mp4", video("smptehdbars=size=1280x720:rate=30", 4)},
        {"scenery.mp4", video("gradients=size=1280x720:rate=25:speed=0.03:c0=0x0f172a:c1=0x06b6d4:c2=0x8b5cf6", 6)},
        {"stage.jpg", picture("gradients=size=1920x1080:c0=0x1e1b4b:c1=0x06b6d4:seed=7")},
        {"flowers.jpg", picture("cellauto=size=1920x1080:rule=110")},
        {"sunrise.png", picture("gradients=size=1920x1080:c0=0xf59e0b:c1=0x7c3aed:seed=3")},
        {"banner1.jpg", picture(banner("0x0891b2", "让每一块屏幕都精彩"))},
        {"banner2.jpg", picture(banner("0x8b5cf6", "婚礼 · 年会 · 演出"))},
        {"logo.png", picture(glyph("0x0891b2", "C", "white", 128, 88))},
        {"shop-logo.png", picture("gradients=size=240x240:c0=0xf97316:c1=0xfacc15:seed=5")},
        {"icon.png", picture(glyph("0x1e293b", "节", "0x22d3ee", 120, 56))},
        {"icon-hover.png", picture(glyph("0x06b6d4", "节", "white", 120, 56))},
    };
    return list;
}

} // namespace

const QList<Item> &items()
{
    // Fields are file, title, category (1 to 3), video flag and seconds. The seconds equal the
    // durations passed to video() in recipes(); pictures carry 0.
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
        // Checks the name only. A file that exists is never made again, even if its recipe has
        // changed since.
        const QString target = folder + QLatin1Char('/') + QLatin1String(recipe.file);
        if (QFileInfo::exists(target))
            continue;
        // Unique per process: several services may share one folder.
        const QString partial = target + QStringLiteral(".making%1").arg(getpid()) +
                                QLatin1String(recipe.file).right(4);
        // -y lets FFmpeg overwrite a partial file left behind by an earlier run that had the same
        // process id.
        QStringList arguments{QStringLiteral("-loglevel"), QStringLiteral("error"),
                              QStringLiteral("-y")};
        arguments << recipe.arguments << partial;
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
        // Waits up to 120 s. waitForFinished is false when ffmpeg cannot be started or does not
        // finish in time; otherwise a non-zero exit code means failure. The first failure stops
        // the loop, and files made before it are kept.
        if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
            fprintf(stderr, "devservice: could not make %s with ffmpeg: %s%s\n", recipe.file,
                    qPrintable(ffmpeg.errorString()), ffmpeg.readAllStandardError().constData());
            QFile::remove(partial);
            return false;
        }
        // The file appears under its final name only once FFmpeg has finished writing it.
        QFile::rename(partial, target);
    }
    return true;
}

} // namespace samplemedia
