#pragma once

// The main window's own styles, per theme: what its panels, combo boxes and
// title-bar buttons look like beyond the application style sheet.

#include "uikit/palette.h"

#include <QColor>
#include <QString>

namespace mainwindowstyles {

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
MainWindowTheme themeRules(const QString &themeId, const Palette &palette);

// The styles the main window sets while it is built, before the theme rules.
struct MainWindowBaseStyles {
    QString panels;             // appended to the window's style sheet
    QString screenMode;         // appended to the window's style sheet
    // The live-page section bars (webFileFoldButton, webFileCustomFoldButton)
    // look like the side panel's fold headers; appended to the window's
    // style sheet.
    QString sectionBars;
    QString comboBoxStyle;      // serverFileComboBox and localCategoryComboBox
    QString separatorLabelStyle; // label_5
    QColor placeholderText;     // the search fields' placeholder text
};
MainWindowBaseStyles baseStyles(const Palette &palette);

} // namespace mainwindowstyles
