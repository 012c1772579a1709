// Web pages for libobs on Qt WebEngine: the "browser_source" input and the
// web-view factory the program uses for its own dialogs.
#include "browserenvironment.h"
#include "browsersource.h"
#include "qcefview.h"

#include <obs-browser/obsbrowsercontract.h>
#include <webview/webviewfactory.h>

#include <obs-module.h>
#include <util/bmem.h>

OBS_DECLARE_MODULE()
OBS_MODULE_USE_DEFAULT_LOCALE("obs-browser", "en-US")

MODULE_EXPORT const char *obs_module_description(void)
{
    return "Web pages as sources, on Qt WebEngine";
}

namespace {

// A missing private data object reads as false.
bool hardwareAccelerationWanted()
{
    obs_data_t *privateData = obs_get_private_data();
    const bool wanted =
        privateData && obs_data_get_bool(privateData, obsbrowser::hardwareAccelerationKey);
    obs_data_release(privateData);
    return wanted;
}

// Serves views only on the GUI thread; from any other thread both initialisation calls report
// failure and createView returns null.
class QcefFactory : public WebViewFactory {
public:
    bool initialize() override { return browserenvironment::onGuiThread(); }
    bool waitForInitialized() override { return browserenvironment::onGuiThread(); }
    WebView *createView(QWidget *parent, const QString &url) override
    {
        if (!browserenvironment::onGuiThread())
            return nullptr;
        return new QcefView(parent, url);
    }
};

} // namespace

bool obs_module_load(void)
{
    char *storage = obs_module_config_path("");
    // A null config path is passed as an empty string, and the environment is prepared before the
    // source is registered, so no source can be created without it.
    browserenvironment::prepare(hardwareAccelerationWanted(), storage ? storage : "");
    bfree(storage);
    registerBrowserSource();
    return true;
}

void obs_module_unload(void)
{
    browserenvironment::shutdown();
}

extern "C" EXPORT WebViewFactory *obs_browser_create_qcef(void)
{
    // Each call allocates a new factory; nothing here keeps or frees it.
    return new QcefFactory();
}
