#pragma once

// The web-view factory offered by the web-page module ("obs-browser").
//
// The module exports one C function, WEBVIEW_FACTORY_SYMBOL, that returns a
// newly allocated WebViewFactory. The program looks it up after the modules
// have loaded; without the module the program simply has no factory.
// The program deletes the factory when its main window goes.
//
// Both sides compile this header; the program and the module must agree on
// the class layout, so change it only together with the version number.
// The program refuses (and logs) a factory whose interfaceVersion() is not
// its own WEBVIEW_INTERFACE_VERSION; keep the destructor and
// interfaceVersion() first, so that asking stays safe across versions.

#include <QString>
#include <QWidget>

#define WEBVIEW_FACTORY_SYMBOL "obs_browser_create_qcef"
#define WEBVIEW_INTERFACE_VERSION 1

class QWidget;

// One embedded page, shown as an ordinary widget.
class WebView : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;
    ~WebView() override = default;

    virtual void setURL(const QString &url) = 0;
    virtual void reloadPage() = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    // Ends the page (and its renderer) ahead of the widget's own destruction.
    virtual void closeBrowser() = 0;

Q_SIGNALS:
    void titleChanged(const QString &title);
    void urlChanged(const QString &url);
};

class WebViewFactory {
public:
    virtual ~WebViewFactory() = default;

    virtual int interfaceVersion() const { return WEBVIEW_INTERFACE_VERSION; }

    // Starts the page engine; returns false when it cannot run here.
    virtual bool initialize() = 0;
    // Blocks until the engine is ready; false when it failed to start.
    virtual bool waitForInitialized() = 0;
    // A view showing url, parented to parent. Views share no cookie store
    // with the program. Returns nullptr when the engine is not ready.
    virtual WebView *createView(QWidget *parent, const QString &url) = 0;
};

extern "C" {
typedef WebViewFactory *(*webview_factory_create_fn)(void);
}
