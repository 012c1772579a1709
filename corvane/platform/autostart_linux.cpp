// The desktop's autostart folder: an entry named after the program that
// starts this executable.

#include "autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace autostart {

QString entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/corvane.desktop");
}

bool isEnabled()
{
    return QFile::exists(entryPath());
}

bool apply(bool enabled)
{
    const QString path = entryPath();
    if (!enabled)
        return !QFile::exists(path) || QFile::remove(path);

    QDir().mkpath(QFileInfo(path).absolutePath());
    QString program = QCoreApplication::applicationFilePath();
    // Desktop entries quote arguments with double quotes and escape
    // backslashes, quotes, dollars and backquotes inside them.
    for (const char *special : {"\\", "\"", "$", "`"})
        program.replace(QLatin1String(special), QLatin1Char('\\') + QLatin1String(special));
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Corvane\n"
                                         "Exec=\"%1\"\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(program);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(entry.toUtf8());
    return file.commit();
}

} // namespace autostart
