#pragma once

// The interface theme: its id, kept by the settings store under "theme",
// and its palette. Widgets take their colours from here.

#include "palette.h"

#include <QString>

class ConfigStore;

class ThemeStore {
public:
    // The process-wide store on ConfigStore::instance(), built on first use.
    static ThemeStore &instance();

    // Reads "theme" from config; when it is missing or empty,
    // "lmneoncyan" is written there and used.
    explicit ThemeStore(ConfigStore &config);

    QString themeId() const { return id; }
    const Palette &palette() const { return colors; }
    QColor color(Role role) const { return colors.color(role); }

    // Stores the id and loads its palette; takes full effect at the next start.
    void setTheme(const QString &themeId);

    static const char *const defaultThemeId;

private:
    ConfigStore &config;
    QString id = QStringLiteral("default");
    Palette colors;
};
