#include "hx2mainwindow.h"
#include "ui_hx2mainwindow.h"

#include "app/hxapp.h"
#include "engine/engineinit.h"
#include "platform/gpuprobe.h"

#include <webview/webviewfactory.h>

#include <QGuiApplication>
#include <QIcon>
#include <QScreen>

namespace {
const char *const programVersion = "2.2.0";
const char *const vendorAddress = "www.corvane.com";
} // namespace

Hx2MainWindow::Hx2MainWindow(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::Hx2MainWindowClass>())
{
    ui->setupUi(this);

    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_NativeWindow);
    setMouseTracking(true);
    ui->statusBarWidget->setMouseTracking(true);
    ui->titleBarWidget->setMouseTracking(true);

    setWindowIcon(QIcon(QStringLiteral(":/res/img/logo.ico")));
    setWindowIconText(QStringLiteral("Lumora"));
    setWindowTitle(QStringLiteral("Lumora"));

    resize(1100, 758);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect geometry = screen->geometry();
        move((geometry.width() - 1100) / 2, (geometry.height() - 758) / 2);
    }

    initializeEngine();

    ui->webLabel->setText(QStringLiteral("%1/%2").arg(
        QLatin1String(programVersion), QLatin1String(vendorAddress)));
}

Hx2MainWindow::~Hx2MainWindow() = default;

void Hx2MainWindow::initializeEngine()
{
    engine::InitContext context;
    context.globalConfig = GetGlobalConfig();
    context.devicePixelRatio = devicePixelRatioF();
    context.screenCount = QGuiApplication::screens().size();
    context.monitoringDeviceName =
        Str("Basic.Settings.Advanced.Audio.MonitoringDevice.Default");
    context.probeGpu = gpuprobe::probeDefaultAdapter;

    engine::InitResult result = engine::initialize(context);
    basicConfig.Swap(result.basicConfig);
    webViewFactory.reset(result.webViewFactory);
}
