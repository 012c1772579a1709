#pragma once

// The program's main window. Constructing it brings the engine to ready
// (profile settings, audio, video, modules); it stays hidden until the
// operator has signed in.

#include <QDialog>

#include <memory>

#include <util/util.hpp>

class WebViewFactory;

namespace Ui {
class Hx2MainWindowClass;
}

class Hx2MainWindow : public QDialog {
    Q_OBJECT

public:
    // Throws StartupError when the engine cannot be initialised.
    explicit Hx2MainWindow(QWidget *parent = nullptr);
    ~Hx2MainWindow() override;

    config_t *Config() const { return basicConfig; }
    WebViewFactory *GetWebViewFactory() const { return webViewFactory.get(); }

private:
    void initializeEngine();

    std::unique_ptr<Ui::Hx2MainWindowClass> ui;
    ConfigFile basicConfig;
    std::unique_ptr<WebViewFactory> webViewFactory;
};
