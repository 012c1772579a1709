#pragma once

// Style sheets of the application and of the main window, per theme.

#include "palette.h"

#include <QString>

class QApplication;

namespace stylesheets {

// The theme's own resource ":/res/qss/theme_<id>.css" when there is one,
// else the template ":/res/qss/main.css" filled with the palette; a null
// string when neither can be read.
QString applicationStyleSheet(const QString &themeId, const Palette &palette);

// Installs the application style sheet of the stored theme (once, at
// start-up). Nothing is installed when there is none.
void applyApplicationStyleSheet(QApplication &app);

// What the main window adds to its own styling at the end of its
// construction, per theme.
struct MainWindowTheme {
    QString windowRules;        // appended to the window's style sheet
    QString comboBoxStyle;      // serverFileComboBox and localCategoryComboBox
    QString separatorLabelStyle; // label_5
    // lmblack: the screen-mode panels take their colour from windowRules,
    // so their own style sheets are cleared.
    bool clearScreenModeStyles = false;
};
MainWindowTheme mainWindowTheme(const QString &themeId, const Palette &palette);

// The styles the main window sets while it is built, before the theme rules.
struct MainWindowBaseStyles {
    QString panels;             // appended to the window's style sheet
    QString screenMode;         // appended to the window's style sheet
    QString comboBoxStyle;      // serverFileComboBox and localCategoryComboBox
    QString separatorLabelStyle; // label_5
    QColor placeholderText;     // the search fields' placeholder text
};
MainWindowBaseStyles mainWindowBaseStyles(const Palette &palette);

} // namespace stylesheets
