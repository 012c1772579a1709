#include "mediadirectory.h"

#include <QDebug>
#include <QDir>
#include <QStandardPaths>

#include <util/config-file.h>

namespace mediadirectory {

QString settle(config_t *basicConfig)
{
    QString path = QString::fromUtf8(config_get_string(basicConfig, "General", "MediaPath"));
    if (path.isEmpty() || path.contains(QLatin1String("Program Files"))) {
        path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
               QStringLiteral("/corvane/serverFiles");
        config_set_string(basicConfig, "General", "MediaPath", path.toUtf8().constData());
        config_save_safe(basicConfig, "tmp", nullptr);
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
