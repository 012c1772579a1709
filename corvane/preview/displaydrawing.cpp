/*
 * Keeps one draw callback on whatever libobs display the widget has at the moment. It attaches on
 * DisplayCreated and removes the callback on DisplayDestroying or on its own destruction.
 */
#include "displaydrawing.h"

#include "obsqtdisplay.h"

DisplayDrawing::DisplayDrawing(OBSQTDisplay *display, Draw draw)
    : QObject(display), draw(std::move(draw))
{
    connect(display, &OBSQTDisplay::DisplayCreated, this, &DisplayDrawing::attach);
    connect(display, &OBSQTDisplay::DisplayDestroying, this, &DisplayDrawing::detach);
    if (display->GetDisplay())
        attach(display);
}

DisplayDrawing::~DisplayDrawing()
{
    detach();
}

void DisplayDrawing::attach(OBSQTDisplay *display)
{
    // Removes any earlier callback first, so a recreated display never leaves one behind.
    detach();
    attachedTo = display->GetDisplay();
    obs_display_add_draw_callback(attachedTo, render, this);
}

void DisplayDrawing::detach()
{
    if (attachedTo)
        obs_display_remove_draw_callback(attachedTo, render, this);
    attachedTo = nullptr;
}

void DisplayDrawing::render(void *param, uint32_t cx, uint32_t cy)
{
    // param is the object registered in attach; this runs on the graphics thread.
    static_cast<DisplayDrawing *>(param)->draw(cx, cy);
}
