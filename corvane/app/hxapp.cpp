#include "hxapp.h"

#include "appinitializer.h"
#include "startuperror.h"
#include "uitaskhandler.h"
#include "userpaths.h"
#include "mainwindow/hx2mainwindow.h"
#include "platform/enginedisplay.h"
#include "uikit/resources.h"

#include <QIcon>
#include <QLocale>

#include <obs.hpp>
#include <util/profiler.hpp>

#include <cstdlib>
#include <ctime>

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

    if (engineStarted)
        obs_shutdown();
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

    obs_add_data_path("data/libobs/");
    obs_add_data_path("data/");

    if (!enginedisplay::prepare())
        blog(LOG_ERROR, "No X11 display for the engine; video will not start");

    locale = "en-US";
    const std::string moduleConfig =
        userpaths::configPath("lumora/plugin_config");
    if (!obs_startup(locale.c_str(), moduleConfig.c_str(), profilerNameStore))
        return false;

    engineStarted = true;
    obs_set_ui_task_handler(uiTaskHandler);

    setenv("CEF_ENABLE_HEVC", "1", 1);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS",
           "--enable-features=PlatformHEVCDecoderSupport", 1);

    const bool browserHWAccel =
        config_get_bool(globalConfig, "General", "BrowserHWAccel");
    OBSDataAutoRelease privateData = obs_data_create();
    obs_data_set_bool(privateData, "BrowserHWAccel", browserHWAccel);
    obs_apply_private_data(privateData);

    char timeText[80];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    strftime(timeText, sizeof(timeText), "%Y-%m-%d, %X", &local);
    blog(LOG_INFO, "Current Date/Time: %s", timeText);
    blog(LOG_INFO, "Browser Hardware Acceleration: %s",
         browserHWAccel ? "true" : "false");

    setQuitOnLastWindowClosed(false);

    mainWindow = new Hx2MainWindow();
    return true;
}

void HxApp::requestQuit()
{
    if (mainWindow && mainWindow->isVisible())
        mainWindow->close();
    else
        quit();
}

void HxApp::Exec(VoidFunc func)
{
    func();
}
