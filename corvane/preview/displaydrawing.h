#pragma once

// Runs a draw function in a display's libobs display (on the graphics
// thread) from the moment the display has one; stops when this object or
// the display goes, whichever is first.

#include <QObject>

#include <functional>

#include <obs.h>

class OBSQTDisplay;

class DisplayDrawing : public QObject {
    Q_OBJECT

public:
    using Draw = std::function<void(uint32_t cx, uint32_t cy)>;

    DisplayDrawing(OBSQTDisplay *display, Draw draw);
    ~DisplayDrawing() override;

private:
    void attach(OBSQTDisplay *display);
    void detach();
    static void render(void *param, uint32_t cx, uint32_t cy);

    Draw draw;
    obs_display_t *attachedTo = nullptr;
};
