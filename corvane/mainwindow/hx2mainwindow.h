#pragma once

// The program's main window. Constructing it brings the engine to ready
// (profile settings, audio, video, modules) and starts the conversation
// with the account service; it stays hidden until the operator has signed
// in, then shows the program scene in its preview with the service's menus
// around it.

#include "framelessgeometry.h"
#include "service/serverlists.h"
#include "store/accountinfo.h"
#include "uikit/messagepresenter.h"
#include "platform/systemstatus.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>

#include <util/util.hpp>

class DownloadRun;
class Hx2Dialog;
class HxLoginDialog;
class ImageLabel;
class OBSQTDisplay;
class PreviewInteraction;
class ProgramScene;
class QMenu;
class ServiceController;
class WebViewFactory;
struct WebLink;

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
    ServiceController *serviceController() const { return service; }
    ProgramScene *programScene() const { return program.get(); }
    OBSQTDisplay *previewDisplay() const;
    HxLoginDialog *loginDialog() const;
    const AccountInfo &account() const { return accountInfo; }

    // Message boxes of the window, its service conversation and its login
    // dialogs go through presenter (tests answer them).
    void setMessagePresenter(MessagePresenter presenter);

public Q_SLOTS:
    // After the service accepted the sign-in: shows the window with the
    // account's page and the service's menus. Running it again (after a new
    // sign-in) rebuilds the menus and adds nothing twice.
    void showStep();
    // Hides the window and asks the operator to sign in.
    void openLoginDialog();
    void updateStatus();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void initializeEngine();
    void applyBaseStyles();
    void applyThemeRules();
    void setUpTitleBar();
    void setUpPreview();
    void setUpSidePanels();
    void connectService();
    void buildMenus();
    void openWebDialog(const WebLink &link, bool modal);
    void showScreenThemes(const QList<ScreenThemeOption> &options);
    void showCategories(const QList<ServerCategory> &categories);
    void takeServerFiles(const QList<Hx2FileItemInfo> &files, bool firstReply);
    void fitPreview();
    void updateResizeDirection(const QPoint &global);
    // Signs out and starts the program again (switching the account too).
    void restartProgram();

    std::unique_ptr<Ui::Hx2MainWindowClass> ui;
    ConfigFile basicConfig;
    std::unique_ptr<WebViewFactory> webViewFactory;
    std::unique_ptr<ProgramScene> program;
    QPointer<OBSQTDisplay> preview;
    QObject *previewFilter = nullptr; // a child of the preview
    std::unique_ptr<PreviewInteraction> interaction;
    ServiceController *service = nullptr;
    AccountInfo accountInfo;
    MessagePresenter presenter = showThemedMessage;

    QPointer<HxLoginDialog> login;
    QPointer<Hx2Dialog> webDialog;
    QPointer<QMenu> helpMenu;
    QPointer<QMenu> settingMenu;
    QPointer<QMenu> userMenu;
    QPointer<ImageLabel> shopLogo;
    QPointer<DownloadRun> downloads;
    QList<Hx2FileItemInfo> serverFiles;
    QList<Hx2FileItemInfo> serverWebPages;

    int bgType = 0;
    bool ndiActive = false;
    bool spoutActive = false;
    bool quitOnDestroyConnected = false;

    std::optional<QPoint> dragOffset;
    bool leftDown = false;
    ResizeDirection direction = ResizeDirection::None;

    QTimer statusTimer;
    systemstatus::CpuLoad cpuLoad;
};
