#include "browserpage.h"

#include "quietpage.h"
#include "rendererwatch.h"

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWheelEvent>

#include <util/base.h>
#include <util/platform.h>

#include <cmath>

namespace {

bool hasTranslucentPixels(const QImage &image)
{
    const int width = image.width();
    const int height = image.height();
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        QRgb all = 0xff000000;
        for (int x = 0; x < width; ++x)
            all &= line[x];
        if ((all >> 24) != 0xff)
            return true;
    }
    return false;
}

// The address a source's url setting stands for; an invalid QUrl when it
// has none or cannot be parsed. An address with a scheme is taken as it is
// (the lenient reading would make "http://[::1" into a page on the host
// "http"); one without is read as a user would type it ("example.com").
QUrl pageAddress(const QString &setting)
{
    const QString text = setting.trimmed();
    if (text.isEmpty())
        return {};
    if (!text.contains(QLatin1String("://")))
        return QUrl::fromUserInput(text);
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid())
        return {};
    const QString scheme = url.scheme().toLower();
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
        url.host().isEmpty())
        return {};
    return url;
}

} // namespace

// libobs takes straight alpha. An opaque picture is the same either way, so
// the (costly) conversion is only done when some pixel is translucent.
void toStraightAlpha(QImage &image)
{
    if (image.format() == QImage::Format_ARGB32)
        return;
    if (image.format() == QImage::Format_ARGB32_Premultiplied &&
        !hasTranslucentPixels(image)) {
        image.reinterpretAsFormat(QImage::Format_ARGB32);
        return;
    }
    image = image.convertToFormat(QImage::Format_ARGB32);
}

BrowserPage::BrowserPage(obs_source_t *source, QWebEngineProfile *profile)
    : source(source),
      handoff([this](const QImage &image, uint64_t timestamp) { handOver(image, timestamp); })
{
    view = new QWebEngineView();
    view->setAttribute(Qt::WA_DontShowOnScreen);
    auto *page = new QuietPage(profile, view);
    page->setBackgroundColor(Qt::transparent);
    view->setPage(page);
    // The page's own context menu would open on the screen.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, page,
            [page]() { page->suppressed("context menu"); });
    view->show();

    deliveryTimer.setSingleShot(true);
    deliveryTimer.setTimerType(Qt::PreciseTimer);
    connect(&deliveryTimer, &QTimer::timeout, this, &BrowserPage::deliver);

    connect(view, &QWebEngineView::loadStarted, this, &BrowserPage::attachRenderWidget);
    connect(view, &QWebEngineView::loadProgress, this, &BrowserPage::attachRenderWidget);
    connect(view, &QWebEngineView::urlChanged, this, [this]() {
        keepZoom(true);
        publishState();
    });
    connect(view, &QWebEngineView::titleChanged, this, &BrowserPage::publishState);
    // A page that cannot load shows nothing, not the page engine's error
    // page, and is tried again every retry interval. (Without error pages an
    // HTTP error status counts as a failure as well; the server's answer
    // still shows, and is asked for again.)
    page->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    retryTimer.setSingleShot(true);
    connect(&retryTimer, &QTimer::timeout, this,
            [this]() { view->setUrl(target); });
    connect(view, &QWebEngineView::loadFinished, this, [this](bool ok) {
        fitToPageSize();
        attachRenderWidget();
        publishState();
        if (ok)
            loadSucceeded();
        else
            loadFailed();
    });
    // A renderer ended from outside (the program ends all of them when it
    // resets its own page) would leave this page blank: load it again, but
    // not more than once in 10 s, so a page that keeps crashing stays down.
    //
    // A renderer the watch ended (stuck in a script, too much memory) is
    // always replaced: the page loads its address again.
    watch = new RendererWatch(page, this);
    connect(watch, &RendererWatch::ended, this, [this](const QString &reason) {
        blog(LOG_WARNING, "[obs-browser] renderer of '%s' %s; ending it and loading the page "
                          "again",
             requestedUrl.toUtf8().constData(), reason.toUtf8().constData());
    });
    connect(view, &QWebEngineView::loadStarted, watch, &RendererWatch::restart);
    connect(view, &QWebEngineView::urlChanged, watch, &RendererWatch::restart);
    connect(view, &QWebEngineView::loadFinished, watch, &RendererWatch::restart);
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus, int) {
                if (watch->takeEndedByWatch()) {
                    QTimer::singleShot(0, view, [this]() { view->setUrl(target); });
                    return;
                }
                if (lastRevival.isValid() && lastRevival.elapsed() < 10000)
                    return;
                lastRevival.start();
                blog(LOG_INFO, "[obs-browser] renderer of '%s' ended, loading it again",
                     requestedUrl.toUtf8().constData());
                QTimer::singleShot(0, view, [this]() { view->reload(); });
            });
}

