/*
 * Turns the preview widget's Qt input into libobs interaction calls on a page source. The page is
 * fetched through target for every event. filter sends each event to a handler by its type.
 * Pointer handlers map widget positions to page pixels through the injected map, using the
 * device-pixel ratio, the display's pixel size and the page's current size. Handled events are
 * consumed even when there is no page. Unknown buttons and unlisted event types are passed on.
 * Pointer moves also let a frameless window set the preview's cursor.
 */
#include "previewinteraction.h"

#include "obsqtdisplay.h"
#include "previewgeometry.h"

#include <QCursor>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <util/base.h>

PreviewInteraction::PreviewInteraction(OBSQTDisplay *preview,
                                       std::function<OBSSource()> target,
                                       Window window, PositionMap map)
    : preview(preview), target(std::move(target)), window(std::move(window)),
      map(std::move(map))
{
}

// Each Qt modifier and each held button sets its own libobs flag. Callers that pass no buttons get
// keyboard flags only.
uint32_t PreviewInteraction::modifiers(Qt::KeyboardModifiers keys, Qt::MouseButtons buttons)
{
    uint32_t flags = 0;
    if (keys & Qt::ShiftModifier)
        flags |= INTERACT_SHIFT_KEY;
    if (keys & Qt::ControlModifier)
        flags |= INTERACT_CONTROL_KEY;
    if (keys & Qt::AltModifier)
        flags |= INTERACT_ALT_KEY;
    if (keys & Qt::MetaModifier)
        flags |= INTERACT_COMMAND_KEY;
    if (buttons & Qt::LeftButton)
        flags |= INTERACT_MOUSE_LEFT;
    if (buttons & Qt::MiddleButton)
        flags |= INTERACT_MOUSE_MIDDLE;
    if (buttons & Qt::RightButton)
        flags |= INTERACT_MOUSE_RIGHT;
    return flags;
}

// The handler's result goes back to Qt, so true stops delivery. Enter and Leave go to mouseMove so
// the page learns when the pointer arrives or goes.
bool PreviewInteraction::filter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return mouseClick(static_cast<QMouseEvent *>(event));
    case QEvent::MouseMove:
    case QEvent::Enter:
    case QEvent::Leave:
        return mouseMove(event);
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return key(static_cast<QKeyEvent *>(event));
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        return focus(static_cast<QFocusEvent *>(event));
    case QEvent::Wheel:
        return wheel(static_cast<QWheelEvent *>(event));
    default:
        return false;
    }
}

bool PreviewInteraction::mapToPage(obs_source_t *page, const QPointF &pos, int &x,
                                   int &y) const
{
    // The QPointer is null once the display is destroyed; then nothing maps and x and y are left
    // untouched.
    if (!preview)
        return false;
    // The window's ratio is used when there is a window, else the preview's own. Sizes are clamped
    // at 0 before the unsigned conversion, and map treats 0 as 1.
    const qreal ratio = window.widget ? window.widget->devicePixelRatioF()
                                      : preview->devicePixelRatioF();
    const QSize size = preview->GetPixelSize();
    const previewgeometry::PagePoint point = map(
        pos.x(), pos.y(), ratio, uint32_t(std::max(size.width(), 0)),
        uint32_t(std::max(size.height(), 0)), obs_source_get_width(page),
        obs_source_get_height(page));
    // x and y are written even outside the page, so a release over a band still carries its real,
    // possibly negative, coordinates.
    x = point.x;
    y = point.y;
    return point.inside;
}

bool PreviewInteraction::mouseClick(QMouseEvent *event)
{
    obs_mouse_button_type button;
    switch (event->button()) {
    case Qt::LeftButton:
        button = MOUSE_LEFT;
        break;
    case Qt::RightButton:
        button = MOUSE_RIGHT;
        break;
    case Qt::MiddleButton:
        button = MOUSE_MIDDLE;
        break;
    // Other buttons are logged and not consumed, so Qt goes on to deliver them.
    default:
        blog(LOG_WARNING, "unknown button type %d", int(event->button()));
        return false;
    }

    OBSSource page = target ? target() : OBSSource();
    if (!page)
        return true;
    obs_mouse_event mouse{};
    mouse.modifiers = modifiers(event->modifiers(), event->buttons());
    const bool inside = mapToPage(page, event->localPos(), mouse.x, mouse.y);
    // A double click is sent as a press with two clicks, since only a release sets mouseUp.
    const int clicks = event->type() == QEvent::MouseButtonDblClick ? 2 : 1;
    const bool mouseUp = event->type() == QEvent::MouseButtonRelease;
    // A release is always sent, so the page never keeps a button held.
    if (mouseUp || inside)
        obs_source_send_mouse_click(page, &mouse, button, mouseUp, uint32_t(clicks));
    return true;
}

