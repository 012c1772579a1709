// Monitors on X11: the RandR extension knows each output by the name Qt
// gives its screen, and carries the monitor's EDID as an output property.

#include "monitors.h"

#include <QX11Info>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <memory>

namespace {

struct ResourcesFree {
    void operator()(XRRScreenResources *resources) const { XRRFreeScreenResources(resources); }
};
struct OutputInfoFree {
    void operator()(XRROutputInfo *info) const { XRRFreeOutputInfo(info); }
};
struct XDataFree {
    void operator()(unsigned char *data) const { XFree(data); }
};

using Resources = std::unique_ptr<XRRScreenResources, ResourcesFree>;
using OutputInfo = std::unique_ptr<XRROutputInfo, OutputInfoFree>;
using PropertyData = std::unique_ptr<unsigned char, XDataFree>;

// EDID blocks are 128 bytes each; a base block and at most 255 extensions.
constexpr long longestEdidIn32BitUnits = 256 * 128 / 4;

RROutput outputNamed(Display *display, XRRScreenResources *resources, const QByteArray &name)
{
    for (int i = 0; i < resources->noutput; ++i) {
        const OutputInfo info(XRRGetOutputInfo(display, resources, resources->outputs[i]));
        if (info && QByteArray(info->name, info->nameLen) == name)
            return resources->outputs[i];
    }
    return None;
}

QByteArray edidProperty(Display *display, RROutput output, Atom edidAtom)
{
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long items = 0;
    unsigned long bytesAfter = 0;
    unsigned char *data = nullptr;
    const int status = XRRGetOutputProperty(display, output, edidAtom, 0, longestEdidIn32BitUnits,
                                            False, False, XA_INTEGER, &actualType, &actualFormat,
                                            &items, &bytesAfter, &data);
    const PropertyData owned(data);
    if (status != Success || actualType != XA_INTEGER || actualFormat != 8 || !data)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<int>(items));
}

} // namespace

namespace monitors {

QByteArray edidOf(const QString &outputName)
{
    if (!QX11Info::isPlatformX11() || outputName.isEmpty())
        return QByteArray();
    Display *display = QX11Info::display();
    if (!display)
        return QByteArray();
    int eventBase = 0;
    int errorBase = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase))
        return QByteArray();
    // Only look the atom up: when no output ever carried an EDID there is none.
    const Atom edidAtom = XInternAtom(display, "EDID", True);
    if (edidAtom == None)
        return QByteArray();

    const Resources resources(XRRGetScreenResourcesCurrent(display, QX11Info::appRootWindow()));
    if (!resources)
        return QByteArray();
    const RROutput output = outputNamed(display, resources.get(), outputName.toUtf8());
    if (output == None)
        return QByteArray();
    return edidProperty(display, output, edidAtom);
}

} // namespace monitors
