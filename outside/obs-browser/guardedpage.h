#pragma once

// A page that stays on the web by itself: what it starts on its own (links,
// scripts, redirects, forms) never takes it to a local file, and its main
// frame never leaves http and https (about:blank aside). An address the
// page's owner gives it is loaded (and reloaded) as asked. Each refused
// scheme is logged once per page.
//
// Pages also cannot read local files from a local page, nor reach the
// network from one (the profile's settings, see browserenvironment.h).

#include <QSet>
#include <QWebEnginePage>

class GuardedPage : public QWebEnginePage {
    Q_OBJECT

public:
    explicit GuardedPage(QWebEngineProfile *profile, QObject *parent = nullptr);

    // Whether a page may go to url by itself.
    static bool mayNavigate(const QUrl &url, bool mainFrame);

    // Navigations of the main frame refused so far.
    int mainFrameRefusals() const { return refusals; }

signals:
    // The main frame goes to another address (or loads this one again), as
    // the page engine asked. Navigations to addresses the engine cannot
    // show (mailto: and the like) are not asked about unless clicked, and
    // then refused.
    void mainFrameNavigationAccepted();

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    QSet<QString> refusedSchemes;
    int refusals = 0;
};
