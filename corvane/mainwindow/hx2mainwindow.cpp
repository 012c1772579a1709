#include "hx2mainwindow.h"
#include "ui_hx2mainwindow.h"

#include "closestate.h"
#include "statusline.h"

#include "app/hxapp.h"
#include "app/userpaths.h"
#include "dialogs/hxlogindialog.h"
#include "engine/engineinit.h"
#include "engine/programscene.h"
#include "platform/autostart.h"
#include "platform/gpuprobe.h"
#include "preview/obseventfilter.h"
#include "preview/obsqtdisplay.h"
#include "preview/previewinteraction.h"
#include "preview/programpreview.h"
#include "service/appinfo.h"
#include "service/downloadrun.h"
#include "service/mediadirectory.h"
#include "service/servicecontroller.h"
#include "store/configstore.h"
#include "uikit/folditem.h"
#include "uikit/framelesslook.h"
#include "uikit/hx2dialog.h"
#include "uikit/hx2hoverbutton.h"
#include "uikit/imagelabel.h"
#include "uikit/stylesheets.h"
#include "uikit/themestore.h"

#include <webview/webviewfactory.h>

#include <QCloseEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QUrl>
#include <QWindow>

namespace {

const char *const programVersion = "2.2.0";
const char *const vendorAddress = "www.corvane.com";

// Removes and deletes every widget of a layout.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// A link list without repeats: the service's lists grow with every sign-in
// of a run, the menus show each entry once.
QList<WebLink> distinct(const QList<WebLink> &links)
{
    QList<WebLink> result;
    QSet<QString> seen;
    for (const WebLink &link : links) {
        const QString key = link.title + QLatin1Char('\n') + link.url;
        if (!seen.contains(key)) {
            seen.insert(key);
            result.append(link);
        }
    }
    return result;
}

QMenu *popupMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setWindowFlags(menu->windowFlags() | Qt::FramelessWindowHint);
    menu->setAttribute(Qt::WA_TranslucentBackground);
    menu->setMinimumWidth(100);
    return menu;
}

} // namespace

Hx2MainWindow::Hx2MainWindow(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::Hx2MainWindowClass>())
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

    setWindowIcon(QIcon(QStringLiteral(":/res/img/logo.ico")));
    setWindowIconText(QStringLiteral("Lumora"));
    setWindowTitle(QStringLiteral("Lumora"));
    ui->voiceButton->setEnabled(false);

    resize(1100, 758);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect geometry = screen->geometry();
        move((geometry.width() - 1100) / 2, (geometry.height() - 758) / 2);
    }

    setUpTitleBar();
    setUpPreview();
    setUpSidePanels();

    initializeEngine();

    ConfigStore &config = ConfigStore::instance();
    config.setCurrentAccount(config.active());
    config.loadAccountInfo(accountInfo);

    service = new ServiceController(config, this);
    connectService();
    service->start();

    cpuLoad.sample();
    connect(&statusTimer, &QTimer::timeout, this, &Hx2MainWindow::updateStatus);
    statusTimer.start(3000);

    ui->webLabel->setText(QStringLiteral("%1/%2").arg(QLatin1String(programVersion),
                                                      QLatin1String(vendorAddress)));

    const std::string materials = userpaths::profilePath(GetGlobalConfig(), "hx2app.json");
    if (!materials.empty())
        config.loadMaterials(QString::fromStdString(materials));
    ui->localNoneWidget->setVisible(config.materials().local.isEmpty());

    applyThemeRules();
}

Hx2MainWindow::~Hx2MainWindow()
{
    statusTimer.stop();
    // The preview stops drawing before the scene it draws goes; its last
    // events (leaving, as it is destroyed) no longer reach the page.
    if (preview)
        preview->removeEventFilter(previewFilter);
    delete preview.data();
    interaction.reset();
    delete downloads.data();
    if (program)
        program->removeWebPageForShutdown();
    program.reset();
    delete login.data();
}

OBSQTDisplay *Hx2MainWindow::previewDisplay() const
{
    return preview;
}

HxLoginDialog *Hx2MainWindow::loginDialog() const
{
    return login;
}

void Hx2MainWindow::initializeEngine()
{
    engine::InitContext context;
    context.globalConfig = GetGlobalConfig();
    context.devicePixelRatio = devicePixelRatioF();
    context.screenCount = QGuiApplication::screens().size();
    context.monitoringDeviceName = Str("Basic.Settings.Advanced.Audio.MonitoringDevice.Default");
    context.probeGpu = gpuprobe::probeDefaultAdapter;

    engine::InitResult result = engine::initialize(context);
    basicConfig.Swap(result.basicConfig);
    webViewFactory.reset(result.webViewFactory);
}

