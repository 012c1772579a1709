#pragma once

// A projector window: the program scene borderless and on top over one
// screen rectangle, either opaque (drawn by libobs into the window) or
// transparent (read back and painted over the desktop). It deletes itself
// when closed; finished() tells when.

#include "store/screenrecord.h"

#include <QDialog>

#include <obs.h>

class Hx2AlphaScreenDialog : public QDialog {
    Q_OBJECT

public:
    // The caller sets the geometry and shows the window.
    Hx2AlphaScreenDialog(const ScreenRecord &record, bool transparent, obs_source_t *scene,
                         QWidget *parent = nullptr);
    ~Hx2AlphaScreenDialog() override;

    const ScreenRecord &record() const { return screen; }
    bool isTransparent() const { return transparent; }

    // Darkens the picture below 100 percent; repaints.
    void setBrightness(int percent);
    // The window's rectangle changed live to this size.
    void resizeView(int width, int height);
    // Capture quality back to full scale.
    void resetQuality();
    // Shows or hides the statistics overlay.
    void toggleOverlay();

private:
    ScreenRecord screen;
    bool transparent;
};