bool PreviewInteraction::mouseMove(QEvent *event)
{
    // For Leave, left stays true and the coordinates stay zero. Enter takes the current keyboard
    // modifiers and no buttons.
    OBSSource page = target ? target() : OBSSource();
    obs_mouse_event mouse{};
    bool left = true;
    Qt::MouseButtons buttons;
    QPoint global;
    if (event->type() != QEvent::Leave) {
        QPointF pos;
        if (event->type() == QEvent::Enter) {
            auto *enter = static_cast<QEnterEvent *>(event);
            pos = enter->localPos();
            global = enter->globalPos();
            buttons = {};
            mouse.modifiers = modifiers(QGuiApplication::keyboardModifiers());
        } else {
            auto *move = static_cast<QMouseEvent *>(event);
            pos = move->localPos();
            global = move->globalPos();
            buttons = move->buttons();
            mouse.modifiers = modifiers(move->modifiers(), move->buttons());
        }
        // A pointer over a band, or any pointer when there is no page, is reported as having left.
        left = !(page && mapToPage(page, pos, mouse.x, mouse.y));
    }
    if (page)
        obs_source_send_mouse_move(page, &mouse, left);

    // arrowCursor overrides everything. Otherwise, outside the page the window is reset to the
    // arrow, and over the page with no button held the window picks its resize direction. The
    // preview then copies whatever cursor the window shows.
    if (window.arrowCursor && preview) {
        preview->setCursor(Qt::ArrowCursor);
    } else if (window.widget && preview) {
        if (left) {
            window.widget->setCursor(Qt::ArrowCursor);
        } else if (buttons == Qt::NoButton) {
            if (window.updateResizeDirection)
                window.updateResizeDirection(global);
        }
        preview->setCursor(window.widget->cursor());
    }
    return true;
}

bool PreviewInteraction::wheel(QWheelEvent *event)
{
    OBSSource page = target ? target() : OBSSource();
    if (!page)
        return true;
    obs_mouse_event mouse{};
    mouse.modifiers = modifiers(event->modifiers(), event->buttons());

    const QPoint angle = event->angleDelta();
    const QPoint pixels = event->pixelDelta();
    int dx = 0, dy = 0;
    // Only one axis is sent: horizontal when the angle delta has an x part, else vertical. Pixel
    // deltas win when present. E.g. pixels (9,2) with angle (36,8) send dx 9, dy 0.
    if (pixels.isNull()) {
        if (angle.x() != 0)
            dx = angle.x();
        else
            dy = angle.y();
    } else {
        if (angle.x() != 0)
            dx = pixels.x();
        else
            dy = pixels.y();
    }

    // The position is truncated to whole widget pixels before mapping. A wheel over a band sends
    // nothing.
    const QPointF pos(int(event->position().x()), int(event->position().y()));
    if (mapToPage(page, pos, mouse.x, mouse.y))
        obs_source_send_mouse_wheel(page, &mouse, dx, dy);
    return true;
}

bool PreviewInteraction::key(QKeyEvent *event)
{
    OBSSource page = target ? target() : OBSSource();
    if (!page)
        return true;
    // key.text points into this array, so the array must live until the send below returns.
    const QByteArray text = event->text().toUtf8();
    obs_key_event key{};
    // Key events pass no buttons, so only keyboard flags are set.
    key.modifiers = modifiers(event->modifiers());
    key.text = const_cast<char *>(text.constData());
    key.native_modifiers = event->nativeModifiers();
    // On X11 Qt reports the key code as scan code and the keysym as the
    // virtual key; the page module maps them back.
    key.native_scancode = event->nativeScanCode();
    key.native_vkey = event->nativeVirtualKey();
    obs_source_send_key_click(page, &key, event->type() == QEvent::KeyRelease);
    return true;
}

bool PreviewInteraction::focus(QFocusEvent *event)
{
    OBSSource page = target ? target() : OBSSource();
    if (page)
        obs_source_send_focus(page, event->type() == QEvent::FocusIn);
    return true;
}