BrowserPage::~BrowserPage()
{
    detach();
    // Deleting the view ends its page and, with it, the renderer process.
    delete view;
}

void BrowserPage::detach()
{
    std::lock_guard<std::mutex> lock(sourceMutex);
    source = nullptr;
}

void BrowserPage::configure(const QString &url, int width, int height, int fps,
                            int retryMs)
{
    pacer.setRate(uint32_t(fps));
    retryIntervalMs = retryMs;
    pageSize = QSize(width, height);
    fitToPageSize();
    if (!configured || url != requestedUrl) {
        configured = true;
        requestedUrl = url;
        retryTimer.stop();
        failing = false;
        target = pageAddress(url);
        if (!target.isValid()) {
            // Nothing to show: an empty page, transparent like a page that
            // cannot load.
            if (url.trimmed().isEmpty())
                blog(LOG_WARNING, "[obs-browser] a page source has no address; it shows "
                                  "nothing");
            else
                blog(LOG_WARNING, "[obs-browser] cannot use the address '%s'; it shows "
                                  "nothing",
                     url.toUtf8().constData());
            target = QUrl(QStringLiteral("about:blank"));
        }
        view->setUrl(target);
    }
}

void BrowserPage::limitRenderer(int unresponsiveMs, int memoryMb)
{
    watch->setLimits(unresponsiveMs, qint64(memoryMb) << 20);
}

void BrowserPage::reloadBypassingCache()
{
    view->triggerPageAction(QWebEnginePage::ReloadAndBypassCache);
}

void BrowserPage::goBack()
{
    view->back();
}

void BrowserPage::goForward()
{
    view->forward();
}

// The view's widgets count in logical pixels, its picture in device pixels
// (logical times the desktop's scale), while libobs takes the picture as
// the source's size. So the view gets the logical size that covers the page
// size in device pixels, and the page a zoom that cancels the desktop's
// scale: one page pixel is one pixel of the picture, whatever the scale.
void BrowserPage::fitToPageSize()
{
    if (pageSize.isEmpty())
        return;
    scale = view->devicePixelRatioF();
    if (scale <= 0)
        scale = 1;
    // Where the scale does not divide the size, the picture comes out up to
    // a pixel larger and is cut to size; never smaller (the picture's size
    // is the view's rounded to the nearest pixel), which would leave a
    // transparent line at the edge.
    auto logical = [this](int pixels) {
        return int(std::ceil((pixels - 0.5) / scale - 1e-9));
    };
    const QSize size(logical(pageSize.width()), logical(pageSize.height()));
    if (view->size() != size)
        view->resize(size);
    keepZoom(true);
}

void BrowserPage::loadFailed()
{
    if (!failing) // once per address until it loads
        blog(LOG_WARNING, "[obs-browser] could not load '%s'; trying again every %d s",
             requestedUrl.toUtf8().constData(), (retryIntervalMs + 999) / 1000);
    failing = true;
    retryTimer.start(retryIntervalMs);
}

void BrowserPage::loadSucceeded()
{
    retryTimer.stop();
    if (failing)
        blog(LOG_INFO, "[obs-browser] '%s' loaded", requestedUrl.toUtf8().constData());
    failing = false;
}

// The page engine may drop the zoom when a page replaces its renderer (a
// new document, the first load): set again when a document comes and
// checked before every picture.
void BrowserPage::keepZoom(bool always)
{
    if (always || !qFuzzyCompare(view->zoomFactor(), 1 / scale))
        view->setZoomFactor(1 / scale);
}

// The render widget appears (and may be replaced) once the page has a
// renderer; each one is watched for finished renders.
void BrowserPage::attachRenderWidget()
{
    auto *widget = qobject_cast<QQuickWidget *>(view->focusProxy());
    if (!widget || widget == renderWidget)
        return;
    disconnect(renderConnection);
    renderWidget = widget;
    widget->setClearColor(Qt::transparent);
    // Nobody sees this widget: it renders for the grab only and need not
    // paint itself into a window surface as well.
    widget->setUpdatesEnabled(false);
    // The render widget renders on this (the GUI) thread, so the signal
    // arrives directly, also for the render a grab causes, which is
    // recognised and ignored that way.
    renderConnection = connect(widget->quickWindow(), &QQuickWindow::afterRendering,
                               this, &BrowserPage::onRendered, Qt::DirectConnection);
    onRendered();
}

void BrowserPage::onRendered()
{
    if (grabbing)
        return; // the render the grab itself caused

    // Never grab inside the render itself: deliver from the event loop,
    // now or when the frame interval allows.
    if (deliveryTimer.isActive())
        return;
    const uint64_t now = os_gettime_ns();
    const uint64_t deliverAt = pacer.rendered(now);
    const int delayMs =
        deliverAt > now ? int((deliverAt - now + 999999) / 1000000) : 0;
    deliveryTimer.start(delayMs);
}

