#pragma once

// The program's main window. Constructing it brings the engine to ready
// (profile settings, audio, video, modules) and starts the conversation
// with the account service; it stays hidden until the operator has signed
// in, then shows the program scene in its preview with the service's menus
// around it.
//
// The window is the shell: its frame with the title bar and the status
// line, its life cycle (sign-in, restart, shutdown), the placement of the
// panels and the few actions that reach across them (preferences and the
// video reset, Escape on the projection panel). Each feature folder's panel
// brings its own form and controllers and takes the place of a placeholder
// of the window's form: the projection panel (with the outputs fold in
// it), the preview area and the material panel.

#include "base/messagepresenter.h"
#include "store/accountinfo.h"
#include "store/profile.h"
#include "videochange.h"
#include "show/show.h"
#include "uikit/panelcontext.h"

#include <QDialog>
#include <QPointer>

#include <memory>
#include <string>

#include <util/util.hpp>

class BackgroundSetter;
class FramelessWindow;
class HxLoginDialog;
class HxToast;
class MaterialPanel;
class MaterialPlayback;
class OBSQTDisplay;
class OutputsPanel;
class PreviewArea;
class ProgramScene;
class ProjectionPanel;
class QScrollArea;
class ServiceController;
class StatusBar;
class TitleMenus;
class WebViewFactory;

namespace Ui {
class Hx2MainWindowClass;
}

class Hx2MainWindow : public QDialog {
    Q_OBJECT

public:
    // What the window takes from the application.
    struct Setup {
        config_t *globalConfig = nullptr;
        // Engine text of the default monitoring device.
        std::string monitoringDeviceName;
    };

    // Throws StartupError when the engine cannot be initialised.
    explicit Hx2MainWindow(const Setup &setup, QWidget *parent = nullptr);
    ~Hx2MainWindow() override;

    config_t *Config() const { return basicConfig; }
    WebViewFactory *GetWebViewFactory() const { return webViewFactory.get(); }
    ServiceController *serviceController() const { return service; }
    ProgramScene *programScene() const { return program.get(); }
    Show *showModel() const { return currentShow; }
    BackgroundSetter *background() const { return currentShow ? &currentShow->background() : nullptr; }
    MaterialPlayback *playback() const;
    OBSQTDisplay *previewDisplay() const;
    HxLoginDialog *loginDialog() const;
    const AccountInfo &account() const { return accountInfo; }

    // Message boxes of the window, its panels, its service conversation and
    // its login dialogs go through presenter (tests answer them).
    void setMessagePresenter(MessagePresenter presenter);

Q_SIGNALS:
    // The operator signed out (or switches the account): the program ends
    // and starts again once it has shut down.
    void restartRequested();

public Q_SLOTS:
    // After the service accepted the sign-in: shows the window with the
    // account's page and the service's menus. Running it again (after a new
    // sign-in) rebuilds the menus and adds nothing twice.
    void showStep();
    // Hides the window and asks the operator to sign in.
    void openLoginDialog();
    void updateStatus();
    // Runs the preferences dialog, then follows what it changed: a new
    // canvas, frame rate or quality preset resets video and restarts the
    // outputs and the open screens.
    void openPreferences();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void initializeEngine(const Setup &setup);
    void applyBaseStyles();
    void applyThemeRules();
    void setUpTitleBar();
    // Builds the panels and puts them in their places.
    void setUpPanels();
    void placeOnScreen(const QSize &least, QScrollArea *materialPages);
    void connectService();
    // Signs out and asks for the program to start again (switching the
    // account too).
    void restartProgram();
    // Stores what closing stores; the program then starts again, signed in
    // (a setting that takes effect in a new run).
    void restartKeepingSignIn();
    // Resets video to the profile's settings with the outputs and screens
    // stopped meanwhile; since are the values of the last reset (a copy: the
    // reset takes runningVideo anew).
    void resetVideo(VideoValues since);

    std::unique_ptr<Ui::Hx2MainWindowClass> ui;
    ConfigFile basicConfig;
    config_t *globalConfig = nullptr;
    // The picture's values as the engine runs them (while preferences are
    // open).
    VideoValues runningVideo;
    bool restarting = false;
    Profile profile;
    std::unique_ptr<WebViewFactory> webViewFactory;
    std::unique_ptr<ProgramScene> program;
    ServiceController *service = nullptr;
    AccountInfo accountInfo;
    MessagePresenter presenter;
    PanelContext context;

    FramelessWindow *frameless = nullptr;
    TitleMenus *menus = nullptr;
    StatusBar *status = nullptr;
    Show *currentShow = nullptr;
    bool restoreScheduled = false;
    // The panels, in their places on the form.
    QPointer<PreviewArea> preview;
    MaterialPanel *material = nullptr;
    ProjectionPanel *projection = nullptr;
    OutputsPanel *outputs = nullptr; // of the outputs fold in the projection panel

    QPointer<HxLoginDialog> login;
    QPointer<HxToast> connectingNotice;
    bool quitOnDestroyConnected = false;
};
