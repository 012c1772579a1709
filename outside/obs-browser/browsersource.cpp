/*
 * Registers the libobs input source that shows a web page, and ties each source instance to a
 * BrowserPage that lives on the GUI thread. Every libobs callback reads what it needs on its own
 * thread, then queues a lambda with runOnGui that reaches the page through a shared PageHandle.
 * Each queued lambda holds its own copy of the handle, so the handle outlives the BrowserSource.
 * The constructor queues the page's creation before its first update. The destructor marks the
 * handle destroyed, detaches the page and queues its deletion.
 */
#include "browsersource.h"

#include "browserenvironment.h"
#include "browserpage.h"
#include "inputmapping.h"

#include <obs-browser/obsbrowsercontract.h>

#include <obs-module.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

namespace {

using browserenvironment::runOnGui;

// Used when a size setting is zero or negative, as the settings' defaults, and as the first "last
// seen" value, so a default size is never logged.
constexpr long long defaultWidth = 800;
constexpr long long defaultHeight = 600;
// A page's picture is copied and drawn whole for every frame: beyond this
// side a page costs gigabytes and long stalls, for nothing a wall shows.
constexpr long long largestSide = 4096;

// The width or height setting as a usable size; what is out of range is
// logged when it changes (previous: the value logged last).
int pageSide(obs_data_t *settings, const char *name, long long fallback,
             long long &previous)
{
    const long long value = obs_data_get_int(settings, name);
    // Compared with the value seen on the previous call, not with the last one logged. Example:
    // width 100000 warns once; the same 100000 on the next update is silent; a change to 0 warns
    // again.
    const bool report = value != previous;
    previous = value;
    // Example: 4097 gives 4096, as does 100000.
    if (value > largestSide) {
        if (report)
            blog(LOG_WARNING, "[obs-browser] %s %lld is larger than %lld; using %lld", name,
                 value, largestSide, largestSide);
        return int(largestSide);
    }
    // Example: height -5 or 0 gives the fallback, 600 for height.
    if (value <= 0) {
        if (report)
            blog(LOG_WARNING, "[obs-browser] %s %lld is not a size; using %lld", name, value,
                 fallback);
        return int(fallback);
    }
    return int(value);
}

// The link between a libobs source and its page on the GUI thread. The page
// is created and deleted on the GUI thread; once the source is destroyed no
// page is created for it any more.
struct PageHandle {
    // Guards destroyed and page. The destructor takes the page out under this lock, so pageState
    // and frameStatistics, which call the page while holding it, never see a page that is being
    // removed.
    std::mutex mutex;
    bool destroyed = false;
    BrowserPage *page = nullptr;

    // On the GUI thread: the page, or nullptr when there is none (yet).
    BrowserPage *get()
    {
        // The page can still be used after the lock is released, because its deletion is also
        // queued on the GUI thread and cannot run in the middle of a GUI-thread task.
        std::lock_guard<std::mutex> lock(mutex);
        return page;
    }
};

class BrowserSource {
public:
    BrowserSource(obs_data_t *settings, obs_source_t *source)
        : source(source), handle(std::make_shared<PageHandle>())
    {
        signal_handler_add(obs_source_get_signal_handler(source), obsbrowser::pageStateDeclaration);
        proc_handler_t *procs = obs_source_get_proc_handler(source);
        // Each proc receives this BrowserSource as its data pointer.
        proc_handler_add(procs, obsbrowser::getPageStateDeclaration, pageState, this);
        proc_handler_add(procs, obsbrowser::getFrameStatisticsDeclaration, frameStatistics, this);
        // Pages created after this call start without stored data.
        proc_handler_add(procs, obsbrowser::dropStoredDataDeclaration, dropStoredData, this);

        // A page delivers pictures when it changes, not at a steady rate:
        // each one is shown as soon as it arrives, not held for timing.
        obs_source_set_async_unbuffered(source, true);

        // The lambda holds a copy of the shared handle, so the handle stays valid even if the
        // source is destroyed before the lambda runs.
        auto h = handle;
        runOnGui([h, source]() {
            std::lock_guard<std::mutex> lock(h->mutex);
            // If the source was destroyed before this task ran, no page is made, and later
            // withPage calls find nullptr and do nothing.
            if (!h->destroyed)
                h->page = new BrowserPage(source, browserenvironment::profile());
        });
        // The page is configured in a GUI task queued after the creation task above.
        update(settings);
    }

    ~BrowserSource()
    {
        BrowserPage *page = nullptr;
        {
            std::lock_guard<std::mutex> lock(handle->mutex);
            // From here on, any creation task still queued does nothing.
            handle->destroyed = true;
            page = handle->page;
            handle->page = nullptr;
        }
        if (page) {
            // Detached on this thread before the source goes away, so nothing reaches the freed
            // source while the deletion waits on the GUI thread.
            page->detach();
            runOnGui([page]() { delete page; });
        }
    }

