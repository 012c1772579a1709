/*
 * Checks the rules themeRules gives a table of themes, then pins the exact combo box and separator
 * strings for two themes and the start of the base styles for one palette.
 */
#include "mainwindowstyles.h"

#include <gtest/gtest.h>

TEST(MainWindowTheme, RulesFollowTheThemeTable)
{
    // Each row names a theme id, the colour its checked operation button and its hovered
    // navigation buttons must carry, and whether its window rules style the server-file combo box.
    const struct {
        const char *id;
        const char *checked;   // checked title-bar buttons
        const char *navHover;  // hovered navigation buttons
        bool comboRule;
    } cases[] = {
        {"lmblack", "#d4a574", "#3e2816", true},
        {"lmfirblack", "#3d6b4f", "#4a504a", false},
        {"lmneoncyan", "#06b6d4", "#16213e", false},
        {"lmblue", "#2f3851", "#2f3851", true},
        {"default", "#b8431a", "#b8431a", true},
    };
    for (const auto &c : cases) {
        const QString id = QLatin1String(c.id);
        const auto theme = mainwindowstyles::themeRules(id, Palette::forTheme(id));
        SCOPED_TRACE(c.id);
        EXPECT_TRUE(theme.windowRules.contains(
            QStringLiteral("#operationButton:checked { background-color: %1;")
                .arg(QLatin1String(c.checked))));
        EXPECT_TRUE(theme.windowRules.contains(
            QStringLiteral(".QPushButton:hover { background-color: %1; }")
                .arg(QLatin1String(c.navHover))));
        EXPECT_EQ(theme.windowRules.contains(QLatin1String("#serverFileComboBox")), c.comboRule);
        // Only the lmblack row expects the screen-mode styles to be cleared; every other id in the
        // table expects false.
        EXPECT_EQ(theme.clearScreenModeStyles, id == QLatin1String("lmblack"));
    }
    const auto black =
        mainwindowstyles::themeRules(QStringLiteral("lmblack"), Palette::forTheme(QStringLiteral("lmblack")));
    EXPECT_EQ(black.comboBoxStyle,
              QStringLiteral("background-color:#3b2a1a;padding:4px 8px;border-radius:5px;color:#f5ebe0;"));
    // lmcyanblue is not in the table above; here its combo box and separator label styles are
    // compared as whole strings.
    const auto cyan = mainwindowstyles::themeRules(QStringLiteral("lmcyanblue"),
                                                   Palette::forTheme(QStringLiteral("lmcyanblue")));
    EXPECT_EQ(cyan.comboBoxStyle,
              QStringLiteral("background-color:#1e293b;padding:4px 8px;border-radius:5px;color:#f0f9ff;"));
    EXPECT_EQ(cyan.separatorLabelStyle, QStringLiteral("background-color:#334155;"));

    const auto base = mainwindowstyles::baseStyles(Palette::forTheme(QStringLiteral("lmblue")));
    // The panel rules must open with the projection screen panel's rule, not just contain it.
    EXPECT_TRUE(base.panels.startsWith(
        QStringLiteral("QWidget#projectionScreenPanelWidget { background-color: #1a202c; }")));
    EXPECT_EQ(base.comboBoxStyle,
              QStringLiteral("background-color:#000000;padding:4px 8px;border-radius:5px;color:#ffffff;"));
    // The placeholder colour is half transparent: alpha 128 out of 255.
    EXPECT_EQ(base.placeholderText.alpha(), 128);
}
