/*
 * Shows a page inside an ordinary widget: a margin-free layout holds a QWebEngineView whose page
 * is a GuardedPage on the profile from browserenvironment, and the view's title and address
 * changes are passed on as WebView signals. Navigation calls reach the view only while it exists;
 * once closeBrowser has deleted it, they do nothing.
 */
#include "qcefview.h"

#include "browserenvironment.h"
#include "guardedpage.h"

#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

QcefView::QcefView(QWidget *parent, const QString &url) : WebView(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view = new QWebEngineView(this);
    view->setPage(new GuardedPage(browserenvironment::profile(), view));
    layout->addWidget(view);

    connect(view, &QWebEngineView::titleChanged, this, &WebView::titleChanged);
    connect(view, &QWebEngineView::urlChanged, this,
            [this](const QUrl &u) { emit urlChanged(u.toString()); });
    // Called after the connections, so the first address change is already forwarded.
    setURL(url);
}

void QcefView::setURL(const QString &url)
{
    if (view)
        view->setUrl(QUrl::fromUserInput(url));
}

void QcefView::reloadPage()
{
    if (view)
        view->reload();
}

void QcefView::goBack()
{
    if (view)
        view->back();
}

void QcefView::goForward()
{
    if (view)
        view->forward();
}

void QcefView::closeBrowser()
{
    // The page and its renderer end now; the widget itself stays until its
    // owner deletes it.
    delete view;
    view = nullptr;
}
