#pragma once

// The application style sheet, per theme.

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

// The two buttons at the foot of the kit's dialogs: "取 消" outlined in the
// accent colour, the confirming one filled with it.
QString dialogCancelButtonStyle(const Palette &palette);
QString dialogEnterButtonStyle(const Palette &palette);

// The add buttons of the material tabs ("添加文件", "添加直播网站"): round,
// outlined and lettered in the accent colour.
QString addButtonStyle(const Palette &palette);

} // namespace stylesheets
