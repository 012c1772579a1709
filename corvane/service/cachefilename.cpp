#include "cachefilename.h"

#include <QUrl>

#include <util/base.h>

QString cacheFileName(const QString &link)
{
    if (!link.contains(QLatin1Char('/'))) {
        blog(LOG_WARNING, "[HX2] Link without a path, not downloaded: %s",
             link.toUtf8().constData());
        return QString();
    }
    const QString path = QUrl(link, QUrl::TolerantMode).path(QUrl::FullyDecoded);
    const QString name = path.section(QLatin1Char('/'), -1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('\\')) || name.contains(QChar(0))) {
        blog(LOG_WARNING, "[HX2] Link without a usable file name, not downloaded: %s",
             link.toUtf8().constData());
        return QString();
    }
    return name;
}
