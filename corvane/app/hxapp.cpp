#include "hxapp.h"

#include "appinitializer.h"
#include "uitaskhandler.h"

#include "base/startuperror.h"
#include "base/userpaths.h"
#include "mainwindow/hx2mainwindow.h"
#include "uikit/resources.h"

#include <QIcon>
#include <QLocale>

#include <util/base.h>
#include <util/profiler.hpp>

namespace {
const char *const engineInitSection = "OBSApp::OBSInit";
}

HxApp::HxApp(int &argc, char **argv, profiler_name_store_t *store)
    : QApplication(argc, argv), profilerNameStore(store)
{
    setDesktopFileName(QStringLiteral("halcyon"));
    uikit::initResources();
    setWindowIcon(QIcon(QStringLiteral(":/res/img/logo.ico")));
}

HxApp::~HxApp()
{
    // A main window that never became visible is not deleted by closing;
    // it holds libobs objects and must go before the engine does.
    delete mainWindow.data();

    engine.shutdown();
    textLookup = nullptr;
    globalConfig.Close();
    mainWindow.clear();
}

Hx2MainWindow *HxApp::GetMainWindow() const
{
    return mainWindow.data();
}

void HxApp::AppInit()
{
    AppInitResult init = initializeApplication();
    globalConfig.Swap(init.globalConfig);
    textLookup = init.textLookup.release();
    locale = init.language;
    QLocale::setDefault(
        QLocale(QString::fromStdString(locale).replace(QLatin1Char('-'), QLatin1Char('_'))));
}

bool HxApp::OBSInit()
{
    setAttribute(Qt::AA_UseHighDpiPixmaps);
    ProfileScope(engineInitSection);

    qRegisterMetaType<VoidFunc>("VoidFunc");

    locale = "en-US";
    EngineSession::Options options;
    options.locale = locale;
    options.moduleConfigDir = userpaths::configPath(userpaths::moduleConfigDir);
    options.profilerNames = profilerNameStore;
    options.uiTaskHandler = uiTaskHandler;
    options.browserHWAccel = config_get_bool(globalConfig, "General", "BrowserHWAccel");
    if (!engine.start(options))
        return false;

    setQuitOnLastWindowClosed(false);

    Hx2MainWindow::Setup setup;
    setup.globalConfig = globalConfig;
    setup.monitoringDeviceName =
        GetString("Basic.Settings.Advanced.Audio.MonitoringDevice.Default");
    mainWindow = new Hx2MainWindow(setup);
    connect(mainWindow, &Hx2MainWindow::restartRequested, this, [this] {
        blog(LOG_INFO, "[HX2] The operator signed out: the program starts again "
                       "once it has shut down");
        restart = true;
        quit();
    });
    return true;
}

void HxApp::requestQuit()
{
    // The request may arrive while a message box or another dialog runs an
    // event loop of its own, deep inside a handler of the window (a network
    // reply's, a click's). Nothing may be destroyed under such a handler:
    // the window stores its state and hides without deleting itself, every
    // running event loop is told to end, and the window goes with the
    // application object once the stack has unwound.
    if (mainWindow && mainWindow->isVisible()) {
        mainWindow->setAttribute(Qt::WA_DeleteOnClose, false);
        mainWindow->close();
    }
    quit();
}

void HxApp::Exec(VoidFunc func)
{
    func();
}
