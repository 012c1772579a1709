#pragma once

// Opens an address from the service in the desktop's web browser. Only web
// addresses (see base/outsideaddress.h) are handed to the desktop, which
// would otherwise open local files and programs by their address too.

#include <QString>

bool openInSystemBrowser(const QString &address, const char *use);
