#include "hx2mainwindow.h"

#include "ui_hx2mainwindow.h"
#include "mainwindowstyles.h"
#include "statusbar.h"
#include "titlemenus.h"

#include "base/outsideaddress.h"
#include "base/userpaths.h"
#include "base/version.h"
#include "dialogs/hx2settingsdialog.h"
#include "dialogs/hxlogindialog.h"
#include "engine/engineinit.h"
#include "engine/programscene.h"
#include "show/backgroundsetter.h"
#include "material/filelistview.h"
#include "material/hx2webdialog2.h"
#include "material/localfilespanel.h"
#include "material/orderingbar.h"
#include "material/materialplayback.h"
#include "material/materialtabs.h"
#include "material/serverfilespanel.h"
#include "material/webpagespanel.h"
#include "outputs/outputspanel.h"
#include "platform/autostart.h"
#include "platform/gpuprobe.h"
#include "preview/obsqtdisplay.h"
#include "preview/previewpanel.h"
#include "screens/screenlists.h"
#include "screens/screenpanel.h"
#include "service/appinfo.h"
#include "service/servicecontroller.h"
#include "store/configstore.h"
#include "uikit/framelesslook.h"
#include "uikit/framelesswindow.h"
#include "uikit/hxtoast.h"
#include "uikit/imagelabel.h"
#include "uikit/themedmessage.h"
#include "uikit/themestore.h"

#include <obs-browser/obsbrowsercontract.h>
#include <webview/webviewfactory.h>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QShortcut>
#include <QTimer>

namespace {

const char *const vendorAddress = "www.corvane.com";

} // namespace

Hx2MainWindow::Hx2MainWindow(const Setup &setup, QWidget *parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::Hx2MainWindowClass>()),
      program(std::make_unique<ProgramScene>()),
      presenter(showThemedMessage)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("MainWindow"));
    applyBaseStyles();

    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_NativeWindow);
    setMouseTracking(true);
    for (QWidget *tracked : {ui->statusBarWidget, ui->projectionScreenPanelWidget,
                             ui->titleBarWidget, ui->operationPanelWidget})
        tracked->setMouseTracking(true);
    frameless = new FramelessWindow(this, {ui->titleBarWidget, true, QSize(800, 600)});

    setWindowIcon(QIcon(QStringLiteral(":/res/img/logo.ico")));
    setWindowIconText(QStringLiteral("Lumora"));
    setWindowTitle(QStringLiteral("Lumora"));
    ui->voiceButton->setEnabled(false);

    initializeEngine(setup);

    ConfigStore &config = ConfigStore::instance();
    config.setCurrentAccount(config.active());
    config.loadAccountInfo(accountInfo);

    // The window, its panels and its service conversation present through
    // the presenter of the moment (tests swap it).
    context.presenter = [this](const MessageRequest &request) { return presenter(request); };
    service = new ServiceController(config, context.presenter, this);

    context.window = this;
    context.program = program.get();
    context.service = service;
    context.store = &config;
    context.profile = &profile;
    context.webViews = webViewFactory.get();
    context.themes = &ThemeStore::instance();
    context.app = &AppInfo::instance();

    // The panels are built from the material file (the play mode, the
    // custom pages, the local library).
    const std::string materials = userpaths::profilePath(setup.globalConfig, "hx2app.json");
    if (!materials.empty())
        config.loadMaterials(QString::fromStdString(materials));

    setUpTitleBar();
    setUpPanels();
    connectService();
    service->start();

    ui->webLabel->setText(QStringLiteral("%1/%2").arg(QLatin1String(programVersion),
                                                      QLatin1String(vendorAddress)));
    localFiles->reload();

    applyThemeRules();
}

Hx2MainWindow::~Hx2MainWindow()
{
    // The preview stops drawing before the scene it draws goes.
    preview.reset();
    serverFiles.reset();
    if (currentShow) {
        currentShow->endRun();
        currentShow->background().stop();
    }
    outputs->stopAll();
    if (program)
        program->removeWebPageForShutdown();
    program.reset();
    delete login.data();
    delete connectingNotice.data();
}

OBSQTDisplay *Hx2MainWindow::previewDisplay() const
{
    return preview ? preview->display() : nullptr;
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
    basicConfig.Swap(result.basicConfig);
    profile = Profile(basicConfig);
    webViewFactory.reset(result.webViewFactory);
}

void Hx2MainWindow::setMessagePresenter(MessagePresenter messages)
{
    presenter = messages;
    if (login)
        login->setMessagePresenter(messages);
}

