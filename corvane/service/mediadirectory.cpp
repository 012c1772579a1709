/*
 * Settles the media folder from the profile, replacing and saving an empty path or one containing
 * "Program Files", and creates the folder when missing.
 */
#include "mediadirectory.h"

#include "base/userpaths.h"
#include "store/profile.h"

#include <QDir>

#include <util/base.h>

namespace mediadirectory {

QString settle(Profile &profile)
{
    QString path = profile.mediaPath();
    if (path.isEmpty() || path.contains(QLatin1String("Program Files"))) {
        path = userpaths::defaultMediaDirectory();
        profile.setMediaPath(path);
    }
    const QByteArray shown = path.toUtf8();
    if (QDir(path).exists())
        blog(LOG_DEBUG, "[HX2] Directory already exists: %s", shown.constData());
    else if (QDir().mkpath(path))
        blog(LOG_INFO, "[HX2] Directory created: %s", shown.constData());
    else
        blog(LOG_WARNING, "[HX2] Failed to create directory: %s", shown.constData());
    // Returned even when creation failed; only the log shows that.
    return path;
}

} // namespace mediadirectory
