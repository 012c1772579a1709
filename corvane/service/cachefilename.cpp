/*
 * Turns a server file's link into the name it is kept under in the media directory. linkFileName
 * takes the decoded last path segment. cacheFileName refuses, with a logged warning, an empty, "."
 * or ".." name, one holding a separator, NUL or control character, or one over the byte limit.
 */
#include "cachefilename.h"

#include "base/logtext.h"

#include <QUrl>

#include <util/base.h>

QString linkFileName(const QString &link)
{
    // The last segment as the link writes it, then decoded: a "/" written as
    // %2F stays in the name.
    const QString path = QUrl(link, QUrl::TolerantMode).path(QUrl::FullyEncoded);
    return QUrl::fromPercentEncoding(path.section(QLatin1Char('/'), -1).toLatin1());
}

QString cacheFileName(const QString &link)
{
    if (!link.contains(QLatin1Char('/'))) {
        blog(LOG_WARNING, "[HX2] Link without a path, not downloaded: %s",
             logText(link).constData());
        return QString();
    }
    const QString name = linkFileName(link);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QChar(0)) || hasControlCharacters(name)) {
        blog(LOG_WARNING, "[HX2] Link without a usable file name, not downloaded: %s",
             logText(link).constData());
        return QString();
    }
    // The limit counts UTF-8 bytes, not characters: 83 three-byte characters plus ".png" make 253
    // bytes.
    if (name.toUtf8().size() > cacheFileNameMaxBytes) {
        blog(LOG_WARNING,
             "[HX2] Link whose file name is longer than %d bytes, not downloaded: %s",
             cacheFileNameMaxBytes, logText(link).constData());
        return QString();
    }
    return name;
}
