/*
 * Builds and runs the frameless main window. The constructor starts the engine, loads the account
 * and the material file, and builds the title bar and panels. It then connects the service
 * controller and starts it. From there the service drives the flow: loginRequired hides the window
 * behind a login dialog, and mainReady calls showStep. showStep shows the window, creates or
 * repoints the program scene, sets up the outputs and schedules a single restore of the last run.
 * The shared context hands the store, scene, show, presenter and web-view factory to the panels.
 * Signing out, a restart for a setting, and closing each end the current show run first.
 */
#include "hx2mainwindow.h"

#include "mainwindowstyles.h"
#include "statusbar.h"
#include "titlemenus.h"
#include "ui_hx2mainwindow.h"
#include "videoreset.h"

#include "base/userpaths.h"
#include "dialogs/hx2settingsdialog.h"
#include "dialogs/hxlogindialog.h"
#include "engine/engineinit.h"
#include "engine/programscene.h"
#include "material/materialpanel.h"
#include "material/materialplayback.h"
#include "outputs/outputsfold.h"
#include "outputs/outputspanel.h"
#include "platform/autostart.h"
#include "platform/gpuprobe.h"
#include "preview/obsqtdisplay.h"
#include "preview/previewarea.h"
#include "preview/previewpanel.h"
#include "screens/projectionpanel.h"
#include "screens/screenlists.h"
#include "service/appinfo.h"
#include "service/servicecontroller.h"
#include "store/configstore.h"
#include "uikit/framelesslook.h"
#include "uikit/framelesswindow.h"
#include "uikit/hxtoast.h"
#include "uikit/imagelabel.h"
#include "uikit/layoutitems.h"
#include "uikit/themedmessage.h"
#include "uikit/themestore.h"

#include <webview/webviewfactory.h>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>

Hx2MainWindow::Hx2MainWindow(const Setup &setup, QWidget *parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::Hx2MainWindowClass>()),
      program(std::make_unique<ProgramScene>()),
      presenter(showThemedMessage)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("MainWindow"));
    context.themes = &ThemeStore::instance();
    context.app = &AppInfo::instance();
    applyBaseStyles();

    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // Closing the window deletes it, which runs the destructor's shutdown sequence.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_NativeWindow);
    setMouseTracking(true);
    for (QWidget *tracked : {ui->statusBarWidget, ui->titleBarWidget})
        tracked->setMouseTracking(true);
    frameless = new FramelessWindow(this, {ui->titleBarWidget, true, QSize(800, 600)});

    setWindowIcon(QIcon(QStringLiteral(":/res/img/logo.ico")));
    setWindowIconText(QStringLiteral("Lumora"));
    setWindowTitle(QStringLiteral("Lumora"));

    // This must come first: it fills basicConfig, profile and the web-view factory, which the
    // context and the panels below read.
    initializeEngine(setup);

    ConfigStore &config = ConfigStore::instance();
    config.setCurrentAccount(config.active());
    config.loadAccountInfo(accountInfo);

    // The window, its panels and its service conversation present through
    // the presenter of the moment (tests swap it).
    context.presenter = [this](const MessageRequest &request) { return presenter(request); };
    // context.presenter reads the presenter member at each call, so a presenter swapped later
    // through setMessagePresenter also reaches the service and the panels, not just the one set at
    // construction.
    service = new ServiceController(config, context.presenter, this);

    context.window = this;
    context.program = program.get();
    context.service = service;
    context.store = &config;
    context.profile = &profile;
    context.webViews = webViewFactory.get();

    // The panels are built from the material file (the play mode, the
    // custom pages, the local library).
    const std::string materials = userpaths::profilePath(setup.globalConfig, "hx2app.json");
    if (!materials.empty())
        config.loadMaterials(QString::fromStdString(materials));

    // connectService runs before service->start(), so signals emitted as the service starts
    // already reach their handlers, and the panels they use exist.
    setUpTitleBar();
    setUpPanels();
    connectService();
    service->start();
    material->reloadLocalFiles();

    // Theme rules are appended after the base styles and need the material and projection panels,
    // so they come last.
    applyThemeRules();
}

Hx2MainWindow::~Hx2MainWindow()
{
    // The preview stops drawing before the scene it draws goes.
    delete preview.data();
    // Downloads, the show run, its background and all outputs stop before the program scene is
    // reset below.
    material->endDownloads();
    if (currentShow) {
        currentShow->endRun();
        currentShow->background().stop();
    }
    outputs->stopAll();
    // The web page is removed from the scene before the ProgramScene itself is destroyed by the
    // reset.
    if (program)
        program->removeWebPageForShutdown();
    program.reset();
    // The panels go before the show they work on.
    delete material;
    delete projection;
    // The login dialog and the connecting notice are created without a parent, so nothing else
    // deletes them; deleting a null pointer does nothing.
    delete login.data();
    delete connectingNotice.data();
}

