#pragma once

// One web page rendered off-screen for a libobs source. Lives on the GUI
// thread; every method but detach(), state() and framesDelivered() must be
// called there.
//
// Frames: the page's render widget (a Qt Quick widget) is grabbed after it
// actually rendered, at most at the source's frame rate, and handed to
// libobs as straight-alpha BGRA on a thread of its own. A page that does not
// change costs nothing.

#include "framehandoff.h"
#include "framepacer.h"
#include "recoverybackoff.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <mutex>

#include <obs.h>

class QQuickWidget;
class QuietPage;
class RendererWatch;
class QWebEngineProfile;
class QWebEngineView;

class QImage;

// Turns a grabbed picture into straight-alpha BGRA (QImage::Format_ARGB32).
void toStraightAlpha(QImage &image);

struct PageState {
    QString url;
    QString title;
    bool canGoBack = false;
    bool canGoForward = false;
};

class BrowserPage : public QObject {
    Q_OBJECT

public:
    BrowserPage(obs_source_t *source, QWebEngineProfile *profile);
    ~BrowserPage() override;

    // From any thread: nothing reaches the source any more.
    void detach();

    // retryMs: how long after a failed load the address is tried again.
    void configure(const QString &url, int width, int height, int fps, int retryMs);

    // A renderer that does not answer for unresponsiveMs, or whose resident
    // memory passes memoryMb, is ended and the page loaded again.
    void limitRenderer(int unresponsiveMs, int memoryMb);

    void reloadBypassingCache();
    void goBack();
    void goForward();

    void mouseClick(int x, int y, Qt::MouseButton button, Qt::MouseButtons held,
                    Qt::KeyboardModifiers modifiers, bool up, int clicks);
    void mouseMove(int x, int y, Qt::MouseButtons held,
                   Qt::KeyboardModifiers modifiers, bool leave);
    void wheel(int x, int y, int dx, int dy, Qt::KeyboardModifiers modifiers);
    void key(int qtKey, const QString &text, Qt::KeyboardModifiers modifiers,
             uint32_t scanCode, uint32_t virtualKey, uint32_t nativeModifiers,
             bool up);
    void setFocused(bool focused);

    PageState state() const;
    uint64_t framesDelivered() const { return frames; }

private:
    void fitToPageSize();
    void loadEnded(bool ok);
    void loadFailed();
    void loadSucceeded();
    // A navigation that nobody asked about failed while the page showed a
    // document of its address (one to an address the page engine cannot
    // show, such as mailto:): the document stays. refused: the guard
    // refused it, and logged so.
    void navigationWentNowhere(bool refused);
    // When the page's current history entry was committed (ms since the
    // epoch, as the page engine keeps it; 0 without one).
    qint64 committedAt() const;
    void rendererLost(int status, int exitCode);
    void recover();
    void restoreTransparency();
    void keepZoom(bool always);
    void attachRenderWidget();
    void onRendered();
    void deliver();
    // On the hand-off thread.
    void handOver(const QImage &image, uint64_t timestamp);
    void publishState();
    void sendToRenderWidget(QEvent *event);

    QWebEngineView *view = nullptr;
    QuietPage *page = nullptr;
    QPointer<QQuickWidget> renderWidget;
    QMetaObject::Connection renderConnection;
    FramePacer pacer;
    QTimer deliveryTimer;
    bool grabbing = false;
    bool configured = false;
    QString requestedUrl; // as the source's setting gives it
    QString shownUrl;     // the setting before the last new address
    QUrl target;          // what is loaded for it
    QTimer retryTimer;
    RendererWatch *watch = nullptr;
    int retryIntervalMs = 10000;
    bool failing = false; // the last load of this address failed
    // The source's size (page pixels) and the desktop's scale of the view.
    QSize pageSize;
    qreal scale = 1;

    // A lost renderer is replaced after the back-off's delay.
    RecoveryBackoff backoff;
    QElapsedTimer clock;
    QTimer recoveryTimer;
    bool recoverToTarget = false; // the renderer was ended for a new address
    QUrl lastLoaded;              // the page last loaded for this address

    // Telling a failed load from a navigation that went nowhere: whether a
    // navigation the page engine asked about is under way, the commit time
    // of the history entry shown when the page last got a new address or
    // lost its renderer, and the guard's refusals when the last load ended.
    bool askedNavigation = false;
    qint64 committedAtSetUp = 0;
    int refusalsAtLastEnd = 0;
    bool wentNowhereLogged = false;

    std::mutex sourceMutex;
    obs_source_t *source;

    mutable std::mutex stateMutex;
    PageState current;
    std::atomic<uint64_t> frames{0};

    // Last, so that it goes first: its thread uses the members above.
    FrameHandoff handoff;
};
