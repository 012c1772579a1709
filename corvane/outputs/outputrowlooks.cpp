/*
 * Maps a theme id and the switch state to the palette roles an output row is drawn with, where the
 * black theme and the two cyan themes differ from the rest, and parses a stored switch value.
 */
#include "outputrowlooks.h"

namespace outputrowlooks {

namespace {

bool isCyanTheme(const QString &themeId)
{
    return themeId == QLatin1String("lmcyanblue") || themeId == QLatin1String("lmneoncyan");
}

} // namespace

Role sourceBoxRole(const QString &themeId)
{
    return themeId == QLatin1String("lmblack") || isCyanTheme(themeId) ? Role::Item
                                                                        : Role::Control;
}

Role fillRole(const QString &themeId, bool on)
{
    if (on)
        return Role::ItemExtra;
    if (themeId == QLatin1String("lmblack"))
        return Role::Control;
    return isCyanTheme(themeId) ? Role::ControlHighlight : Role::Item;
}

bool storedSwitchOn(const QString &value)
{
    bool number = false;
    // The value is parsed in base 10 after trimming: " 2 " and "-1" are on, while "0x1", "abc" and
    // "" fail to parse and are off.
    const qlonglong parsed = value.trimmed().toLongLong(&number, 10);
    return number && parsed != 0;
}

} // namespace outputrowlooks
