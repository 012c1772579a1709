/*
 * A frameless, always-on-top projector window that shows a scene in one of two modes chosen at
 * construction. In transparent mode, a ScreenshotObj sends pictures queued to receiveImage and
 * paintEvent draws them. After each new picture it informs ProjectorQuality and the capture, and a
 * timer feeds ProjectorQuality's scale back to the capture. In opaque mode, an OBSQTDisplay child
 * renders the scene through libobs in drawOpaque, counting frames for the statistics overlay. Both
 * modes darken by darkeningAlpha(brightness). A hint label appears when the pointer arrives;
 * double-click, the context menu or Escape while the hint shows close the window.
 */
#include "hx2alphascreendialog.h"

#include "monitoroverlay.h"
#include "projectorquality.h"
#include "screenshotobj.h"
#include "ui_hx2alphascreendialog.h"

#include "preview/displaydrawing.h"
#include "preview/obsqtdisplay.h"
#include "preview/programpreview.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QX11Info>

#include <util/platform.h>

#include <cmath>

namespace {

// With a one-second refresh, the opaque mode's frame count per tick reads directly as frames per
// second.
constexpr int overlayIntervalMs = 1000;
// Keeps displayFrames bounded.
constexpr int displayFrameLimit = 1000000;

// Milliseconds on libobs's monotonic clock, handed to ProjectorQuality as its time source.
qint64 steadyMs()
{
    return qint64(os_gettime_ns() / 1000000);
}

// True only on X11 with no compositing manager, where a translucent window cannot show its
// transparent areas.
bool compositingMissing()
{
    return QX11Info::isPlatformX11() && !QX11Info::isCompositingManagerRunning();
}

} // namespace

Hx2AlphaScreenDialog::Hx2AlphaScreenDialog(const ScreenRecord &record, bool transparent,
                                           obs_source_t *scene, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::Hx2AlphaScreenDialogClass>()), screen(record),
      transparent(transparent), sceneSource(scene), brightness(record.brightness)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    resize(600, 400);
    setWindowTitle(record.name);
    // Opaque mode tells Qt the window paints every pixel itself, so Qt clears no background before
    // painting.
    if (transparent) {
        setAttribute(Qt::WA_TranslucentBackground);
    } else {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    // With this set, close() destroys the dialog, so the destructor runs after any of the close
    // paths.
    setAttribute(Qt::WA_DeleteOnClose);
    setMouseTracking(true);

    // Starts hidden with placeholder text; updateOverlay replaces the text and scales the metrics
    // when the overlay is shown.
    statistics = new MonitorOverlay(this);
    statistics->setText(QStringLiteral("1920x1080 fps0"));
    statistics->setMetrics(15, 14, 5, 10);
    statistics->move(10, 10);
    statistics->hide();
    overlayTimer = new QTimer(this);
    overlayTimer->setInterval(overlayIntervalMs);
    connect(overlayTimer, &QTimer::timeout, this, &Hx2AlphaScreenDialog::updateOverlay);

    if (transparent)
        setUpTransparent();
    else
        setUpOpaque();

    // The label is sized before placeHint, because centring uses its width.
    ui->hintLabel->adjustSize();
    placeHint();
    ui->hintLabel->hide();
}

void Hx2AlphaScreenDialog::setUpTransparent()
{
    if (compositingMissing())
        blog(LOG_WARNING,
             "[HX2] projector \"%s\": no compositing manager is running, its transparent "
             "areas show black",
             screen.name.toUtf8().constData());

    screenshot = new ScreenshotObj(sceneSource, screen.width, screen.height, this);
    // Queued, so receiveImage runs on the GUI thread whatever thread the capture sends from.
    connect(screenshot, &ScreenshotObj::paintAction, this, &Hx2AlphaScreenDialog::receiveImage,
            Qt::QueuedConnection);
    // ProjectorQuality is given the capture's canvas width, the screen's width and the steadyMs
    // clock.
    adaptiveQuality = std::make_unique<ProjectorQuality>(screenshot->canvasSize().width(),
                                                         screen.width, steadyMs);
    qualityTimer = new QTimer(this);
    qualityTimer->setInterval(ProjectorQuality::checkIntervalMs);
    connect(qualityTimer, &QTimer::timeout, this, &Hx2AlphaScreenDialog::checkQuality);
    qualityTimer->start();
}

void Hx2AlphaScreenDialog::setUpOpaque()
{
    // Starts at the record's size; resizeEvent later stretches it to the whole window.
    display = new OBSQTDisplay(this);
    display->setGeometry(0, 0, screen.width, screen.height);
    // Its moves reach this window, which shows the hint.
    display->setMouseTracking(true);
    // The callback receives the display's size in pixels on each draw and forwards it to
    // drawOpaque.
    new DisplayDrawing(display, [this](uint32_t cx, uint32_t cy) { drawOpaque(cx, cy); });
    display->show();
    // The display is a window of its own: what shows above it must be too.
    for (QWidget *above : {static_cast<QWidget *>(ui->hintLabel),
                           static_cast<QWidget *>(statistics)}) {
        above->setAttribute(Qt::WA_NativeWindow);
        above->raise();
    }
}