void Hx2MainWindow::setMessagePresenter(MessagePresenter messages)
{
    presenter = messages;
    service->setMessagePresenter(messages);
    if (login)
        login->setMessagePresenter(messages);
}

void Hx2MainWindow::applyBaseStyles()
{
    const Palette &palette = ThemeStore::instance().palette();
    const stylesheets::MainWindowBaseStyles base = stylesheets::mainWindowBaseStyles(palette);
    // Lists in scroll areas sit on the panel colour.
    const QString lists = QStringLiteral(
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
    setStyleSheet(styleSheet() + lists + base.panels + base.screenMode);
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
    const stylesheets::MainWindowTheme rules =
        stylesheets::mainWindowTheme(theme.themeId(), theme.palette());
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
        QTimer::singleShot(0, this, &Hx2MainWindow::fitPreview);
        QTimer::singleShot(100, this, [this] {
            const int index = ui->serverFileComboBox->currentIndex();
            if (index >= 0)
                ui->serverFileComboBox->setCurrentIndex(index);
        });
    });
    connect(ui->operationButton, &QPushButton::toggled, this, [this](bool checked) {
        ui->operationPanelWidget->setVisible(checked);
        QTimer::singleShot(0, this, &Hx2MainWindow::fitPreview);
    });

    ui->userIconButton->setIcon(QIcon(QStringLiteral(":/res/img/user-icon.png")));
    connect(ui->userIconButton, &QPushButton::clicked, this, [this] {
        if (!userMenu) {
            userMenu = popupMenu(this);
            userMenu->addAction(QStringLiteral("切换账号"), this, &Hx2MainWindow::restartProgram);
            userMenu->addAction(QStringLiteral("退出登录"), this, &Hx2MainWindow::restartProgram);
        }
        userMenu->popup(ui->userIconButton->mapToGlobal(
            QPoint(0, ui->userIconButton->height())));
    });

    connect(ui->refreshButton, &QPushButton::clicked, this, [this] {
        QMenu *menu = popupMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(QStringLiteral("刷新页面"), this, [this] {
            if (program)
                program->refreshWebPage();
        });
        menu->addAction(QStringLiteral("页面重置"), this, [this] {
            if (!program)
                return;
            program->resetWebPage(
                [this] {
                    return presenter({this, QStringLiteral("页面重置"),
                                      QStringLiteral("重置页面将清除页面保存的数据并重新加载，"
                                                     "确定要重置吗？"),
                                      QStringLiteral(":/res/img2/warning.png"), true});
                },
                accountInfo.url.toStdString(),
                uint32_t(config_get_uint(basicConfig, "Video", "FPSInt")),
                userpaths::configPath("lumora/plugin_config"));
        });
        menu->popup(ui->refreshButton->mapToGlobal(QPoint(0, ui->refreshButton->height())));
    });
    connect(ui->helpButton, &QPushButton::clicked, this, [this] {
        if (helpMenu)
            helpMenu->popup(ui->helpButton->mapToGlobal(QPoint(0, ui->helpButton->height())));
    });
    connect(ui->settingButton, &QPushButton::clicked, this, [this] {
        if (settingMenu)
            settingMenu->popup(
                ui->settingButton->mapToGlobal(QPoint(0, ui->settingButton->height())));
    });
}

void Hx2MainWindow::setUpPreview()
{
    preview = new OBSQTDisplay(ui->mainWidget);
    preview->setObjectName(QStringLiteral("previewDisplay"));
    preview->setMouseTracking(true);
    preview->setFocusPolicy(Qt::StrongFocus);
    new ProgramPreview(preview);
    interaction = std::make_unique<PreviewInteraction>(
        preview,
        [this]() { return OBSSource(program ? program->webPage() : nullptr); },
        PreviewInteraction::Window{this,
                                   [this](const QPoint &global) { updateResizeDirection(global); }});
    previewFilter = new OBSEventFilter(
        [this](QObject *watched, QEvent *event) {
            return interaction && interaction->filter(watched, event);
        },
        preview);
    preview->installEventFilter(previewFilter);

    preview->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(preview, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu *menu = popupMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(QStringLiteral("刷新"), this, [this] {
            if (program)
                program->refreshWebPage();
        });
        menu->popup(preview->mapToGlobal(pos));
    });
}

