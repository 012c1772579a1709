#include "browserpage.h"

#include "quietpage.h"
#include "rendererwatch.h"

#include <QCoreApplication>
#include <QDateTime>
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

#include <obs-browser/obsbrowsercontract.h>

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
    page = new QuietPage(profile, view);
    page->setBackgroundColor(Qt::transparent);
    view->setPage(page);
    // The page's own context menu would open on the screen.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, page,
            [this]() { page->suppressed("context menu"); });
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
    // The page engine gives the page of a new renderer (after one was lost)
    // the default white background, whatever the page was set to, and a
    // reload does not mend it: each document starts out transparent again.
    connect(view, &QWebEngineView::loadStarted, this, &BrowserPage::restoreTransparency);
    connect(page, &GuardedPage::mainFrameNavigationAccepted, this,
            [this]() { askedNavigation = true; });
    connect(view, &QWebEngineView::loadFinished, this, &BrowserPage::loadEnded);

    // Every renderer lost (a crash, a kill from outside, the watch ending
    // it) is logged and replaced: at once the first time, later and later
    // when it keeps ending (see RecoveryBackoff). A renderer ended for a new
    // address gives way to that address at once.
    clock.start();
    recoveryTimer.setSingleShot(true);
    connect(&recoveryTimer, &QTimer::timeout, this, &BrowserPage::recover);
    watch = new RendererWatch(page, this);
    connect(watch, &RendererWatch::ended, this,
            [this](const QString &reason, RendererWatch::Ending why) {
                if (why == RendererWatch::Ending::NewAddress)
                    blog(LOG_WARNING,
                         "[obs-browser] renderer of '%s' %s; ending it for the new address "
                         "'%s'",
                         shownUrl.toUtf8().constData(), reason.toUtf8().constData(),
                         requestedUrl.toUtf8().constData());
                else
                    blog(LOG_WARNING,
                         "[obs-browser] renderer of '%s' %s; ending it and loading the page "
                         "again",
                         requestedUrl.toUtf8().constData(), reason.toUtf8().constData());
            });
    connect(view, &QWebEngineView::loadStarted, watch, &RendererWatch::restart);
    connect(view, &QWebEngineView::urlChanged, watch, &RendererWatch::restart);
    connect(view, &QWebEngineView::loadFinished, watch, &RendererWatch::restart);
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                rendererLost(int(status), exitCode);
            });
}