OBSQTDisplay *Hx2MainWindow::previewDisplay() const
{
    // Null while the preview area does not exist, before setUpPanels or once the destructor has
    // deleted it.
    return preview ? preview->preview()->display() : nullptr;
}

MaterialPlayback *Hx2MainWindow::playback() const
{
    return material ? material->playback() : nullptr;
}

HxLoginDialog *Hx2MainWindow::loginDialog() const
{
    return login;
}

void Hx2MainWindow::initializeEngine(const Setup &setup)
{
    engine::InitContext engineContext;
    engineContext.globalConfig = setup.globalConfig;
    engineContext.devicePixelRatio = devicePixelRatioF();
    engineContext.screenCount = QGuiApplication::screens().size();
    engineContext.monitoringDeviceName = setup.monitoringDeviceName;
    engineContext.probeGpu = gpuprobe::probeDefaultAdapter;

    globalConfig = setup.globalConfig;
    engine::InitResult result = engine::initialize(engineContext);
    // basicConfig takes over the engine's config by Swap, and only then is profile built from it.
    basicConfig.Swap(result.basicConfig);
    profile = Profile(basicConfig);
    // The window owns the factory from here through webViewFactory.
    webViewFactory.reset(result.webViewFactory);
}

void Hx2MainWindow::setMessagePresenter(MessagePresenter messages)
{
    // The member changes first; an open login dialog is handed the new presenter as well, and one
    // created later gets it in openLoginDialog.
    presenter = messages;
    if (login)
        login->setMessagePresenter(messages);
}

void Hx2MainWindow::applyBaseStyles()
{
    const mainwindowstyles::MainWindowBaseStyles base =
        mainwindowstyles::baseStyles(context.themes->palette());
    // Lists in scroll areas sit on the panel colour.
    const QString lists = QStringLiteral(
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
    // Each call appends to the existing sheet instead of replacing it, so the form's own rules
    // stay and later rules win where they conflict.
    setStyleSheet(styleSheet() + lists + base.panels + base.screenMode + base.sectionBars);
}

void Hx2MainWindow::applyThemeRules()
{
    const ThemeStore &theme = *context.themes;
    const mainwindowstyles::MainWindowTheme rules =
        mainwindowstyles::themeRules(theme.themeId(), theme.palette());
    setStyleSheet(styleSheet() + rules.windowRules);
    material->styleControls(rules.comboBoxStyle, rules.separatorLabelStyle);
    // Only some themes set this flag, and only then are the projection panel's screen-mode styles
    // dropped.
    if (rules.clearScreenModeStyles)
        projection->clearScreenModeStyles();
}

void Hx2MainWindow::setUpTitleBar()
{
    frameless->useButtons({ui->miniButton, ui->maxButton, ui->normalButton, ui->closeButton});
    connect(ui->projectionScreenButton, &QPushButton::toggled, this, [this](bool checked) {
        projection->setVisible(checked);
        // The server file list is reloaded 100 ms after the toggle; the timer is tied to this
        // window, so it does not fire once the window is gone.
        QTimer::singleShot(100, this, [this] { material->relistServerFiles(); });
    });
    connect(ui->operationButton, &QPushButton::toggled, this,
            [this](bool checked) { material->setVisible(checked); });
    connect(ui->refreshButton, &QPushButton::clicked, this,
            [this] { preview->preview()->popupPageMenu(ui->refreshButton); });

    menus = new TitleMenus({ui->menuBarWidget, ui->menuBarLayout, ui->gamesButtonLayout,
                            ui->helpButton, ui->settingButton, ui->userIconButton},
                           context);
    connect(menus, &TitleMenus::signOutRequested, this, &Hx2MainWindow::restartProgram);
    connect(menus, &TitleMenus::preferencesRequested, this, &Hx2MainWindow::openPreferences);
}

void Hx2MainWindow::placeOnScreen(const QSize &least, QScrollArea *materialPages)
{
    // 1100 x 758 or what the form needs at the least, centred on the
    // primary screen; a scaled desktop may leave less room than that, and
    // the window must not reach beyond it.
    QSize size = QSize(1100, 758).expandedTo(least);
    QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen, the available area is the size itself at the origin, so nothing
    // shrinks and the window lands at 0,0.
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(), size);
    size = size.boundedTo(available.size());
    // The material pages keep their full height while there is room and
    // scroll by what is missing when there is not.
    if (materialPages) {
        // Example: the form needs 900 px of height and the screen gives 800, so missing is 100 and
        // the pages' minimum height drops by 100 to let them scroll.
        const int missing = qMax(0, least.height() - size.height());
        materialPages->setMinimumHeight(
            qMax(0, materialPages->widget()->minimumSizeHint().height() - missing));
    }
    resize(size);
    // Halving the leftover width and height centres the window in the available area, offset by
    // that area's own origin.
    move(available.x() + (available.width() - size.width()) / 2,
         available.y() + (available.height() - size.height()) / 2);
}