void Hx2MainWindow::setUpSidePanels()
{
    auto *panel = static_cast<QVBoxLayout *>(ui->projectionScreenPanelWidget->layout());
    const struct {
        const char *title;
        QWidget *content;
        bool add;
    } folds[] = {
        {"大屏模式", ui->screenModelWidgetPanel, false},
        {"视频输出", ui->outputItemWidgetPanel, false},
        {"系统屏幕", ui->localScreenWidgetPanel, false},
        {"虚拟屏幕", ui->scrollArea, true},
    };
    for (const auto &fold : folds) {
        auto *item = new FoldItem(QString::fromUtf8(fold.title), fold.content, fold.add,
                                  ui->projectionScreenPanelWidget);
        panel->insertWidget(panel->indexOf(fold.content), item);
    }
    ui->scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->scrollArea->setFrameShape(QFrame::NoFrame);
    ui->scrollArea->setAlignment(Qt::AlignTop);

    for (QWidget *list : {static_cast<QWidget *>(ui->webFileArea),
                          static_cast<QWidget *>(ui->webFileArea2)})
        list->setMinimumHeight(200);
    connect(ui->webFileFoldButton, &QPushButton::toggled, ui->webFileArea, &QWidget::setVisible);
    connect(ui->webFileCustomFoldButton, &QPushButton::toggled, ui->webFileArea2,
            &QWidget::setVisible);

    // The material tabs.
    const QList<QPushButton *> tabs{ui->serverFileButton, ui->localFileButton, ui->webFileButton};
    for (int i = 0; i < tabs.size(); ++i)
        connect(tabs[i], &QPushButton::clicked, this, [this, tabs, i] {
            for (int j = 0; j < tabs.size(); ++j)
                tabs[j]->setChecked(j == i);
            ui->stackedWidget->setCurrentIndex(i);
        });
    connect(ui->transBGButton, &QPushButton::clicked, this,
            [this] { ui->resourceBGButton->setChecked(false); ui->transBGButton->setChecked(true); });
    connect(ui->resourceBGButton, &QPushButton::clicked, this,
            [this] { ui->transBGButton->setChecked(false); ui->resourceBGButton->setChecked(true); });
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
    connect(service, &ServiceController::quitRequested, qApp, &QCoreApplication::quit,
            Qt::QueuedConnection);
    connect(service, &ServiceController::screenThemesReceived, this,
            &Hx2MainWindow::showScreenThemes);
    connect(service, &ServiceController::categoriesReceived, this,
            &Hx2MainWindow::showCategories);
    connect(service, &ServiceController::filesReceived, this, &Hx2MainWindow::takeServerFiles);
    connect(service, &ServiceController::webPagesReceived, this,
            [this](const QList<Hx2FileItemInfo> &pages) { serverWebPages = pages; });
}

void Hx2MainWindow::openLoginDialog()
{
    hide();
    if (login)
        login->deleteLater();
    if (webDialog)
        webDialog->deleteLater();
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

    ConfigStore &config = ConfigStore::instance();
    config.loadAccountInfo(accountInfo);
    setAttribute(Qt::WA_DeleteOnClose);
    if (!quitOnDestroyConnected) {
        connect(this, &QObject::destroyed, qApp, &QCoreApplication::quit);
        quitOnDestroyConnected = true;
    }

    WebPageSettings page;
    page.url = accountInfo.url.toStdString();
    page.width = uint32_t(config_get_uint(basicConfig, "Video", "OutputCX"));
    page.height = uint32_t(config_get_uint(basicConfig, "Video", "OutputCY"));
    page.fps = uint32_t(config_get_uint(basicConfig, "Video", "FPSInt"));
    if (!program) {
        program = std::make_unique<ProgramScene>();
        program->create(page);
    } else if (program->webPage()) {
        // A new sign-in may bring another account's page.
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, "url", page.url.c_str());
        obs_source_update(program->webPage(), settings);
    }

    buildMenus();
    service->requestPanels();

    static const char *const playModeIcons[] = {":/res/img2/circle_one.png",
                                                ":/res/img2/circle_list.png",
                                                ":/res/img2/circle_random.png"};
    const int playMode = qBound(0, config.materials().playMode, 2);
    ui->circleButton->setIcon(QIcon(QLatin1String(playModeIcons[playMode])));

    const bool showProjection = config_get_bool(basicConfig, "General", "ShowProjection");
    ui->projectionScreenButton->setChecked(!showProjection);
    ui->projectionScreenPanelWidget->setVisible(!showProjection);

    autostart::apply(config_get_bool(basicConfig, "General", "AutoRun"));
    QTimer::singleShot(0, this, &Hx2MainWindow::fitPreview);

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

