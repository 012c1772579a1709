#pragma once

// The application style sheet's template names its colours by fixed
// placeholder values; a theme fills them from its palette.

#include "palette.h"

#include <QString>

namespace stylesheets {

// Replaces, case-sensitively and in this order, the placeholders #1C0012,
// #3D0028, #5E2750, #E95420, #B8431A, #2C001E, #0D3C02, #2F3851 and
// #AEA79F by the palette's window, control, control-highlight, accent,
// separator, panel, accent-text, login and secondary-text colours.
QString fillTemplate(QString text, const Palette &palette);

// Text up to its first NUL character.
QString untilNul(const QByteArray &data);

} // namespace stylesheets