void Hx2MainWindow::setUpPanels()
{
    status = new StatusBar({ui->webLabel, ui->systemLabel}, profile);
    // The show is sized from the profile's output width, height and integer frame rate as they
    // stand at this point.
    currentShow = new Show(program.get(), context.store,
                           {profile.outputWidth(), profile.outputHeight(), profile.fpsInt()}, this);
    // Set before the panels below are built from the context, so they receive the show.
    context.show = currentShow;

    auto *outputsFold = new OutputsFold(context);
    outputs = outputsFold->outputs();
    projection = new ProjectionPanel(context, outputsFold);
    material = new MaterialPanel(
        context,
        {projection->transparentBackgroundButton(), projection->materialBackgroundButton()}, this);
    const mainwindowstyles::MainWindowBaseStyles base =
        mainwindowstyles::baseStyles(context.themes->palette());
    // These base styles are replaced for the same controls when applyThemeRules runs at the end of
    // the constructor.
    material->styleControls(base.comboBoxStyle, base.separatorLabelStyle);
    material->setPlaceholderColour(base.placeholderText);
    preview = new PreviewArea(
        context, [this](const QPoint &global) { frameless->updateCursor(global); }, this);
    // The projection panel joins the window last: Tab goes through the
    // material pages and the preview before it.
    replacePlaceholder(ui->materialPanelPlace, material);
    replacePlaceholder(ui->previewPlace, preview);
    replacePlaceholder(ui->projectionPanelPlace, projection);
    for (QWidget *tracked : {static_cast<QWidget *>(projection), static_cast<QWidget *>(material)})
        tracked->setMouseTracking(true);

    // What the form needs with its panels set up (the style sheets take part).
    ensurePolished();
    const QSize least = minimumSizeHint();
    // letPagesScroll supplies the material pages' scroll area, which placeOnScreen may shrink; a
    // null result skips that step.
    placeOnScreen(least, material->letPagesScroll());
}

void Hx2MainWindow::connectService()
{
    connect(service, &ServiceController::mainReady, this, [this] {
        const AppInfo &app = *context.app;
        ui->logo->loadImage(app.app_logo, QStringLiteral(":/res/img2/logo.png"), false);
        status->setCopyright(app.copyright);
        // showStep can run again after a later sign-in, so its one-time steps carry their own
        // flags.
        showStep();
    });
    connect(service, &ServiceController::loginRequired, this, &Hx2MainWindow::openLoginDialog);
    // Nothing else is on screen while the start-up chain waits.
    connect(service, &ServiceController::connectingChanged, this, [this](bool connecting) {
        // Any earlier notice is deleted first, so at most one exists; when connecting ends, that
        // deletion is the whole effect.
        delete connectingNotice.data();
        if (!connecting)
            return;
        connectingNotice = new HxToast(QStringLiteral("正在连接服务器…"), nullptr, HxToast::Lasting);
        connectingNotice->setObjectName(QStringLiteral("connectingNotice"));
        connectingNotice->show();
    });
    // Queued, so the quit happens from the event loop after the service's emit has returned.
    connect(service, &ServiceController::quitRequested, qApp, &QCoreApplication::quit,
            Qt::QueuedConnection);
}

void Hx2MainWindow::openLoginDialog()
{
    hide();
    // The previous dialog is deleted later by the event loop, and login then points at the new
    // one.
    if (login)
        login->deleteLater();
    menus->dropWebDialog();
    login = new HxLoginDialog(ConfigStore::instance(), webViewFactory.get());
    login->setMessagePresenter(presenter);
    // Finishing the login dialog, accepted or rejected, quits the application; showStep only hides
    // it, which does not emit finished.
    connect(login, &QDialog::finished, qApp, &QCoreApplication::quit);
    connect(login, &HxLoginDialog::loginSuccess, service, &ServiceController::requestMain);
    login->show();
}

