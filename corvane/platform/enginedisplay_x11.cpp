// Qt headers come before the X11 ones (X11 defines macros such as Bool).
#include "enginedisplay.h"

#include <QGuiApplication>
#include <QX11Info>

#include <obs-nix-platform.h>

namespace enginedisplay {

bool prepare()
{
    if (!QX11Info::isPlatformX11() || !QX11Info::display())
        return false;
    obs_set_nix_platform(OBS_NIX_PLATFORM_X11_EGL);
    obs_set_nix_platform_display(QX11Info::display());
    return true;
}

} // namespace enginedisplay
