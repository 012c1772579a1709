/*
 * Keeps the theme id and its palette together: the id comes from ConfigStore when the store is
 * built and goes back there on each setTheme. Both places recompute the palette from the id right
 * after setting it.
 */
#include "themestore.h"

#include "store/configstore.h"

const char *const ThemeStore::defaultThemeId = "lmneoncyan";

namespace {
const QString themeKey = QStringLiteral("theme");
}

ThemeStore &ThemeStore::instance()
{
    // Lives as long as the process; widgets may ask for colours at any time.
    static ThemeStore *store = new ThemeStore(ConfigStore::instance());
    return *store;
}

ThemeStore::ThemeStore(ConfigStore &config) : config(config), colors(Palette::forTheme(id))
{
    // An empty stored value counts as missing, so the default id is written back and used.
    QString stored = config.value(themeKey);
    if (stored.isEmpty()) {
        stored = QLatin1String(defaultThemeId);
        config.setValue(themeKey, stored);
    }
    id = stored;
    colors = Palette::forTheme(id);
}

void ThemeStore::setTheme(const QString &themeId)
{
    id = themeId;
    colors = Palette::forTheme(id);
    config.setValue(themeKey, id);
}