// Timers are stopped first so no timeout slot runs during teardown. The capture and the display
// are deleted here, before members such as adaptiveQuality and ui are destroyed, so their
// callbacks cannot reach a half-destroyed dialog.
Hx2AlphaScreenDialog::~Hx2AlphaScreenDialog()
{
    overlayTimer->stop();
    if (qualityTimer)
        qualityTimer->stop();
    // Both stop their graphics-thread work before they return.
    delete screenshot;
    delete display;
}

ScreenshotObj *Hx2AlphaScreenDialog::capture() const
{
    return screenshot;
}

// The scene is stretched over the whole display with no letterboxing. A scene with no size yet
// draws nothing and counts no frame. Frames are counted only while the overlay is visible.
void Hx2AlphaScreenDialog::drawOpaque(uint32_t cx, uint32_t cy)
{
    const uint32_t w = obs_source_get_width(sceneSource);
    const uint32_t h = obs_source_get_height(sceneSource);
    if (!w || !h)
        return;
    drawInViewport(sceneSource, w, h, 0, 0, int(cx), int(cy));
    if (overlayVisible && displayFrames < displayFrameLimit)
        ++displayFrames;

    const int alpha = darkeningAlpha(brightness);
    if (alpha <= 0)
        return;
    gs_viewport_push();
    gs_projection_push();
    gs_ortho(0.0f, float(cx), 0.0f, float(cy), -100.0f, 100.0f);
    gs_set_viewport(0, 0, int(cx), int(cy));
    gs_blend_state_push();
    // With a black colour of alpha a, this blend leaves each pixel at dst × (1 − a/255); for
    // example, a = 128 keeps about half the brightness.
    gs_blend_function(GS_BLEND_ONE, GS_BLEND_INVSRCALPHA);
    gs_effect_t *solid = obs_get_base_effect(OBS_EFFECT_SOLID);
    vec4 shade;
    vec4_set(&shade, 0.0f, 0.0f, 0.0f, float(alpha) / 255.0f);
    gs_effect_set_vec4(gs_effect_get_param_by_name(solid, "color"), &shade);
    while (gs_effect_loop(solid, "Solid"))
        gs_draw_sprite(nullptr, 0, cx, cy);
    gs_blend_state_pop();
    gs_projection_pop();
    gs_viewport_pop();
}

void Hx2AlphaScreenDialog::setBrightness(int percent)
{
    // Also saved in the record. update() repaints the transparent picture; the opaque display
    // picks up the new value on its next draw, since drawOpaque reads brightness.
    brightness = percent;
    screen.brightness = percent;
    update();
}

// Does not resize the window itself. It only updates the record, the capture's view size, the
// display's geometry and ProjectorQuality's view width.
void Hx2AlphaScreenDialog::resizeView(int width, int height)
{
    screen.width = width;
    screen.height = height;
    if (screenshot)
        screenshot->setViewSize(width, height);
    if (display)
        display->setGeometry(0, 0, width, height);
    if (adaptiveQuality)
        adaptiveQuality->viewResized(width);
}

// Goes back to full scale, with the view size taken from the current window rather than from the
// record.
void Hx2AlphaScreenDialog::resetQuality()
{
    if (adaptiveQuality)
        adaptiveQuality->reset();
    if (screenshot) {
        screenshot->setScale(1.0f);
        screenshot->setViewSize(width(), height());
    }
}

void Hx2AlphaScreenDialog::toggleOverlay()
{
    overlayVisible = !overlayVisible;
    if (overlayVisible) {
        // The count is cleared so the first reading does not include frames from before the
        // overlay showed. updateOverlay runs before show so the first text is correct.
        displayFrames = 0;
        updateOverlay();
        statistics->show();
        statistics->raise();
        overlayTimer->start();
    } else {
        overlayTimer->stop();
        statistics->hide();
    }
}

void Hx2AlphaScreenDialog::updateOverlay()
{
    // Base metrics 15, 14, 5 and 10 and the 10,10 offset are multiplied by k; for example, k = 2
    // gives 30, 28, 10, 20 and a position of 20,20.
    const double k = overlaylayout::scaleFor(width(), height());
    QString text;
    if (transparent) {
        QSize size = screenshot ? screenshot->captureSize() : QSize();
        // Falls back to the window size until the capture reports a size.
        if (size.isEmpty())
            size = this->size();
        const int fps = adaptiveQuality ? int(adaptiveQuality->currentFps()) : 0;
        text = QStringLiteral("%1x%2 fps%3").arg(size.width()).arg(size.height()).arg(fps);
    } else {
        text = QStringLiteral("%1x%2 fps%3 (GPU)")
                   .arg(width())
                   .arg(height())
                   .arg(displayFrames.exchange(0));
    }
    statistics->setMetrics(int(std::lround(15 * k)), int(std::lround(14 * k)),
                           int(std::lround(5 * k)), int(std::lround(10 * k)));
    statistics->setText(text);
    statistics->move(int(std::lround(10 * k)), int(std::lround(10 * k)));
}