void Hx2MainWindow::buildMenus()
{
    const AppInfo &app = AppInfo::instance();
    clearLayout(ui->menuBarLayout);
    for (const WebLink &link : distinct(app.navbar_list)) {
        auto *button = new Hx2HoverButton(ui->menuBarWidget);
        button->setObjectName(QStringLiteral("navButton"));
        button->setText(link.title);
        button->setCursor(Qt::PointingHandCursor);
        button->setDefaultIcon(link.icon);
        button->setHoverIcon(link.icon_hover);
        connect(button, &QPushButton::clicked, this, [this, link] { openWebDialog(link, true); });
        ui->menuBarLayout->addWidget(button);
    }

    clearLayout(ui->gamesButtonLayout);
    QSet<QString> games;
    for (const GameEntry &game : app.game_list) {
        if (games.contains(game.game_code))
            continue;
        games.insert(game.game_code);
        auto *button = new Hx2HoverButton(ui->menuBarWidget);
        button->setObjectName(QStringLiteral("gameButton"));
        button->setToolTip(game.game_name);
        button->setCursor(Qt::PointingHandCursor);
        button->setDefaultIcon(game.icon);
        button->setHoverIcon(game.icon);
        const QString code = game.game_code;
        connect(button, &QPushButton::clicked, this, [this, code] { service->playGame(code); });
        ui->gamesButtonLayout->addWidget(button);
    }

    delete helpMenu.data();
    helpMenu = popupMenu(this);
    helpMenu->setObjectName(QStringLiteral("helpMenu"));
    for (const WebLink &link : distinct(app.helper_list)) {
        helpMenu->addAction(link.title, this, [this, link] {
            if (link.jump)
                QDesktopServices::openUrl(QUrl(link.url));
            else
                openWebDialog(link, false);
        });
    }

    delete settingMenu.data();
    settingMenu = popupMenu(this);
    settingMenu->setObjectName(QStringLiteral("settingMenu"));
    settingMenu->addAction(QStringLiteral("刷新Corvane"), this, [this] {
        if (program)
            program->refreshWebPage();
    });
    // Their dialogs come with the settings, update and about windows.
    for (const char *later : {"偏好设置", "检查更新", "关于我们"})
        settingMenu->addAction(QString::fromUtf8(later))->setEnabled(false);
}

void Hx2MainWindow::openWebDialog(const WebLink &link, bool modal)
{
    if (webDialog)
        webDialog->close();
    webDialog = new Hx2Dialog(link, webViewFactory.get(), this);
    if (modal)
        webDialog->exec();
    else
        webDialog->show();
}

void Hx2MainWindow::showScreenThemes(const QList<ScreenThemeOption> &options)
{
    auto *grid = static_cast<QGridLayout *>(ui->screenThemeWidget->layout());
    clearLayout(grid);
    for (int i = 0; i < options.size(); ++i) {
        const ScreenThemeOption &option = options[i];
        auto *radio = new QRadioButton(option.title, ui->screenThemeWidget);
        radio->setObjectName(option.key);
        radio->setChecked(option.value);
        radio->setCursor(Qt::PointingHandCursor);
        const QString key = option.key;
        connect(radio, &QRadioButton::clicked, this, [this, key] { service->setScreenTheme(key); });
        grid->addWidget(radio, i / 2, i % 2);
    }
}

void Hx2MainWindow::showCategories(const QList<ServerCategory> &categories)
{
    ui->serverFileComboBox->clear();
    for (const ServerCategory &category : categories) {
        QSignalBlocker quiet(ui->serverFileComboBox);
        ui->serverFileComboBox->addItem(category.name, category.id);
    }
    const int index = ui->serverFileComboBox->currentIndex();
    if (!serverFiles.isEmpty() && index >= 0)
        Q_EMIT ui->serverFileComboBox->currentIndexChanged(index);
}

