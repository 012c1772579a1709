/*
 * Implements the widget libobs draws in. CreateDisplay makes the libobs display lazily: paint,
 * resize, visibility and screen changes all call it, and it acts only once the native window is
 * exposed, unless forced. After creation the same paths push the current device-pixel size to
 * libobs. The background colour is kept packed, so it can be handed to libobs both at creation and
 * on later changes.
 */
#include "obsqtdisplay.h"

#include "platform/nativewindow.h"

#include <QPlatformSurfaceEvent>
#include <QScreen>
#include <QWindow>

#include <cmath>

namespace {
// The packed form of (29, 23, 24, 255), the colour a new widget starts with.
const uint32_t initialBackground = packDisplayColor(QColor(29, 23, 24, 255));
} // namespace

uint32_t packDisplayColor(const QColor &color)
{
    return uint32_t(color.red()) | uint32_t(color.green()) << 8 |
           uint32_t(color.blue()) << 16 | uint32_t(color.alpha()) << 24;
}

QColor unpackDisplayColor(uint32_t packed)
{
    return QColor(packed & 0xff, (packed >> 8) & 0xff, (packed >> 16) & 0xff,
                  (packed >> 24) & 0xff);
}

QSize pixelSize(const QSize &logical, qreal devicePixelRatio)
{
    // std::lround rounds halves away from zero, so a width of 401 at ratio 1.5 (601.5) gives 602.
    return QSize(int(std::lround(logical.width() * devicePixelRatio)),
                 int(std::lround(logical.height() * devicePixelRatio)));
}

OBSQTDisplay::OBSQTDisplay(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), backgroundColor(initialBackground)
{
    // Together with paintEngine returning nullptr, these keep Qt from painting or clearing the
    // widget, so only libobs draws there.
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_StaticContents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The widget gets a native window of its own for libobs, while its parents are not made native
    // too.
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAttribute(Qt::WA_NativeWindow);
}

OBSQTDisplay::~OBSQTDisplay()
{
    // The native window goes with QWidget's destructor, after this one, and
    // reports itself hidden then: its signals must not reach this part of
    // the object any more.
    if (QWindow *window = windowHandle())
        disconnect(window, nullptr, this, nullptr);
    // Listeners remove their draw callbacks in answer, before clearing the handle ends the libobs
    // display.
    if (display)
        emit DisplayDestroying();
    display = nullptr;
}

QSize OBSQTDisplay::GetPixelSize() const
{
    return pixelSize(size(), devicePixelRatioF());
}

QColor OBSQTDisplay::GetDisplayBackgroundColor() const
{
    return unpackDisplayColor(backgroundColor);
}

void OBSQTDisplay::SetDisplayBackgroundColor(const QColor &color)
{
    const uint32_t packed = packDisplayColor(color);
    if (packed == backgroundColor)
        return;
    // Stored even when there is no display yet, so a display created later starts with this
    // colour.
    backgroundColor = packed;
    if (display)
        obs_display_set_background_color(display, backgroundColor);
}

void OBSQTDisplay::CreateDisplay(bool force)
{
    if (display)
        return;
    QWindow *window = windowHandle();
    // force skips only the exposure check; describing the native window must still succeed.
    if (!force && (!window || !window->isExposed()))
        return;

    const QSize size = GetPixelSize();
    gs_init_data info{};
    // A widget with no area still gets a 1x1 display, since its pixel size may be 0x0.
    info.cx = uint32_t(std::max(size.width(), 1));
    info.cy = uint32_t(std::max(size.height(), 1));
    info.format = GS_BGRA;
    info.zsformat = GS_ZS_NONE;
    info.num_backbuffers = 0;
    info.adapter = 0;
    if (!nativewindow::describe(this, info.window))
        return;

    obs_display_t *created = obs_display_create(&info, backgroundColor);
    if (!created)
        return;
    display = created; // owned: destroyed with the handle
    // Emitted after the handle is stored, so slots connected to it find GetDisplay set.
    emit DisplayCreated(this);
}

void OBSQTDisplay::attachToWindow()
{
    QWindow *window = windowHandle();
    if (windowHooked || !window)
        return;
    // The window's signals are hooked once; every later call returns above.
    windowHooked = true;
    connect(window, &QWindow::visibleChanged, this, &OBSQTDisplay::onVisibleChanged);
    connect(window, &QWindow::screenChanged, this, &OBSQTDisplay::onScreenChanged);
}

void OBSQTDisplay::onVisibleChanged(bool visible)
{
    // Hiding keeps the display; showing again either creates it or brings it to the current size.
    if (!visible)
        return;
    if (!display) {
        CreateDisplay();
    } else {
        const QSize size = GetPixelSize();
        obs_display_resize(display, uint32_t(size.width()), uint32_t(size.height()));
    }
}

void OBSQTDisplay::onScreenChanged()
{
    // A new screen may have another device pixel ratio, e.g. 200x100 at ratio 2 becomes 400x200
    // pixels, so the size is pushed again.
    CreateDisplay();
    if (display) {
        const QSize size = GetPixelSize();
        obs_display_resize(display, uint32_t(size.width()), uint32_t(size.height()));
    }
}

void OBSQTDisplay::paintEvent(QPaintEvent *event)
{
    CreateDisplay();
    QWidget::paintEvent(event);
}

void OBSQTDisplay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    CreateDisplay();
    // A hidden widget is not resized in libobs; onVisibleChanged catches up when it is shown.
    // DisplayResized is emitted either way.
    if (isVisible() && display) {
        const QSize size = GetPixelSize();
        obs_display_resize(display, uint32_t(size.width()), uint32_t(size.height()));
    }
    emit DisplayResized();
}

bool OBSQTDisplay::event(QEvent *event)
{
    switch (event->type()) {
    // These are the events after which a native window handle may exist; attachToWindow returns
    // when there is none yet.
    case QEvent::WinIdChange:
    case QEvent::Show:
    case QEvent::PlatformSurface:
        attachToWindow();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}
