#pragma once

// Fills libobs's description of a native window from a Qt widget, so that
// libobs can draw into it (displays, projector windows).

struct gs_window;
class QWidget;

namespace nativewindow {

// False when the widget has no native window libobs can use.
bool describe(QWidget *widget, gs_window &window);

} // namespace nativewindow
