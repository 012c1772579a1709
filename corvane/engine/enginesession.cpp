/*
 * Brings libobs up and down for the program. start() adds the data paths, prepares the engine's
 * display, starts libobs, installs the UI task handler, sets the video-decoding environment and
 * hands the web-page module its private data, then logs the time. The running flag links start()
 * to shutdown(): it is set only after obs_startup succeeds and cleared before libobs ends, so an
 * explicit shutdown() and the destructor together end libobs at most once.
 */
#include "enginesession.h"

#include "platform/enginedisplay.h"

#include <obs-browser/obsbrowsercontract.h>
#include <obs.hpp>

#include <cstdlib>
#include <ctime>

EngineSession::~EngineSession()
{
    // Ends libobs when the owner never called shutdown(). A session that never started does
    // nothing here.
    shutdown();
}

bool EngineSession::start(const Options &options)
{
    obs_add_data_path("data/libobs/");
    obs_add_data_path("data/");

    // A missing display is only logged; start() still goes on to start libobs.
    if (!enginedisplay::prepare())
        blog(LOG_ERROR, "No X11 display for the engine; video will not start");

    // On failure running stays false, so a later shutdown() or the destructor skips obs_shutdown.
    if (!obs_startup(options.locale.c_str(), options.moduleConfigDir.c_str(),
                     options.profilerNames))
        return false;

    running = true;
    if (options.uiTaskHandler)
        obs_set_ui_task_handler(options.uiTaskHandler);

    // The third argument 1 overwrites any value already in the environment.
    setenv("CEF_ENABLE_HEVC", "1", 1);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS",
           "--enable-features=PlatformHEVCDecoderSupport", 1);

    OBSDataAutoRelease privateData = obs_data_create();
    obs_data_set_bool(privateData, obsbrowser::hardwareAccelerationKey, options.browserHWAccel);
    obs_apply_private_data(privateData);

    char timeText[80];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's tm rather than a shared static buffer.
    localtime_r(&now, &local);
    // %X is the locale's time form. 80 bytes leave ample room for the date and time.
    strftime(timeText, sizeof(timeText), "%Y-%m-%d, %X", &local);
    blog(LOG_INFO, "Current Date/Time: %s", timeText);
    blog(LOG_INFO, "Browser Hardware Acceleration: %s",
         options.browserHWAccel ? "true" : "false");
    return true;
}

void EngineSession::shutdown()
{
    if (!running)
        return;
    running = false;
    // Sources whose last reference the graphics or audio thread held are
    // destroyed on libobs's own queue: all of them go before the rest of
    // libobs does.
    obs_wait_for_destroy_queue();
    obs_shutdown();
}
