// Qt headers come before the X11 ones (X11 defines macros such as Bool).
#include "nativewindow.h"

#include <QWidget>
#include <QX11Info>

#include <graphics/graphics.h>

namespace nativewindow {

bool describe(QWidget *widget, gs_window &window)
{
    if (!widget || !QX11Info::isPlatformX11() || !QX11Info::display())
        return false;
    const WId id = widget->winId();
    if (!id)
        return false;
    window.id = static_cast<uint32_t>(id);
    window.display = QX11Info::display();
    return true;
}

} // namespace nativewindow
