#include "guardedpage.h"

#include <util/base.h>

GuardedPage::GuardedPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
{
}

bool GuardedPage::mayNavigate(const QUrl &url, bool mainFrame)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
        scheme == QLatin1String("about"))
        return true;
    // Frames inside a web page may hold data and blob documents of the page
    // itself, never a local file.
    if (!mainFrame)
        return scheme == QLatin1String("data") || scheme == QLatin1String("blob");
    return false;
}

bool GuardedPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // What the owner loaded, and loading it again, stand as asked.
    if (type == NavigationTypeTyped || type == NavigationTypeReload ||
        mayNavigate(url, isMainFrame)) {
        const bool accepted = QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
        if (accepted && isMainFrame)
            emit mainFrameNavigationAccepted();
        return accepted;
    }
    if (isMainFrame)
        ++refusals;
    const QString scheme = url.scheme().toLower();
    if (!refusedSchemes.contains(scheme)) {
        refusedSchemes.insert(scheme);
        blog(LOG_WARNING, "[obs-browser] '%s' tried to go to a \"%s\" address by itself; refused",
             this->url().toString().left(200).toUtf8().constData(),
             scheme.left(40).toUtf8().constData());
    }
    return false;
}