void Hx2AlphaScreenDialog::receiveImage(const QImage &image)
{
    // Only the newest picture is kept: one arriving before a paint replaces the pending one.
    // repaint() paints immediately rather than scheduling a paint.
    pendingImage = image;
    repaint();
}

void Hx2AlphaScreenDialog::checkQuality()
{
    // Runs only in transparent mode, the only mode that creates this timer, so adaptiveQuality is
    // set.
    adaptiveQuality->check();
    if (screenshot)
        screenshot->setScale(adaptiveQuality->scale());
}

void Hx2AlphaScreenDialog::paintEvent(QPaintEvent *event)
{
    if (!transparent) {
        QDialog::paintEvent(event);
        return;
    }
    // Ordinary repaints, such as exposes, redraw shownImage without counting a frame. Only a newly
    // arrived picture moves into shownImage and is reported.
    const bool newFrame = !pendingImage.isNull();
    if (newFrame) {
        shownImage = pendingImage;
        pendingImage = QImage();
        adaptiveQuality->framePainted();
    }
    {
        QPainter painter(this);
        if (!shownImage.isNull()) {
            // Smooth filtering is used only at full scale; a reduced-scale picture is stretched
            // without it.
            const bool fullScale = !screenshot || screenshot->scale() >= 0.99f;
            painter.setRenderHint(QPainter::SmoothPixmapTransform, fullScale);
            painter.drawImage(rect(), shownImage);
        }
        const int alpha = darkeningAlpha(brightness);
        if (alpha > 0)
            painter.fillRect(rect(), QColor(0, 0, 0, alpha));
    }
    // The painter is closed before this call, so the capture hears of the frame only after it has
    // been drawn.
    if (newFrame && screenshot)
        screenshot->framePainted();
    QDialog::paintEvent(event);
}

void Hx2AlphaScreenDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The window may cover more than the record says (a whole monitor).
    if (display)
        display->setGeometry(rect());
    // Re-centres the hint label for the new width.
    placeHint();
}

void Hx2AlphaScreenDialog::placeHint()
{
    // Centred horizontally, 10 pixels from the top.
    ui->hintLabel->move((width() - ui->hintLabel->width()) / 2, 10);
}

void Hx2AlphaScreenDialog::showHint()
{
    placeHint();
    ui->hintLabel->show();
    ui->hintLabel->raise();
    // Focus is taken so Escape reaches keyPressEvent while the hint shows.
    activateWindow();
    setFocus();
}

void Hx2AlphaScreenDialog::enterEvent(QEvent *event)
{
    showHint();
    QDialog::enterEvent(event);
}

void Hx2AlphaScreenDialog::mouseMoveEvent(QMouseEvent *event)
{
    // The pointer may come in without an enter being reported (straight
    // onto the opaque picture's own window).
    if (!ui->hintLabel->isVisible())
        showHint();
    QDialog::mouseMoveEvent(event);
}

void Hx2AlphaScreenDialog::leaveEvent(QEvent *event)
{
    // The opaque picture is a window of its own: moving onto it or its
    // appearing under the pointer may report a leave that is none.
    if (!rect().contains(mapFromGlobal(QCursor::pos())))
        ui->hintLabel->hide();
    QDialog::leaveEvent(event);
}

void Hx2AlphaScreenDialog::closeProjector()
{
    if (screenshot)
        screenshot->deleteLater();
    // With WA_DeleteOnClose set, close() also destroys the dialog.
    close();
}

void Hx2AlphaScreenDialog::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Only a left double-click closes; other buttons go to QDialog.
    if (event->button() == Qt::LeftButton) {
        closeProjector();
        return;
    }
    QDialog::mouseDoubleClickEvent(event);
}

void Hx2AlphaScreenDialog::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::RightButton) {
        QDialog::mousePressEvent(event);
        return;
    }
    // exec blocks until the menu is dismissed. The window closes only if "关闭" was chosen.
    QMenu menu(this);
    QAction *closeAction = menu.addAction(QStringLiteral("关闭"));
    if (menu.exec(event->globalPos()) == closeAction)
        closeProjector();
}

void Hx2AlphaScreenDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Escape closes only while the hint says so.
    if (ui->hintLabel->isVisible())
        closeProjector();
}
