#pragma once

// What the web-page module ("obs-browser") and its users agree on: the
// libobs type id of the page source, its settings, buttons, procedures and
// signal, and the engine-wide names the module reads. (The web-view factory
// for the program's own dialogs is in webview/webviewfactory.h.) The values
// are stored in saved scenes and profiles: rename a constant freely, never
// change a value.

#include <procedures/proceduredeclaration.h>

namespace obsbrowser
{

// Name of the module (its file without the extension), for obs_get_module().
inline constexpr const char *moduleName = "obs-browser";

// bool in libobs's private data (obs_get_private_data()), read once when
// the module loads: pages render with the GPU where it works; false (or
// missing) renders them in software.
inline constexpr const char *hardwareAccelerationKey = "BrowserHWAccel";

// Folder, relative to libobs's module configuration folder, where pages keep
// their local storage; the program deletes it when it resets the page.
inline constexpr const char *localStorageFolder = "obs-browser/Local Storage";

// Type id of the input source that shows a web page.
inline constexpr const char *sourceId = "browser_source";

// string, default "about:blank": address of the page.
inline constexpr const char *url = "url";
// int, pixels, default 800 (1 to 4096): width the page is laid out and drawn at.
inline constexpr const char *width = "width";
// int, pixels, default 600 (1 to 4096): height of the page.
inline constexpr const char *height = "height";
// bool, default false: draw at fps frames a second instead of 30.
inline constexpr const char *fpsCustom = "fps_custom";
// int, frames a second, default 30 (1 to 240): used when fpsCustom is set.
inline constexpr const char *fps = "fps";
// int, milliseconds, default 10000 (100 to 3600000): wait before loading a
// page again that failed to load.
inline constexpr const char *retryIntervalMs = "retry_interval_ms";
// int, milliseconds, default 10000 (200 to 600000): how long a page's
// renderer may not answer before it is ended and the page loaded again.
inline constexpr const char *unresponsiveLimitMs = "unresponsive_limit_ms";
// int, MiB, default 2048 (at least 64): memory a page's renderer may use
// before it is ended and the page loaded again.
inline constexpr const char *rendererMemoryLimitMb = "renderer_memory_limit_mb";

// Property buttons of the source (obs_property_button_clicked()).
// Loads the page again, bypassing the cache.
inline constexpr const char *refreshButton = "refreshnocache";
// Goes back in the page's history.
inline constexpr const char *backButton = "goback";
// Goes forward in the page's history.
inline constexpr const char *forwardButton = "goforward";

// Parameters of getPageState and of the pageState signal.
// string: address the page shows now.
inline constexpr const char *pageUrl = "url";
// string: the page's title.
inline constexpr const char *pageTitle = "title";
// bool: the page's history has an entry before this one.
inline constexpr const char *canGoBack = "can_go_back";
// bool: the page's history has an entry after this one.
inline constexpr const char *canGoForward = "can_go_forward";

// Procedure: the state of the page now (empty text before the page exists).
inline constexpr const char *getPageState = "get_page_state";
inline constexpr const char *getPageStateDeclaration =
    "void get_page_state(out string url, out string title, out bool can_go_back, "
    "out bool can_go_forward)";
static_assert(procedures::declares(getPageStateDeclaration,
                                   {getPageState, pageUrl, pageTitle, canGoBack, canGoForward}));

// Signal of the source, sent when the page navigates or its title changes;
// carries the source (ptr) and the parameters of getPageState.
inline constexpr const char *pageState = "page_state";
// ptr, in pageState: the source whose page changed.
inline constexpr const char *pageStateSource = "source";
inline constexpr const char *pageStateDeclaration =
    "void page_state(ptr source, string url, string title, bool can_go_back, "
    "bool can_go_forward)";
static_assert(procedures::declares(pageStateDeclaration, {pageState, pageStateSource, pageUrl,
                                                          pageTitle, canGoBack, canGoForward}));

// Procedure: pictures the page has delivered since it was made.
inline constexpr const char *getFrameStatistics = "get_frame_statistics";
// out int: pictures delivered.
inline constexpr const char *framesDelivered = "frames_delivered";
inline constexpr const char *getFrameStatisticsDeclaration =
    "void get_frame_statistics(out int frames_delivered)";
static_assert(procedures::declares(getFrameStatisticsDeclaration,
                                   {getFrameStatistics, framesDelivered}));

// Procedure: pages made after this call start without the stored data
// (cookies, local storage) of earlier ones.
inline constexpr const char *dropStoredData = "drop_stored_data";
inline constexpr const char *dropStoredDataDeclaration = "void drop_stored_data()";
static_assert(procedures::declares(dropStoredDataDeclaration, {dropStoredData}));

// Properties of the application object (qApp) the module keeps up to date
// with the page last navigated or used.
// QString: its address.
inline constexpr const char *appWebUrl = "webUrl";
// bool: its history has an entry before the current one.
inline constexpr const char *appCanGoBack = "canGoBack";
// bool: its history has an entry after the current one.
inline constexpr const char *appCanGoForward = "canGoForward";

} // namespace obsbrowser
