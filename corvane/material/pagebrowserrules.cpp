/*
 * Turns a page's state into title-bar content: the address as the label, a window title from the
 * URL's host, and back and forward icons chosen by the history flags.
 */
#include "pagebrowserrules.h"

#include <QUrl>

PageBrowserRules::TitleBar PageBrowserRules::titleBar(const PageState &state)
{
    TitleBar bar;
    bar.label = state.url;
    const QString host = QUrl(state.url).host();
    if (!host.isEmpty())
        bar.windowTitle = QStringLiteral("直播网站(") + host + QStringLiteral(")");
    bar.backIcon = state.canGoBack ? QStringLiteral(":/res/img2/back.png")
                                   : QStringLiteral(":/res/img2/back02.png");
    bar.forwardIcon = state.canGoForward ? QStringLiteral(":/res/img2/forward.png")
                                         : QStringLiteral(":/res/img2/forward02.png");
    return bar;
}
