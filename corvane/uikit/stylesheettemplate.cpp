/*
 * Turns the template sheet into a themed one by replacing fixed hex placeholders with palette
 * colours, and cuts resource text at its first NUL byte.
 */
#include "stylesheettemplate.h"

namespace stylesheets {

QString fillTemplate(QString text, const Palette &palette)
{
    const struct {
        const char *placeholder;
        Role role;
    } placeholders[] = {
        {"#1C0012", Role::Window},    {"#3D0028", Role::Control},
        {"#5E2750", Role::ControlHighlight}, {"#E95420", Role::Accent},
        {"#B8431A", Role::Separator}, {"#2C001E", Role::Panel},
        {"#0D3C02", Role::AccentText}, {"#2F3851", Role::Login},
        {"#AEA79F", Role::SecondaryText},
    };
    // name() gives lower-case hex and every placeholder has an upper-case letter, so with a
    // case-sensitive match a colour already inserted is never replaced again; for example,
    // "#E95420" becomes "#afff25" under "lmblue".
    for (const auto &slot : placeholders)
        text.replace(QLatin1String(slot.placeholder), palette.color(slot.role).name(),
                     Qt::CaseSensitive);
    return text;
}

QString untilNul(const QByteArray &data)
{
    const int nul = data.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? data : data.left(nul));
}

} // namespace stylesheets
