#include "cachefilename.h"

#include <QDebug>
#include <QUrl>

QString cacheFileName(const QString &link)
{
    if (!link.contains(QLatin1Char('/'))) {
        qDebug() << "Link without a path, not cached:" << link;
        return QString();
    }
    const QString path = QUrl(link, QUrl::TolerantMode).path(QUrl::FullyDecoded);
    const QString name = path.section(QLatin1Char('/'), -1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('\\')) || name.contains(QChar(0))) {
        qDebug() << "Link without a usable file name, not cached:" << link;
        return QString();
    }
    return name;
}
