#pragma once

// A page the service offers, as the kit's web dialog shows it.

#include "service/weblink.h"
#include "uikit/hx2dialog.h"

inline WebDialogOptions webDialogOptions(const WebLink &link)
{
    WebDialogOptions options;
    options.title = link.title;
    options.url = link.url;
    options.width = link.width;
    options.height = link.height;
    options.fresh = link.fresh;
    options.history = link.history;
    options.minimize = link.minimize;
    return options;
}