void BrowserPage::deliver()
{
    if (!renderWidget)
        return;
    keepZoom(false);
    grabbing = true;
    QImage image = renderWidget->grabFramebuffer();
    grabbing = false;
    pacer.delivered(os_gettime_ns());
    if (image.isNull())
        return;
    handoff.post(std::move(image), pageSize, os_gettime_ns());
}

void BrowserPage::handOver(const QImage &image, uint64_t timestamp)
{
    obs_source_frame frame{};
    frame.data[0] = const_cast<uint8_t *>(image.constBits());
    frame.linesize[0] = uint32_t(image.bytesPerLine());
    frame.width = uint32_t(image.width());
    frame.height = uint32_t(image.height());
    frame.format = VIDEO_FORMAT_BGRA;
    frame.full_range = true;
    frame.timestamp = timestamp;

    std::lock_guard<std::mutex> lock(sourceMutex);
    if (source) {
        obs_source_output_video(source, &frame);
        ++frames;
    }
}

void BrowserPage::publishState()
{
    PageState state;
    state.url = view->url().toString();
    state.title = view->title();
    state.canGoBack = view->history()->canGoBack();
    state.canGoForward = view->history()->canGoForward();
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        current = state;
    }

    // The program reads the state of the page last navigated or used.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        app->setProperty("webUrl", state.url);
        app->setProperty("canGoBack", state.canGoBack);
        app->setProperty("canGoForward", state.canGoForward);
    }

    std::lock_guard<std::mutex> lock(sourceMutex);
    if (!source)
        return;
    const QByteArray url = state.url.toUtf8();
    const QByteArray title = state.title.toUtf8();
    calldata_t cd = {};
    calldata_set_ptr(&cd, "source", source);
    calldata_set_string(&cd, "url", url.constData());
    calldata_set_string(&cd, "title", title.constData());
    calldata_set_bool(&cd, "can_go_back", state.canGoBack);
    calldata_set_bool(&cd, "can_go_forward", state.canGoForward);
    signal_handler_signal(obs_source_get_signal_handler(source), "page_state", &cd);
    calldata_free(&cd);
}

PageState BrowserPage::state() const
{
    std::lock_guard<std::mutex> lock(stateMutex);
    return current;
}

void BrowserPage::sendToRenderWidget(QEvent *event)
{
    attachRenderWidget();
    if (renderWidget)
        QCoreApplication::sendEvent(renderWidget, event);
}

void BrowserPage::mouseClick(int x, int y, Qt::MouseButton button,
                             Qt::MouseButtons held, Qt::KeyboardModifiers modifiers,
                             bool up, int clicks)
{
    const QPointF pos = QPointF(x, y) / scale; // page pixels to the view's
    QEvent::Type type = up            ? QEvent::MouseButtonRelease
                        : clicks >= 2 ? QEvent::MouseButtonDblClick
                                      : QEvent::MouseButtonPress;
    // Buttons held after the event.
    const Qt::MouseButtons buttons = up ? (held & ~button) : (held | button);
    QMouseEvent event(type, pos, pos, pos, button, buttons, modifiers);
    sendToRenderWidget(&event);
    publishState();
}

void BrowserPage::mouseMove(int x, int y, Qt::MouseButtons held,
                            Qt::KeyboardModifiers modifiers, bool leave)
{
    if (leave) {
        QEvent event(QEvent::Leave);
        sendToRenderWidget(&event);
        return;
    }
    const QPointF pos = QPointF(x, y) / scale; // page pixels to the view's
    QMouseEvent event(QEvent::MouseMove, pos, pos, pos, Qt::NoButton, held, modifiers);
    sendToRenderWidget(&event);
}

void BrowserPage::wheel(int x, int y, int dx, int dy, Qt::KeyboardModifiers modifiers)
{
    const QPointF pos = QPointF(x, y) / scale; // page pixels to the view's
    QWheelEvent event(pos, pos, QPoint(), QPoint(dx, dy), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    sendToRenderWidget(&event);
}

void BrowserPage::key(int qtKey, const QString &text, Qt::KeyboardModifiers modifiers,
                      uint32_t scanCode, uint32_t virtualKey, uint32_t nativeModifiers,
                      bool up)
{
    QKeyEvent event(up ? QEvent::KeyRelease : QEvent::KeyPress, qtKey, modifiers,
                    scanCode, virtualKey, nativeModifiers, text);
    sendToRenderWidget(&event);
    if (up)
        publishState();
}

void BrowserPage::setFocused(bool focused)
{
    QFocusEvent event(focused ? QEvent::FocusIn : QEvent::FocusOut,
                      Qt::OtherFocusReason);
    sendToRenderWidget(&event);
}