    void update(obs_data_t *settings)
    {
        const QString url = QString::fromUtf8(obs_data_get_string(settings, obsbrowser::url));
        const int w = pageSide(settings, obsbrowser::width, defaultWidth, lastWidthSetting);
        const int h = pageSide(settings, obsbrowser::height, defaultHeight, lastHeightSetting);
        // The fps setting counts only when the custom flag is set; otherwise 30. Example: custom
        // with 500 gives 240.
        const int fps =
            obs_data_get_bool(settings, obsbrowser::fpsCustom)
                ? int(std::clamp<long long>(obs_data_get_int(settings, obsbrowser::fps), 1, 240))
                : 30;
        // Clamped to the range 100 ms to one hour.
        const int retryMs = int(std::clamp<long long>(
            obs_data_get_int(settings, obsbrowser::retryIntervalMs), 100, 3600000));
        const int unresponsiveMs = int(std::clamp<long long>(
            obs_data_get_int(settings, obsbrowser::unresponsiveLimitMs), 200, 600000));
        // Clamped to 64 MB up to 1 << 20 MB.
        const int memoryMb = int(std::clamp<long long>(
            obs_data_get_int(settings, obsbrowser::rendererMemoryLimitMb), 64, 1 << 20));
        // Stored right away, so get_width and get_height report the new size before the page has
        // applied it.
        width = uint32_t(w);
        height = uint32_t(h);
        // All values are copied into the lambda, so the settings object is never touched on the
        // GUI thread.
        withPage([=](BrowserPage &page) {
            page.limitRenderer(unresponsiveMs, memoryMb);
            page.configure(url, w, h, fps, retryMs);
        });
    }

    // Runs fn with the page on the GUI thread (if the page still exists).
    void withPage(std::function<void(BrowserPage &)> fn)
    {
        auto h = handle;
        runOnGui([h, fn = std::move(fn)]() {
            if (BrowserPage *page = h->get())
                fn(*page);
        });
    }

    // With no page (not made yet, or already gone), the caller gets empty strings and false flags
    // from the default PageState.
    static void pageState(void *data, calldata_t *cd)
    {
        auto *self = static_cast<BrowserSource *>(data);
        PageState state;
        {
            std::lock_guard<std::mutex> lock(self->handle->mutex);
            if (self->handle->page)
                state = self->handle->page->state();
        }
        calldata_set_string(cd, obsbrowser::pageUrl, state.url.toUtf8().constData());
        calldata_set_string(cd, obsbrowser::pageTitle, state.title.toUtf8().constData());
        calldata_set_bool(cd, obsbrowser::canGoBack, state.canGoBack);
        calldata_set_bool(cd, obsbrowser::canGoForward, state.canGoForward);
    }

    // Neither the source nor calldata is used: the shared profile is renewed on the GUI thread.
    static void dropStoredData(void *, calldata_t *)
    {
        runOnGui([]() { browserenvironment::renewProfile(); });
    }

    static void frameStatistics(void *data, calldata_t *cd)
    {
        auto *self = static_cast<BrowserSource *>(data);
        std::lock_guard<std::mutex> lock(self->handle->mutex);
        // 0 when there is no page.
        const uint64_t frames =
            self->handle->page ? self->handle->page->framesDelivered() : 0;
        calldata_set_int(cd, obsbrowser::framesDelivered, int64_t(frames));
    }

    obs_source_t *source;
    std::shared_ptr<PageHandle> handle;
    // Atomics, read by get_width and get_height without any lock.
    std::atomic<uint32_t> width{0};
    std::atomic<uint32_t> height{0};
    // The size settings last seen: a value out of range is logged once.
    long long lastWidthSetting = defaultWidth;
    long long lastHeightSetting = defaultHeight;
};

BrowserSource *self(void *data)
{
    return static_cast<BrowserSource *>(data);
}

bool pressButton(void *data, void (BrowserPage::*action)())
{
    self(data)->withPage([action](BrowserPage &page) { (page.*action)(); });
    // false: the properties view is not rebuilt after the button press.
    return false;
}

obs_properties_t *getProperties(void *)
{
    obs_properties_t *props = obs_properties_create();
    obs_properties_add_text(props, obsbrowser::url, obs_module_text("URL"), OBS_TEXT_DEFAULT);
    // The range 1 to largestSide matches the limit pageSide applies, so values the dialog accepts
    // are never cut down.
    obs_properties_add_int(props, obsbrowser::width, obs_module_text("Width"), 1, int(largestSide),
                           1);
    obs_properties_add_int(props, obsbrowser::height, obs_module_text("Height"), 1,
                           int(largestSide), 1);
    obs_properties_add_bool(props, obsbrowser::fpsCustom, obs_module_text("CustomFrameRate"));
    obs_properties_add_int(props, obsbrowser::fps, obs_module_text("FrameRate"), 1, 240, 1);
    obs_properties_add_button(props, obsbrowser::refreshButton, obs_module_text("Refresh"),
                              [](obs_properties_t *, obs_property_t *, void *data) {
                                  return pressButton(data, &BrowserPage::reloadBypassingCache);
                              });
    obs_properties_add_button(props, obsbrowser::backButton, obs_module_text("Back"),
                              [](obs_properties_t *, obs_property_t *, void *data) {
                                  return pressButton(data, &BrowserPage::goBack);
                              });
    obs_properties_add_button(props, obsbrowser::forwardButton, obs_module_text("Forward"),
                              [](obs_properties_t *, obs_property_t *, void *data) {
                                  return pressButton(data, &BrowserPage::goForward);
                              });
    return props;
}

} // namespace