BrowserPage::~BrowserPage()
{
    detach();
    // Deleting the view ends its page and, with it, the renderer process:
    // nothing is loaded again then.
    disconnect(page, nullptr, this, nullptr);
    recoveryTimer.stop();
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
        shownUrl = requestedUrl;
        requestedUrl = url;
        retryTimer.stop();
        failing = false;
        lastLoaded.clear();
        committedAtSetUp = committedAt();
        // A new address starts afresh: a renderer lost before it is replaced
        // by the new page now, and one stuck in a script is ended (it would
        // not take the address).
        backoff.reset();
        recoveryTimer.stop();
        watch->expectNewAddress();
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

// These load a page (in a new renderer, if the last one was lost): a
// recovery still waiting is not needed any more.
void BrowserPage::reloadBypassingCache()
{
    recoveryTimer.stop();
    view->triggerPageAction(QWebEnginePage::ReloadAndBypassCache);
}

void BrowserPage::goBack()
{
    recoveryTimer.stop();
    view->back();
}

void BrowserPage::goForward()
{
    recoveryTimer.stop();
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

void BrowserPage::loadEnded(bool ok)
{
    restoreTransparency();
    fitToPageSize();
    attachRenderWidget();
    publishState();
    const bool asked = askedNavigation;
    askedNavigation = false;
    const int refusals = page->mainFrameRefusals();
    const bool refused = refusals != refusalsAtLastEnd;
    refusalsAtLastEnd = refusals;
    if (ok) {
        loadSucceeded();
        return;
    }
    // The load its renderer took along: the page is loaded again when the
    // back-off allows, not sooner.
    if (recoveryTimer.isActive())
        return;
    // A navigation to an address that the page engine cannot show (mailto:,
    // tel:, a scheme nobody handles) ends as a failed load too. The engine
    // does not ask about such a navigation unless a link was clicked (which
    // the guard refuses), and it commits nothing: the page keeps its
    // document, and its state. A load that was asked for (the address, a
    // reload, a link, a redirect), or one before a document of this address
    // came (since it was given or since the renderer was lost), failed.
    const qint64 committed = committedAt();
    if (!asked && committed != 0 && committed > committedAtSetUp) {
        navigationWentNowhere(refused);
        return;
    }
    loadFailed();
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
    lastLoaded = view->url();
    if (failing)
        blog(LOG_INFO, "[obs-browser] '%s' loaded", requestedUrl.toUtf8().constData());
    failing = false;
}

void BrowserPage::navigationWentNowhere(bool refused)
{
    // Logged once per page, unless the guard has just said so.
    if (wentNowhereLogged || refused)
        return;
    wentNowhereLogged = true;
    blog(LOG_WARNING,
         "[obs-browser] '%s' tried to go to an address pages cannot show (such as a mailto: or "
         "tel: link); ignored, the page stays as it is",
         view->url().toString().left(200).toUtf8().constData());
}

qint64 BrowserPage::committedAt() const
{
    QWebEngineHistory *history = view->history();
    if (history->count() == 0)
        return 0;
    return history->currentItem().lastVisited().toMSecsSinceEpoch();
}

void BrowserPage::rendererLost(int status, int exitCode)
{
    const RendererWatch::Ending ending = watch->takeEnding();
    committedAtSetUp = committedAt();
    // A new renderer loads the page; no retry of a load that failed before
    // comes first.
    retryTimer.stop();
    recoverToTarget = ending == RendererWatch::Ending::NewAddress;
    if (recoverToTarget) {
        blog(LOG_INFO, "[obs-browser] renderer ended; loading the new address '%s'",
             requestedUrl.toUtf8().constData());
        recoveryTimer.start(0);
        return;
    }
    QString how = QStringLiteral("by the watch");
    if (ending == RendererWatch::Ending::None) {
        switch (QWebEnginePage::RenderProcessTerminationStatus(status)) {
        case QWebEnginePage::NormalTerminationStatus:
            how = QStringLiteral("exited");
            break;
        case QWebEnginePage::AbnormalTerminationStatus:
            how = QStringLiteral("exited with status %1").arg(exitCode);
            break;
        case QWebEnginePage::CrashedTerminationStatus:
            how = QStringLiteral("crashed");
            break;
        case QWebEnginePage::KilledTerminationStatus:
            how = QStringLiteral("killed");
            break;
        }
    }
    const int64_t delayMs = backoff.lost(clock.elapsed());
    if (delayMs == 0)
        blog(LOG_WARNING, "[obs-browser] renderer of '%s' ended (%s); loading the page again",
             requestedUrl.toUtf8().constData(), how.toUtf8().constData());
    else
        blog(LOG_WARNING,
             "[obs-browser] renderer of '%s' ended (%s), %d times in a row; loading the page "
             "again in %d s",
             requestedUrl.toUtf8().constData(), how.toUtf8().constData(), backoff.lossesInARow(),
             int(delayMs / 1000));
    recoveryTimer.start(int(delayMs));
}

// The page that was shown (the last one loaded for this address), in a new
// renderer; the new address when the renderer gave way to it.
void BrowserPage::recover()
{
    backoff.started(clock.elapsed());
    const QUrl url = recoverToTarget || !lastLoaded.isValid() ? target : lastLoaded;
    recoverToTarget = false;
    view->setUrl(url);
}

// QWebEnginePage passes on a colour only when it differs from the one it
// has: another transparent one goes first.
void BrowserPage::restoreTransparency()
{
    page->setBackgroundColor(QColor(255, 255, 255, 0));
    page->setBackgroundColor(Qt::transparent);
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
        app->setProperty(obsbrowser::appWebUrl, state.url);
        app->setProperty(obsbrowser::appCanGoBack, state.canGoBack);
        app->setProperty(obsbrowser::appCanGoForward, state.canGoForward);
    }

    std::lock_guard<std::mutex> lock(sourceMutex);
    if (!source)
        return;
    const QByteArray url = state.url.toUtf8();
    const QByteArray title = state.title.toUtf8();
    calldata_t cd = {};
    calldata_set_ptr(&cd, obsbrowser::pageStateSource, source);
    calldata_set_string(&cd, obsbrowser::pageUrl, url.constData());
    calldata_set_string(&cd, obsbrowser::pageTitle, title.constData());
    calldata_set_bool(&cd, obsbrowser::canGoBack, state.canGoBack);
    calldata_set_bool(&cd, obsbrowser::canGoForward, state.canGoForward);
    signal_handler_signal(obs_source_get_signal_handler(source), obsbrowser::pageState, &cd);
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
