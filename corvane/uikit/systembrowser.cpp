/*
 * Hands an address to the desktop only when outsideaddress::webAddress turns it into a non-empty
 * web address; otherwise it opens nothing and returns false.
 */
#include "systembrowser.h"

#include "base/outsideaddress.h"

#include <QDesktopServices>
#include <QUrl>

bool openInSystemBrowser(const QString &address, const char *use)
{
    const QString web = outsideaddress::webAddress(address, use);
    return !web.isEmpty() && QDesktopServices::openUrl(QUrl(web));
}
