#include "mediadirectory.h"

#include "base/userpaths.h"
#include "store/profile.h"

#include <QDebug>
#include <QDir>

namespace mediadirectory {

QString settle(Profile &profile)
{
    QString path = profile.mediaPath();
    if (path.isEmpty() || path.contains(QLatin1String("Program Files"))) {
        path = userpaths::defaultMediaDirectory();
        profile.setMediaPath(path);
    }
    if (QDir(path).exists())
        qDebug() << "Directory already exists:" << path;
    else if (QDir().mkpath(path))
        qDebug() << "Directory created:" << path;
    else
        qDebug() << "Failed to create directory:" << path;
    return path;
}

} // namespace mediadirectory
