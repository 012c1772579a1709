/*
 * Reads and writes the system page's values in the profile configuration given to the constructor,
 * and saves each write with basicconfig::save. The folder check serves two callers: mediaPath
 * replaces an unusable stored folder with the default, and store ignores an unusable new one.
 */
#include "systemsettingsrules.h"

#include "base/userpaths.h"
#include "engine/basicconfig.h"
#include "platform/autostart.h"

#include <QDir>
#include <QFileInfo>

#include <util/config-file.h>

bool SystemSettingsRules::usableMediaFolder(const QString &folder)
{
    if (folder.trimmed().isEmpty())
        return false;
    // A folder not made yet is made where the nearest existing one is.
    QFileInfo info(QDir::cleanPath(QDir(folder).absolutePath()));
    // The loop climbs to the nearest existing ancestor, so for a missing /data/a/b it tests
    // /data/a and then /data. A path whose parent is itself is the root, so the walk stops there.
    while (!info.exists()) {
        const QString parent = info.absolutePath();
        if (parent == info.absoluteFilePath())
            return false;
        info = QFileInfo(parent);
    }
    // An existing file standing in the path rejects it.
    return info.isDir() && info.isWritable();
}

QString SystemSettingsRules::mediaPath()
{
    const QString stored = QString::fromUtf8(config_get_string(basic, "General", "MediaPath"));
    if (usableMediaFolder(stored))
        return stored;
    const QString fallback = userpaths::defaultMediaDirectory();
    // The default is written as a user value and saved, so later reads find it at once.
    config_set_string(basic, "General", "MediaPath", fallback.toUtf8().constData());
    basicconfig::save(basic);
    return fallback;
}

bool SystemSettingsRules::showProjection() const
{
    return config_get_bool(basic, "General", "ShowProjection");
}

bool SystemSettingsRules::autoRun() const
{
    return config_get_bool(basic, "General", "AutoRun");
}

bool SystemSettingsRules::applyAutoRun(bool on)
{
    config_set_bool(basic, "General", "AutoRun", on);
    basicconfig::save(basic);
    return autostart::apply(on);
}

void SystemSettingsRules::store(const QString &mediaFolder, bool showProjection, bool autoRun)
{
    if (usableMediaFolder(mediaFolder))
        config_set_string(basic, "General", "MediaPath", mediaFolder.toUtf8().constData());
    config_set_bool(basic, "General", "ShowProjection", showProjection);
    config_set_bool(basic, "General", "AutoRun", autoRun);
    basicconfig::save(basic);
}