void Hx2MainWindow::applyBaseStyles()
{
    const Palette &palette = ThemeStore::instance().palette();
    const mainwindowstyles::MainWindowBaseStyles base = mainwindowstyles::baseStyles(palette);
    // Lists in scroll areas sit on the panel colour.
    const QString lists = QStringLiteral(
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
    setStyleSheet(styleSheet() + lists + base.panels + base.screenMode + base.sectionBars);
    ui->serverFileComboBox->setStyleSheet(base.comboBoxStyle);
    ui->localCategoryComboBox->setStyleSheet(base.comboBoxStyle);
    ui->label_5->setStyleSheet(base.separatorLabelStyle);
    for (QLineEdit *search : {ui->serverSearchLineEdit, ui->localSearchLineEdit}) {
        QPalette p = search->palette();
        p.setColor(QPalette::PlaceholderText, base.placeholderText);
        search->setPalette(p);
    }
}

void Hx2MainWindow::applyThemeRules()
{
    const ThemeStore &theme = ThemeStore::instance();
    const mainwindowstyles::MainWindowTheme rules =
        mainwindowstyles::themeRules(theme.themeId(), theme.palette());
    setStyleSheet(styleSheet() + rules.windowRules);
    ui->serverFileComboBox->setStyleSheet(rules.comboBoxStyle);
    ui->localCategoryComboBox->setStyleSheet(rules.comboBoxStyle);
    ui->label_5->setStyleSheet(rules.separatorLabelStyle);
    if (rules.clearScreenModeStyles) {
        ui->screenModelWidgetPanel->setStyleSheet(QString());
        ui->screenModeWidget->setStyleSheet(QString());
    }
}

void Hx2MainWindow::setUpTitleBar()
{
    ui->normalButton->hide();
    connect(ui->closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->normalButton, &QPushButton::clicked, this, [this] {
        showNormal();
        ui->normalButton->hide();
        ui->maxButton->show();
    });
    connect(ui->maxButton, &QPushButton::clicked, this, [this] {
        showMaximized();
        ui->normalButton->show();
        ui->maxButton->hide();
    });
    connect(ui->miniButton, &QPushButton::clicked, this, &QWidget::showMinimized);

    connect(ui->projectionScreenButton, &QPushButton::toggled, this, [this](bool checked) {
        ui->projectionScreenPanelWidget->setVisible(checked);
        QTimer::singleShot(100, this, [this] {
            if (serverFiles)
                serverFiles->reselectCategory();
        });
    });
    connect(ui->operationButton, &QPushButton::toggled, ui->operationPanelWidget,
            &QWidget::setVisible);

    ui->userIconButton->setIcon(QIcon(QStringLiteral(":/res/img/user-icon.png")));
    menus = new TitleMenus({ui->menuBarWidget, ui->menuBarLayout, ui->gamesButtonLayout,
                            ui->helpButton, ui->settingButton, ui->userIconButton},
                           context);
    connect(menus, &TitleMenus::signOutRequested, this, &Hx2MainWindow::restartProgram);
    connect(menus, &TitleMenus::preferencesRequested, this, &Hx2MainWindow::openPreferences);
}

// The material pages scroll when the screen leaves too little room for
// them (a scaled desktop), instead of making the window taller than it.
QScrollArea *Hx2MainWindow::letMaterialPagesScroll()
{
    QWidget *pages = ui->stackedWidget;
    QWidget *holder = pages->parentWidget();
    if (!holder || !holder->layout())
        return nullptr;
    auto *scroll = new QScrollArea(holder);
    scroll->setObjectName(QStringLiteral("materialPagesScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setSizePolicy(pages->sizePolicy());
    delete holder->layout()->replaceWidget(pages, scroll);
    scroll->setWidget(pages);
    pages->setAutoFillBackground(false); // the panel's background shows through
    return scroll;
}

// The projection panel grows with its rows (outputs, monitors): it scrolls
// when they need more height than the window has, instead of making the
// window taller than the screen. Returns the widget that now holds the
// panel's contents.
QWidget *Hx2MainWindow::letProjectionPanelScroll()
{
    QWidget *panel = ui->projectionScreenPanelWidget;
    auto *outer = static_cast<QVBoxLayout *>(panel->layout());
    auto *contents = new QWidget;
    contents->setObjectName(QStringLiteral("projectionScreenPanelContents"));
    auto *inner = new QVBoxLayout(contents);
    inner->setContentsMargins(outer->contentsMargins());
    inner->setSpacing(outer->spacing());
    while (QLayoutItem *item = outer->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->setParent(contents);
        inner->addItem(item);
    }
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(panel);
    scroll->setObjectName(QStringLiteral("projectionPanelScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(contents);
    contents->setAutoFillBackground(false); // the panel's background shows through
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    return contents;
}

void Hx2MainWindow::placeOnScreen(const QSize &least, QScrollArea *materialPages)
{
    // 1100 x 758 or what the form needs at the least, centred on the
    // primary screen; a scaled desktop may leave less room than that, and
    // the window must not reach beyond it.
    QSize size = QSize(1100, 758).expandedTo(least);
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(), size);
    size = size.boundedTo(available.size());
    // The material pages keep their full height while there is room and
    // scroll by what is missing when there is not.
    if (materialPages) {
        const int missing = qMax(0, least.height() - size.height());
        materialPages->setMinimumHeight(
            qMax(0, materialPages->widget()->minimumSizeHint().height() - missing));
    }
    resize(size);
    move(available.x() + (available.width() - size.width()) / 2,
         available.y() + (available.height() - size.height()) / 2);
}

void Hx2MainWindow::setUpPanels()
{
    preview = std::make_unique<PreviewPanel>(
        ui->mainWidget, context, [this](const QPoint &global) { frameless->updateCursor(global); });
    connect(ui->refreshButton, &QPushButton::clicked, this,
            [this] { preview->popupPageMenu(ui->refreshButton); });

    status = new StatusBar(ui->systemLabel, profile);

    currentShow = new Show(program.get(), context.store,
                           {profile.outputWidth(), profile.outputHeight(), profile.fpsInt()}, this);
    context.show = currentShow;
    materialTabs = new MaterialTabs(
        {ui->stackedWidget, ui->serverFileButton, ui->localFileButton, ui->webFileButton,
         ui->transBGButton, ui->resourceBGButton, ui->localNoneWidget},
        currentShow, this);
    auto *serverList = new FileListView(ui->serverFileAreaContents, FileListView::fileRows(false), this);
    auto *localList = new FileListView(ui->localFileAreaContents, FileListView::fileRows(true), this);
    serverFiles = std::make_unique<ServerFilesPanel>(
        ServerFilesPanel::Widgets{ui->serverFileComboBox, serverList, ui->serverSearchLineEdit,
                                  ui->serverSearchButton, ui->serverFileRefreshButton},
        context);
    materialPlayback =
        new MaterialPlayback(currentShow, materialTabs, {ui->voiceButton, ui->circleButton}, this);
    materialPlayback->addList(MaterialPlayback::ServerTab, serverList);
    materialPlayback->addList(MaterialPlayback::LocalTab, localList);
    // The service's page list fills the presets.
    webPages = new WebPagesPanel({ui->webFileFoldButton, ui->webFileArea, ui->webFileAreaContents,
                                  ui->webFileCustomFoldButton, ui->webFileArea2,
                                  ui->webFileArea2Contents, ui->addWebButton},
                                 materialPlayback, context, this);
    connect(webPages, &WebPagesPanel::pageBrowserRequested, this, &Hx2MainWindow::openPageBrowser);
    localFiles = new LocalFilesPanel(
        {ui->localCategoryComboBox, ui->localCategoryAddButton, ui->localCategoryEditButton,
         ui->localCategoryDelButton, ui->localFileArea, ui->localNoneWidget,
         ui->addLocalFileButton, ui->documentButton, ui->cleanButton, ui->localSearchLineEdit,
         ui->localSearchButton},
        localList, materialTabs, materialPlayback, context, this);
    auto *ordering = new OrderingBar({ui->operationDirectionWidget, ui->toTopButton,
                                      ui->toBottomButton, ui->upButton, ui->downButton},
                                     materialTabs, materialPlayback, serverList, localList, this);
    connect(ordering, &OrderingBar::localOrderChanged, localFiles,
            &LocalFilesPanel::followListOrder);
    connect(serverFiles.get(), &ServerFilesPanel::mediaPathSettled, this,
            [this](const QString &path) { currentShow->background().setMediaPath(path); });
    connect(serverFiles.get(), &ServerFilesPanel::downloadsFinished, materialPlayback,
            &MaterialPlayback::downloadsFinished);
    connect(serverFiles.get(), &ServerFilesPanel::downloadFailed, materialPlayback,
            &MaterialPlayback::downloadFailed);
    connect(materialPlayback, &MaterialPlayback::downloadWanted, serverFiles.get(),
            &ServerFilesPanel::fetchMissing);

    screens = new ScreenPanel({letProjectionPanelScroll(), ui->screenModelWidgetPanel,
                               ui->outputItemWidgetPanel, ui->localScreenWidgetPanel,
                               ui->scrollArea, ui->screenThemeWidget},
                              context);
    screenLists =
        new ScreenLists({ui->localScreenWidgetPanel, ui->otherScreenWidgetPanel}, context, currentShow, this);
    screenLists->enumeratePhysical();
    screenLists->buildVirtual();
    connect(screens, &ScreenPanel::addVirtualScreen, screenLists, &ScreenLists::addVirtualScreen);
    // The projector windows' statistics, wherever the focus is.
    auto *overlayShortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Tab")), this);
    overlayShortcut->setContext(Qt::ApplicationShortcut);
    connect(overlayShortcut, &QShortcut::activated, screenLists, &ScreenLists::toggleOverlays);
    outputs = new OutputsPanel(ui->outputItemWidgetPanel, context, currentShow);

    // What the form needs with its panels set up (the style sheets take part).
    ensurePolished();
    const QSize least = minimumSizeHint();
    placeOnScreen(least, letMaterialPagesScroll());
}

void Hx2MainWindow::connectService()
{
    connect(service, &ServiceController::mainReady, this, [this] {
        const AppInfo &app = AppInfo::instance();
        ui->logo->loadImage(app.app_logo, QStringLiteral(":/res/img2/logo.png"), false);
        ui->webLabel->setToolTip(app.copyright);
        showStep();
    });
    connect(service, &ServiceController::loginRequired, this, &Hx2MainWindow::openLoginDialog);
    // Nothing else is on screen while the start-up chain waits.
    connect(service, &ServiceController::connectingChanged, this, [this](bool connecting) {
        delete connectingNotice.data();
        if (!connecting)
            return;
        connectingNotice = new HxToast(QStringLiteral("正在连接服务器…"), nullptr, HxToast::Lasting);
        connectingNotice->setObjectName(QStringLiteral("connectingNotice"));
        connectingNotice->show();
    });
    connect(service, &ServiceController::quitRequested, qApp, &QCoreApplication::quit,
            Qt::QueuedConnection);
}

void Hx2MainWindow::openLoginDialog()
{
    hide();
    if (login)
        login->deleteLater();
    menus->dropWebDialog();
    login = new HxLoginDialog(ConfigStore::instance(), webViewFactory.get());
    login->setMessagePresenter(presenter);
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
    if (!quitOnDestroyConnected) {
        connect(this, &QObject::destroyed, qApp, &QCoreApplication::quit);
        quitOnDestroyConnected = true;
    }

    WebPageSettings page;
    page.url = accountInfo.url.toStdString();
    page.width = profile.outputWidth();
    page.height = profile.outputHeight();
    page.fps = profile.fpsInt();
    if (!program->scene())
        program->create(page);
    else
        program->setWebPageUrl(page.url); // a new sign-in may bring another account's page
    // The outputs publish the scene: their rows come once it is there.
    outputs->setUp();

    menus->rebuild(AppInfo::instance());
    service->requestPanels();

    // The last run's show comes back once the panels are filled: the
    // material and its mode, then the projector windows in that mode.
    if (!restoreScheduled) {
        restoreScheduled = true;
        QTimer::singleShot(500, this, [this] {
            materialPlayback->restore();
            screenLists->openProjectors(currentShow->lastRun().openScreens);
        });
    }

    const bool showProjection = profile.showProjection();
    ui->projectionScreenButton->setChecked(!showProjection);
    ui->projectionScreenPanelWidget->setVisible(!showProjection);

    autostart::apply(profile.autoRun());

    delete shopLogo.data();
    shopLogo = new ImageLabel(this);
    shopLogo->setFixedSize(38, 38);
    shopLogo->hide();
    connect(shopLogo, &ImageLabel::done, this, [this] {
        if (shopLogo && !shopLogo->pixmap(Qt::ReturnByValue).isNull())
            ui->userIconButton->setIcon(QIcon(shopLogo->pixmap(Qt::ReturnByValue)));
    });
    shopLogo->loadImage(accountInfo.shop_logo, QStringLiteral(":/res/img/user-icon.png"), true);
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
    currentShow->endRun();
    Q_EMIT restartRequested();
}

void Hx2MainWindow::restartKeepingSignIn()
{
    restarting = true;
    blog(LOG_INFO, "[HX2] A setting needs a new run: the window's state is stored and the "
                   "program starts again once it has shut down");
    currentShow->endRun();
    Q_EMIT restartRequested();
}

void Hx2MainWindow::openPreferences()
{
    runningVideo = VideoValues::of(basicConfig);
    Hx2SettingsDialog dialog(basicConfig, globalConfig, context, this);
    dialog.setTitle(QStringLiteral("偏好设置"));
    // A new frame rate shows at once.
    connect(&dialog, &Hx2SettingsDialog::videoResetRequested, this,
            [this] { resetVideo(runningVideo); }, Qt::QueuedConnection);
    connect(&dialog, &Hx2SettingsDialog::restartRequested, this,
            &Hx2MainWindow::restartKeepingSignIn);
    dialog.exec();
    if (restarting)
        return;
    if (VideoValues::of(basicConfig) != runningVideo)
        resetVideo(runningVideo);
}

void Hx2MainWindow::resetVideo(VideoValues since)
{
    const VideoValues now = VideoValues::of(basicConfig);
    // An output still waiting for its first frames starts again after the
    // reset too.
    const bool ndiWasOn = outputs->ndiRunning() || outputs->ndiStarting();
    const bool spoutWasOn = outputs->spoutRunning() || outputs->spoutStarting();
    if (ndiWasOn)
        outputs->stopNdi();
    if (spoutWasOn)
        outputs->stopSpout();
    // The open screens close now and open again once the reset is done.
    screenLists->refreshProjectors();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    blog(LOG_INFO, "[HX2] Settings changed (resolution/fps/quality), resetting video...");
    const int result = engine::resetVideo(basicConfig, globalConfig);
    if (result != OBS_VIDEO_SUCCESS) {
        blog(LOG_ERROR, "[HX2] Video reset failed (%d)", result);
        presenter({this, QStringLiteral("错误"),
                   QString::fromStdString(engine::videoResetFailure(result)),
                   QStringLiteral(":/res/img2/info.png"), false});
    }
    runningVideo = VideoValues::of(basicConfig);
    currentShow->background().setCanvas({uint32_t(runningVideo.outputCX),
                                         uint32_t(runningVideo.outputCY),
                                         uint32_t(runningVideo.fpsInt)});
    if (program)
        program->followNewCanvas(currentShow->background().source(), uint32_t(runningVideo.outputCX),
                                 uint32_t(runningVideo.outputCY),
                                 now.fpsInt != since.fpsInt ? uint32_t(now.fpsInt) : 0);
    if (ndiWasOn)
        outputs->startNdi();
    if (spoutWasOn)
        outputs->startSpout();
}

void Hx2MainWindow::closeEvent(QCloseEvent *event)
{
    // What is on the walls now is what the next start brings back: the
    // windows and outputs closing with the program do not change it.
    currentShow->endRun();
    QDialog::closeEvent(event);
}

void Hx2MainWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape folds the projection panel away when the pointer is on it;
        // it never closes the window.
        if (ui->projectionScreenPanelWidget->isVisible() &&
            ui->projectionScreenPanelWidget->rect().contains(
                ui->projectionScreenPanelWidget->mapFromGlobal(QCursor::pos())))
            ui->projectionScreenButton->setChecked(false);
        return;
    }
    QDialog::keyPressEvent(event);
}

void Hx2MainWindow::paintEvent(QPaintEvent *)
{
    const Palette &palette = ThemeStore::instance().palette();
    QPainter painter(this);
    framelesslook::paintFrame(painter, size(), palette, palette.color(Role::Window));
    framelesslook::paintTitleGradient(painter, ui->titleBarWidget->geometry().adjusted(1, 1, -1, 0),
                                      palette.color(Role::TitleB), palette.color(Role::TitleA));
    framelesslook::paintTitleGradient(painter,
                                      ui->statusBarWidget->geometry().adjusted(1, 0, -1, -1),
                                      palette.color(Role::TitleA), palette.color(Role::TitleB));
}

void Hx2MainWindow::openPageBrowser()
{
    if (!currentShow || !currentShow->background().hasBackground())
        return;
    obs_source_t *page = currentShow->background().source();
    if (std::string(obs_source_get_id(page)) != obsbrowser::sourceId)
        return;
    // Only a page of the web is handed to the operator to use.
    OBSDataAutoRelease settings = obs_source_get_settings(page);
    if (outsideaddress::webAddress(QString::fromUtf8(obs_data_get_string(settings, obsbrowser::url)),
                                   "page browser")
            .isEmpty())
        return;
    Hx2WebDialog2 browser(page);
    browser.exec();
}
