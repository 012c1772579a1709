// Build-time maker of the program's resource files:
//
//   resourcebake icons <source root> <output root> <file.svg>...
//       renders each SVG at its own width and height into a PNG at the same
//       relative place below the output root ("x.ico.svg" gives an icon
//       file "x.ico" holding the PNG);
//   resourcebake theme <template.css> <theme id> <out.css> [extra.css]
//       fills the template with the theme's palette and appends extra rules;
//   resourcebake appicon <file.svg> <output root> <name> <size>...
//       renders the SVG as a square PNG of each size into
//       <output root>/<size>x<size>/apps/<name>.png (the desktop's icon theme
//       layout).

#include "uikit/palette.h"
#include "uikit/stylesheettemplate.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

namespace {

// On failure, returns an empty array with ok false, so callers can tell an unreadable file from an
// empty one.
QByteArray readFile(const QString &path, bool &ok)
{
    QFile file(path);
    ok = file.open(QIODevice::ReadOnly);
    return ok ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    // Creates any missing parent folders first. The result is not checked, so a folder that cannot
    // be made shows up as the open below failing.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Succeeds only if the file opens and every byte is written.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// An icon file with one PNG image in it.
QByteArray iconFile(const QByteArray &png, const QSize &size)
{
    // Writes the icon format in little-endian order: a 6-byte header, one 16-byte directory entry,
    // then the PNG itself. The entry's offset of 6 + 16 = 22 points just past those two parts.
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(1); // reserved, type icon, one image
    // A width or height of 256 or more is stored as 0, so a 256x256 SVG writes 0,0 and a 48x48 one
    // writes 48,48. Then come colour count 0, reserved 0, 1 plane, 32 bits per pixel and the PNG's
    // byte length.
    out << quint8(size.width() >= 256 ? 0 : size.width())
        << quint8(size.height() >= 256 ? 0 : size.height()) << quint8(0) << quint8(0)
        << quint16(1) << quint16(32) << quint32(png.size()) << quint32(6 + 16);
    data.append(png);
    return data;
}

QImage renderSvg(QSvgRenderer &renderer, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared to transparent before the SVG is
    // scaled onto the whole image.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return image;
}

QByteArray pngBytes(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Each SVG is rendered at its own default size. Its output path mirrors its place below
// sourceRoot.
bool renderIcon(const QString &sourceRoot, const QString &outputRoot, const QString &svg)
{
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        fprintf(stderr, "resourcebake: %s is not a valid SVG\n", qPrintable(svg));
        return false;
    }
    const QSize size = renderer.defaultSize();
    const QByteArray png = pngBytes(renderSvg(renderer, size));

    QString relative = QDir(sourceRoot).relativeFilePath(svg);
    // Assumes the name ends in ".svg". For example, "icons/app.ico.svg" becomes "icons/app.ico"
    // and is written as an icon file, while "icons/play.svg" becomes "icons/play.png".
    relative.chop(4); // ".svg"
    const bool icon = relative.endsWith(QLatin1String(".ico"));
    if (!icon)
        relative += QLatin1String(".png");
    const QString out = outputRoot + QLatin1Char('/') + relative;
    if (!writeFile(out, icon ? iconFile(png, size) : png)) {
        fprintf(stderr, "resourcebake: cannot write %s\n", qPrintable(out));
        return false;
    }
    return true;
}

// args are the SVG, the output root, the icon name and then one or more sizes. The SVG is parsed
// once and re-rendered for each size.
bool renderAppIcon(const QStringList &args)
{
    QSvgRenderer renderer(args[0]);
    if (!renderer.isValid()) {
        fprintf(stderr, "resourcebake: %s is not a valid SVG\n", qPrintable(args[0]));
        return false;
    }
    for (const QString &sizeText : args.mid(3)) {
        bool ok = false;
        const int size = sizeText.toInt(&ok);
        // A non-numeric or non-positive size stops the run there; files for earlier sizes are
        // already written.
        if (!ok || size <= 0) {
            fprintf(stderr, "resourcebake: bad icon size %s\n", qPrintable(sizeText));
            return false;
        }
        // %2 appears twice, so size 48 with root "out" and name "viewer" gives
        // "out/48x48/apps/viewer.png".
        const QString out = QStringLiteral("%1/%2x%2/apps/%3.png").arg(args[1]).arg(size).arg(args[2]);
        if (!writeFile(out, pngBytes(renderSvg(renderer, QSize(size, size))))) {
            fprintf(stderr, "resourcebake: cannot write %s\n", qPrintable(out));
            return false;
        }
    }
    return true;
}

bool makeTheme(const QStringList &args)
{
    bool ok = false;
    const QByteArray templ = readFile(args[0], ok);
    if (!ok) {
        fprintf(stderr, "resourcebake: cannot read %s\n", qPrintable(args[0]));
        return false;
    }
    // Only the template is filled with the palette of theme id args[1].
    QString text = stylesheets::fillTemplate(stylesheets::untilNul(templ),
                                             Palette::forTheme(args[1]));
    // The optional fourth argument is appended as it is, after the filled template, without
    // palette filling.
    if (args.size() > 3) {
        const QByteArray extra = readFile(args[3], ok);
        if (!ok) {
            fprintf(stderr, "resourcebake: cannot read %s\n", qPrintable(args[3]));
            return false;
        }
        text += QString::fromUtf8(extra);
    }
    return writeFile(args[2], text.toUtf8());
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QGuiApplication is built, so the tool renders without any display server.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // takeFirst removes the mode, so args then begins with the mode's first argument.
    const QString mode = args.isEmpty() ? QString() : args.takeFirst();

    if (mode == QLatin1String("icons") && args.size() >= 2) {
        const QString sourceRoot = args.takeFirst();
        const QString outputRoot = args.takeFirst();
        bool ok = true;
        for (const QString &svg : args)
            ok = renderIcon(sourceRoot, outputRoot, svg) && ok;
        return ok ? 0 : 1;
    }
    // theme takes exactly three arguments, or four with the extra CSS file.
    if (mode == QLatin1String("theme") && (args.size() == 3 || args.size() == 4))
        return makeTheme(args) ? 0 : 1;
    if (mode == QLatin1String("appicon") && args.size() >= 4)
        return renderAppIcon(args) ? 0 : 1;

    fprintf(stderr, "usage: resourcebake icons <source root> <output root> <file.svg>...\n"
                    "       resourcebake theme <template.css> <id> <out.css> [extra.css]\n"
                    "       resourcebake appicon <file.svg> <output root> <name> <size>...\n");
    // Exit code 2 means an unknown mode or a wrong argument count, as distinct from 1 for a failed
    // render or write.
    return 2;
}
