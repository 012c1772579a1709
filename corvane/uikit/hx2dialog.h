#pragma once

// A frameless dialog that shows one of the service's web pages in an
// embedded view. It deletes itself when closed. Without a web-view factory
// (no web-page module) it shows only its title bar.

#include "framelessdialog.h"

#include <QString>

#include <memory>

namespace Ui {
class Hx2DialogClass;
}

class WebView;
class WebViewFactory;

// The page a web dialog shows and the buttons it offers.
struct WebDialogOptions {
    QString title;
    QString url;
    // Size of the page; the title bar comes on top. A side of 0 or less
    // takes the default.
    int width = 300;
    int height = 200;
    bool fresh = false;    // a reload button
    bool history = false;  // back and forward buttons
    bool minimize = false; // a minimise button
};

class Hx2Dialog : public FramelessDialog {
    Q_OBJECT

public:
    Hx2Dialog(const WebDialogOptions &options, WebViewFactory *factory, QWidget *parent = nullptr);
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
    WebDialogOptions link;
};
