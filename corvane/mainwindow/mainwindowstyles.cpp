/*
 * Builds Qt style-sheet text for the main window from a Palette, plus a few per-theme flags.
 * themeRules first asks ruleColours for a set of colours picked by theme id. It then fills fixed
 * selector templates with those colours and appends them into one rule string. baseStyles builds
 * rules that do not depend on the theme id. Both are pure functions of their arguments and keep no
 * state between calls.
 */
#include "mainwindowstyles.h"

namespace mainwindowstyles {

namespace {

// Turns a palette role into the colour-name string that every template below splices in.
QString name(const Palette &p, Role role)
{
    return p.color(role).name();
}

// The colours of the main-window rules that differ per theme.
struct ThemeRuleColours {
    // The order of these fields is the order ruleColours fills them positionally, and each one
    // feeds one placeholder in themeRules.
    QString checked, titleHover, nav, navHover, navChecked, cmd, cmdHover, search;
    // When false, themeRules appends no combo-box rule, and comboBackground and comboText are left
    // empty and unused.
    bool comboRule = true;
    QString comboBackground, comboText;
};

// Ids are compared exactly, so any id not listed, including a differently cased one, takes the
// last branch.
ThemeRuleColours ruleColours(const QString &id, const Palette &p)
{
    ThemeRuleColours c;
    const QString control = name(p, Role::Control);
    const QString highlight = name(p, Role::ControlHighlight);
    const QString border = name(p, Role::Border);
    if (id == QLatin1String("lmblack")) {
        // These braced lists are positional, so reordering the struct's fields would silently move
        // colours to the wrong rules.
        c = {name(p, Role::Accent), QStringLiteral("#3d2817"), QStringLiteral("#2d1e15"),
             QStringLiteral("#3e2816"), QStringLiteral("#5a4a3a"), QStringLiteral("#3b2a1a"),
             QStringLiteral("#5a4a3a"), QStringLiteral("#3b2a1a"), true,
             QStringLiteral("#3b2a1a"), QStringLiteral("#f5ebe0")};
    } else if (id == QLatin1String("lmfirblack")) {
        c = {name(p, Role::Accent), border, control, border, highlight,
             name(p, Role::Field), highlight, name(p, Role::Field), false, {}, {}};
    } else if (id == QLatin1String("lmcyanblue") || id == QLatin1String("lmneoncyan")) {
        // lmcyanblue and lmneoncyan share one colour set. Nav hover uses the highlight colour and
        // nav checked uses the border colour, the reverse of lmfirblack.
        c = {name(p, Role::Accent), border, control, highlight, border, control, highlight,
             control, false, {}, {}};
    } else {
        // The fallback takes every colour from palette roles, with the separator colour used for
        // both the checked and nav-hover states.
        c = {name(p, Role::Separator), control, control, name(p, Role::Separator), highlight,
             control, highlight, control, true, control, name(p, Role::Text)};
    }
    return c;
}

} // namespace

MainWindowTheme themeRules(const QString &themeId, const Palette &p)
{
    const ThemeRuleColours c = ruleColours(themeId, p);
    MainWindowTheme theme;
    // The reference means every append below lands directly in theme.windowRules.
    QString &r = theme.windowRules;
    // Both %1 markers in this template are replaced by the same checked colour.
    r += QStringLiteral("#projectionScreenButton:checked, #operationButton:checked "
                        "{ background-color: %1; border-radius:4px; }"
                        "#titleBarWidget #projectionScreenButton:checked:hover, "
                        "#titleBarWidget #operationButton:checked:hover "
                        "{ background-color: %1; border-radius:4px; }")
             .arg(c.checked);
    r += QStringLiteral("#titleBarWidget QPushButton:hover "
                        "{ background-color: %1; border-radius:5px; }")
             .arg(c.titleHover);
    // The three-argument arg fills %1, %2 and %3 in one pass, so text inside one colour is never
    // treated as a marker for the next.
    r += QStringLiteral("#operationNavWidget .QPushButton { background-color: %1; }"
                        "#operationNavWidget .QPushButton:hover { background-color: %2; }"
                        "#operationNavWidget .QPushButton:checked, "
                        "#operationNavWidget .QPushButton:checked:hover "
                        "{ background-color: %3; color: #ffffff; }")
             .arg(c.nav, c.navHover, c.navChecked);
    r += QStringLiteral("#operationCmdWidget .QPushButton "
                        "{ background-color: %1; border-radius:5px; }"
                        "#operationCmdWidget .QPushButton:hover { background-color: %2; }")
             .arg(c.cmd, c.cmdHover);
    r += QStringLiteral("#fileSearchWidget, #localFileSearchWidget "
                        "{ background-color: %1; border-radius:15px; }")
             .arg(c.search);
    // This is skipped for lmfirblack and the two cyan themes.
    if (c.comboRule)
        r += QStringLiteral("#serverFileComboBox, #localCategoryComboBox { background-color: "
                            "%1; color: %2; padding:4px 8px; border-radius:5px; }")
                 .arg(c.comboBackground, c.comboText);

    const QString text = name(p, Role::Text);
    // Only lmblack appends the screen-mode panel rules and sets clearScreenModeStyles. Every other
    // id leaves that flag at its default value.
    if (themeId == QLatin1String("lmblack")) {
        theme.comboBoxStyle =
            QStringLiteral("background-color:#3b2a1a;padding:4px 8px;border-radius:5px;color:%1;")
                .arg(text);
        r += QStringLiteral(
            "#screenModelWidgetPanel { background-color: #3c2817; border-radius:5px; }"
            "#screenModeWidget QRadioButton { background-color: #3c2817; }"
            "#screenModeWidget { background-color: #3c2817; border-radius:5px; }");
        theme.clearScreenModeStyles = true;
    } else {
        theme.comboBoxStyle =
            QStringLiteral("background-color:%1;padding:4px 8px;border-radius:5px;color:%2;")
                .arg(name(p, Role::Control), text);
    }
    // The separator style is the same for every theme id.
    theme.separatorLabelStyle =
        QStringLiteral("background-color:%1;").arg(name(p, Role::ControlHighlight));
    return theme;
}

MainWindowBaseStyles baseStyles(const Palette &p)
{
    const QString panel = name(p, Role::Panel);
    const QString control = name(p, Role::Control);
    const QString text = name(p, Role::Text);
    MainWindowBaseStyles styles;
    styles.panels =
        QStringLiteral("QWidget#projectionScreenPanelWidget { background-color: %1; }"
                       "QWidget#operationNavWidget { background-color: %1; }"
                       "QWidget#operationPanelWidget { background-color: %1; }"
                       "#screenModelWidgetPanel { background-color: %2; border-radius:5px; }"
                       "#screenModelWidgetPanel .QPushButton { border-radius: 15px; }")
            .arg(panel, control);
    // Markers are filled by number, not by position, so %1 is panel, %2 is text and %3 is control,
    // even though %3 appears first.
    styles.screenMode =
        QStringLiteral("QWidget#projectionScreenPanelWidget { background-color: %1; }"
                       "#screenModeWidget { background-color: %3; color: %2; "
                       "border-radius:5px; }"
                       "#serverFileComboBox { background-color: %3; padding:4px 8px; "
                       "border-radius:5px; }"
                       "#localCategoryComboBox { background-color: %3; padding:4px 8px; "
                       "border-radius:5px; }"
                       "#localCategoryComboBox { background-color: %1; padding:4px 8px; "
                       "border-radius:5px; }")
            .arg(panel, text, control);
    styles.sectionBars =
        QStringLiteral("#webFilePage #webFileFoldButton, #webFilePage #webFileCustomFoldButton "
                       "{ background: transparent; border: none; text-align: left; "
                       "font-weight: bold; color: %1; padding: 4px 0px; }")
            .arg(text);
    // The base combo style uses the Field colour, while themeRules uses Control for all ids except
    // lmblack, which uses a fixed colour.
    styles.comboBoxStyle =
        QStringLiteral("background-color:%1;padding:4px 8px;border-radius:5px;color:%2;")
            .arg(name(p, Role::Field), text);
    styles.separatorLabelStyle =
        QStringLiteral("background-color:%1;").arg(name(p, Role::ControlHighlight));
    styles.placeholderText = p.color(Role::Text);
    // An alpha of 128 out of 255 makes the placeholder text colour about half transparent.
    styles.placeholderText.setAlpha(128);
    return styles;
}

} // namespace mainwindowstyles