void Hx2MainWindow::takeServerFiles(const QList<Hx2FileItemInfo> &files, bool firstReply)
{
    serverFiles = files;
    const int index = ui->serverFileComboBox->currentIndex();
    if (ui->serverFileComboBox->count() > 0 && index >= 0)
        Q_EMIT ui->serverFileComboBox->currentIndexChanged(index);
    if (!firstReply)
        return;
    QStringList links;
    for (const Hx2FileItemInfo &file : files)
        links << file.path;
    downloads = new DownloadRun(links, mediadirectory::settle(basicConfig), this);
    connect(downloads, &DownloadRun::finished, downloads, &QObject::deleteLater);
    downloads->start();
}

void Hx2MainWindow::updateStatus()
{
    const systemstatus::Memory memory = systemstatus::memory();
    SystemFigures system;
    system.cpuPercent = cpuLoad.sample();
    system.memoryAvailableBytes = memory.availableBytes;
    system.memoryTotalBytes = memory.totalBytes;
    system.diskFreeBytes = systemstatus::freeDiskBytes();
    ui->systemLabel->setText(statusLine(VideoFigures::fromProfile(basicConfig), system));
}

void Hx2MainWindow::fitPreview()
{
    if (preview)
        preview->setGeometry(ui->mainWidget->rect());
}

void Hx2MainWindow::restartProgram()
{
    // Signed out: the new run finds no token and asks for a sign-in.
    ConfigStore::instance().setAccountValue(QStringLiteral("token"), QString());
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
    qApp->quit();
}

void Hx2MainWindow::closeEvent(QCloseEvent *event)
{
    CloseState state;
    state.bgType = bgType;
    state.bgTab = ui->stackedWidget->currentIndex();
    state.ndiActive = ndiActive;
    state.spoutActive = spoutActive;
    ConfigStore &config = ConfigStore::instance();
    for (const auto &entry : state.entries())
        config.setValue(entry.first, entry.second);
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

void Hx2MainWindow::resizeEvent(QResizeEvent *event)
{
    setMask(framelesslook::roundedMask(size()));
    QDialog::resizeEvent(event);
    fitPreview();
}

void Hx2MainWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const QRect titleBar = ui->titleBarWidget->geometry();
        // A press outside the drag zone arms resizing.
        if (framelessgeometry::startsDrag(event->pos(), titleBar))
            dragOffset = event->globalPos() - frameGeometry().topLeft();
        leftDown = true;
    }
    QDialog::mousePressEvent(event);
}

void Hx2MainWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (isMaximized()) {
        QDialog::mouseMoveEvent(event);
        return;
    }
    if (dragOffset && leftDown) {
        move(event->globalPos() - *dragOffset);
    } else if (leftDown) {
        if (direction == ResizeDirection::None) {
            direction = framelessgeometry::directionAt(event->globalPos(), frameGeometry());
            if (direction == ResizeDirection::None)
                direction = ResizeDirection::Bottom;
        }
        setGeometry(framelessgeometry::resized(geometry(), direction, event->globalPos(),
                                               minimumSize().expandedTo(QSize(800, 600))));
        updateResizeDirection(event->globalPos());
    } else if (framelessgeometry::overTitleBar(event->pos(), ui->titleBarWidget->geometry())) {
        setCursor(Qt::ArrowCursor);
    } else if (!event->buttons()) {
        updateResizeDirection(event->globalPos());
    }
    QDialog::mouseMoveEvent(event);
}

void Hx2MainWindow::updateResizeDirection(const QPoint &global)
{
    if (!leftDown)
        direction = framelessgeometry::directionAt(global, frameGeometry());
    switch (direction) {
    case ResizeDirection::Top:
    case ResizeDirection::Bottom: setCursor(Qt::SizeVerCursor); break;
    case ResizeDirection::Left:
    case ResizeDirection::Right: setCursor(Qt::SizeHorCursor); break;
    case ResizeDirection::TopLeft:
    case ResizeDirection::BottomRight: setCursor(Qt::SizeFDiagCursor); break;
    case ResizeDirection::TopRight:
    case ResizeDirection::BottomLeft: setCursor(Qt::SizeBDiagCursor); break;
    case ResizeDirection::None: setCursor(Qt::ArrowCursor); break;
    }
}

void Hx2MainWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        dragOffset.reset();
        if (direction != ResizeDirection::None) {
            releaseMouse();
            setCursor(Qt::ArrowCursor);
            direction = ResizeDirection::None;
        }
        leftDown = false;
    }
    QDialog::mouseReleaseEvent(event);
}
