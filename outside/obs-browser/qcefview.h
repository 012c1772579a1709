#pragma once

// A page shown as an ordinary widget, for the program's own dialogs.

#include <webview/webviewfactory.h>

#include <QPointer>

class QWebEngineView;

class QcefView : public WebView {
    Q_OBJECT

public:
    QcefView(QWidget *parent, const QString &url);

    void setURL(const QString &url) override;
    void reloadPage() override;
    void goBack() override;
    void goForward() override;
    void closeBrowser() override;

private:
    QPointer<QWebEngineView> view;
};