void Hx2MainWindow::showStep()
{
    if (login)
        login->hide();
    show();
    currentShow->begin();

    ConfigStore &config = ConfigStore::instance();
    config.loadAccountInfo(accountInfo);
    setAttribute(Qt::WA_DeleteOnClose);
    // The flag keeps repeated showStep calls from connecting destroyed to quit a second time.
    if (!quitOnDestroyConnected) {
        connect(this, &QObject::destroyed, qApp, &QCoreApplication::quit);
        quitOnDestroyConnected = true;
    }

    WebPageSettings page;
    page.url = accountInfo.url.toStdString();
    page.width = profile.outputWidth();
    page.height = profile.outputHeight();
    page.fps = profile.fpsInt();
    // The first call creates the scene with this page; later calls change only its URL and keep
    // the scene the outputs publish.
    if (!program->scene())
        program->create(page);
    else
        program->setWebPageUrl(page.url); // a new sign-in may bring another account's page
    // The outputs publish the scene: their rows come once it is there.
    outputs->setUp();

    menus->rebuild(*context.app);
    service->requestPanels();

    // The last run's show comes back once the panels are filled: the
    // material and its mode, then the projector windows in that mode.
    if (!restoreScheduled) {
        // The flag keeps a later sign-in from restoring again; the 500 ms timer is tied to this
        // window.
        restoreScheduled = true;
        QTimer::singleShot(500, this, [this] {
            material->playback()->restore();
            projection->screenLists()->openProjectors(currentShow->lastRun().openScreens);
        });
    }

    const bool showProjection = profile.showProjection();
    // The button and the panel take the inverse of showProjection(), so a true value starts with
    // the projection panel folded.
    ui->projectionScreenButton->setChecked(!showProjection);
    projection->setVisible(!showProjection);

    autostart::apply(profile.autoRun());
    menus->showAccountPicture(accountInfo.shop_logo);
    updateStatus();
}

void Hx2MainWindow::updateStatus()
{
    status->update();
}

void Hx2MainWindow::restartProgram()
{
    // Signed out: the new run finds no token and asks for a sign-in.
    ConfigStore::instance().setAccountValue(QStringLiteral("token"), QString());
    // Unlike restartKeepingSignIn, this path clears the stored token and leaves restarting false.
    currentShow->endRun();
    Q_EMIT restartRequested();
}

void Hx2MainWindow::restartKeepingSignIn()
{
    // restarting tells openPreferences, still waiting in dialog.exec(), to skip its own video
    // check once the dialog returns.
    restarting = true;
    blog(LOG_INFO, "[HX2] A setting needs a new run: the window's state is stored and the "
                   "program starts again once it has shut down");
    currentShow->endRun();
    Q_EMIT restartRequested();
}

void Hx2MainWindow::openPreferences()
{
    // The video values in force before the dialog, kept so that a change made in it can be
    // detected afterwards.
    runningVideo = VideoValues::of(basicConfig);
    Hx2SettingsDialog dialog(basicConfig, globalConfig, context, this);
    dialog.setTitle(QStringLiteral("偏好设置"));
    // A new frame rate shows at once.
    connect(&dialog, &Hx2SettingsDialog::videoResetRequested, this,
            [this] { resetVideo(runningVideo); }, Qt::QueuedConnection);
    connect(&dialog, &Hx2SettingsDialog::restartRequested, this,
            &Hx2MainWindow::restartKeepingSignIn);
    // exec() runs a local event loop, so the queued videoResetRequested handler and
    // restartKeepingSignIn both run while the dialog is still open, before the checks below.
    dialog.exec();
    if (restarting)
        return;
    // Any difference left between the config and runningVideo once the dialog closes triggers one
    // more reset here.
    if (VideoValues::of(basicConfig) != runningVideo)
        resetVideo(runningVideo);
}

void Hx2MainWindow::resetVideo(VideoValues since)
{
    videoreset::run({basicConfig, globalConfig, outputs, projection->screenLists(), currentShow,
                     program.get(), this, presenter},
                    since, runningVideo);
}

void Hx2MainWindow::closeEvent(QCloseEvent *event)
{
    // What is on the walls now is what the next start brings back: the
    // windows and outputs closing with the program do not change it.
    currentShow->endRun();
    // This comes before the base handler, whose close deletes the window; the destructor then
    // stops the outputs and the show's background.
    QDialog::closeEvent(event);
}

void Hx2MainWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape folds the projection panel away when the pointer is on it;
        // it never closes the window.
        if (projection->isVisible() &&
            projection->rect().contains(projection->mapFromGlobal(QCursor::pos())))
            ui->projectionScreenButton->setChecked(false);
        // Escape is consumed in every case, so QDialog's default of rejecting and closing the
        // dialog is never reached.
        return;
    }
    QDialog::keyPressEvent(event);
}

void Hx2MainWindow::paintEvent(QPaintEvent *)
{
    const Palette &palette = context.themes->palette();
    QPainter painter(this);
    framelesslook::paintFrame(painter, size(), palette, palette.color(Role::Window));
    // The title and status bars get the same two colours in opposite order, each inset one pixel
    // from the sides the frame borders.
    framelesslook::paintTitleGradient(painter, ui->titleBarWidget->geometry().adjusted(1, 1, -1, 0),
                                      palette.color(Role::TitleB), palette.color(Role::TitleA));
    framelesslook::paintTitleGradient(painter,
                                      ui->statusBarWidget->geometry().adjusted(1, 0, -1, -1),
                                      palette.color(Role::TitleA), palette.color(Role::TitleB));
}