void registerBrowserSource()
{
    obs_source_info info{};
    info.id = obsbrowser::sourceId;
    info.type = OBS_SOURCE_TYPE_INPUT;
    // The page pushes frames asynchronously; the interaction flag makes libobs deliver the mouse,
    // key and focus callbacks below.
    info.output_flags = OBS_SOURCE_ASYNC_VIDEO | OBS_SOURCE_INTERACTION |
                        OBS_SOURCE_DO_NOT_DUPLICATE;
    info.icon_type = OBS_ICON_TYPE_BROWSER;
    info.get_name = [](void *) { return obs_module_text("BrowserSource"); };
    info.create = [](obs_data_t *settings, obs_source_t *source) -> void * {
        return new BrowserSource(settings, source);
    };
    info.destroy = [](void *data) { delete self(data); };
    info.get_defaults = [](obs_data_t *settings) {
        obs_data_set_default_string(settings, obsbrowser::url, "about:blank");
        obs_data_set_default_int(settings, obsbrowser::width, defaultWidth);
        obs_data_set_default_int(settings, obsbrowser::height, defaultHeight);
        obs_data_set_default_bool(settings, obsbrowser::fpsCustom, false);
        obs_data_set_default_int(settings, obsbrowser::fps, 30);
        obs_data_set_default_int(settings, obsbrowser::retryIntervalMs, 10000);
        obs_data_set_default_int(settings, obsbrowser::unresponsiveLimitMs, 10000);
        obs_data_set_default_int(settings, obsbrowser::rendererMemoryLimitMb, 2048);
    };
    info.get_properties = getProperties;
    info.update = [](void *data, obs_data_t *settings) { self(data)->update(settings); };
    info.get_width = [](void *data) { return self(data)->width.load(); };
    info.get_height = [](void *data) { return self(data)->height.load(); };

    info.mouse_click = [](void *data, const obs_mouse_event *event, int32_t type,
                          bool up, uint32_t clicks) {
        // Fields are copied out of the event before queueing, because the lambda runs later and
        // keeps no pointer to it.
        const int x = event->x, y = event->y;
        const Qt::MouseButton button = inputmapping::mouseButton(type);
        const Qt::MouseButtons held = inputmapping::mouseButtons(event->modifiers);
        const Qt::KeyboardModifiers mods =
            inputmapping::keyboardModifiers(event->modifiers);
        self(data)->withPage([=](BrowserPage &page) {
            page.mouseClick(x, y, button, held, mods, up, int(clicks));
        });
    };
    info.mouse_move = [](void *data, const obs_mouse_event *event, bool leave) {
        const int x = event->x, y = event->y;
        const Qt::MouseButtons held = inputmapping::mouseButtons(event->modifiers);
        const Qt::KeyboardModifiers mods =
            inputmapping::keyboardModifiers(event->modifiers);
        self(data)->withPage(
            [=](BrowserPage &page) { page.mouseMove(x, y, held, mods, leave); });
    };
    info.mouse_wheel = [](void *data, const obs_mouse_event *event, int dx, int dy) {
        const int x = event->x, y = event->y;
        const Qt::KeyboardModifiers mods =
            inputmapping::keyboardModifiers(event->modifiers);
        self(data)->withPage([=](BrowserPage &page) { page.wheel(x, y, dx, dy, mods); });
    };
    info.focus = [](void *data, bool focused) {
        self(data)->withPage([=](BrowserPage &page) { page.setFocused(focused); });
    };
    info.key_click = [](void *data, const obs_key_event *event, bool up) {
        // A null text becomes an empty string.
        const QString text = QString::fromUtf8(event->text ? event->text : "");
        // The Qt key is derived from the native virtual key together with the text, while the
        // native scan code, virtual key and modifiers are still passed on unchanged.
        const int key = inputmapping::qtKey(event->native_vkey, text);
        const Qt::KeyboardModifiers mods =
            inputmapping::keyboardModifiers(event->modifiers);
        const uint32_t scan = event->native_scancode, vkey = event->native_vkey,
                       nativeMods = event->native_modifiers;
        self(data)->withPage([=](BrowserPage &page) {
            page.key(key, text, mods, scan, vkey, nativeMods, up);
        });
    };
    obs_register_source(&info);
}
