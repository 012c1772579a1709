/*
 * Builds the application style sheet for a theme, plus small button styles coloured from a
 * palette. applicationStyleSheet prefers a theme-specific resource and otherwise fills the shared
 * template with the palette. applyApplicationStyleSheet feeds it the ThemeStore's current theme
 * and installs the result only when some resource was read.
 */
#include "stylesheets.h"

#include "stylesheettemplate.h"
#include "themestore.h"

#include <QApplication>
#include <QFile>

namespace stylesheets {

namespace {

QString readResource(const QString &path, bool &ok)
{
    QFile file(path);
    ok = file.open(QIODevice::ReadOnly);
    // ok reports only whether the file opened, so a readable empty resource still counts as found;
    // the text stops at its first NUL byte.
    return ok ? untilNul(file.readAll()) : QString();
}

} // namespace

QString applicationStyleSheet(const QString &themeId, const Palette &palette)
{
    bool ok = false;
    const QString own =
        readResource(QStringLiteral(":/res/qss/theme_%1.css").arg(themeId), ok);
    if (ok)
        return own;
    const QString templ = readResource(QStringLiteral(":/res/qss/main.css"), ok);
    if (ok)
        return fillTemplate(templ, palette);
    return QString();
}

void applyApplicationStyleSheet(QApplication &app)
{
    const ThemeStore &theme = ThemeStore::instance();
    const QString sheet = applicationStyleSheet(theme.themeId(), theme.palette());
    // A null sheet means neither resource could be read, and the application's current sheet is
    // then kept.
    if (!sheet.isNull())
        app.setStyleSheet(sheet);
}

QString dialogCancelButtonStyle(const Palette &palette)
{
    // %1 appears twice, so the border and the text both take the accent colour.
    return QStringLiteral("background-color:transparent;border:1px solid %1;color:%1;"
                          "font-size:10pt;border-radius:5px;")
        .arg(palette.color(Role::Accent).name());
}

QString addButtonStyle(const Palette &palette)
{
    return QStringLiteral("background-color:transparent;border:1px solid %1;border-radius:15px;"
                          "color:%1;font-size:11pt;padding:5px 10px;")
        .arg(palette.color(Role::Accent).name());
}

QString dialogEnterButtonStyle(const Palette &palette)
{
    return QStringLiteral("background-color:%1;color:%2;font-size:10pt;border-radius:5px;")
        .arg(palette.color(Role::Accent).name(), palette.color(Role::AccentText).name());
}

} // namespace stylesheets
