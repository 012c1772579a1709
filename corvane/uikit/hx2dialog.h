#pragma once

// A frameless dialog that shows one of the service's web pages in an
// embedded view. It deletes itself when closed. Without a web-view factory
// (no web-page module) it shows only its title bar.

#include "framelessdialog.h"
#include "service/weblink.h"

#include <memory>

namespace Ui {
class Hx2DialogClass;
}

class WebView;
class WebViewFactory;

class Hx2Dialog : public FramelessDialog {
    Q_OBJECT

public:
    Hx2Dialog(const WebLink &entry, WebViewFactory *factory, QWidget *parent = nullptr);
    ~Hx2Dialog() override;

    // Whether a factory was there but gave no view.
    bool failed() const { return viewFailed; }
    WebView *view() const { return webView; }

public Q_SLOTS:
    void setTitle(const QString &title);
    void setUrl(const QString &url);
    void stateChange(bool isLoading, bool canGoBack, bool canGoForward);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createView(WebViewFactory *factory);

    std::unique_ptr<Ui::Hx2DialogClass> ui;
    WebView *webView = nullptr;
    bool viewFailed = false;
    QString reportedUrl; // where the view says it is
    WebLink link;
};
