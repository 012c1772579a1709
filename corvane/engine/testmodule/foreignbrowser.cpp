// A stand-in "obs-browser" module for tests whose web-view factory was built
// against a newer version of the interface than the program's.
#include <webview/webviewfactory.h>

#include <obs-module.h>

OBS_DECLARE_MODULE()

namespace {

class ForeignFactory : public WebViewFactory {
public:
    int interfaceVersion() const override { return WEBVIEW_INTERFACE_VERSION + 1; }
    bool initialize() override { return true; }
    bool waitForInitialized() override { return true; }
    WebView *createView(QWidget *, const QString &) override { return nullptr; }
};

} // namespace

bool obs_module_load(void)
{
    return true;
}

extern "C" EXPORT WebViewFactory *obs_browser_create_qcef(void)
{
    return new ForeignFactory();
}
