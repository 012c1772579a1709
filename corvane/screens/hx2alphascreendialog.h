#pragma once

// A projector window: the program scene borderless and on top over one
// screen rectangle, either opaque (drawn by libobs into the window) or
// transparent (read back and painted over the desktop). It deletes itself
// when closed; finished() tells when.

#include "store/screenrecord.h"

#include <QDialog>
#include <QImage>
#include <QPointer>

#include <obs.hpp>

#include <atomic>
#include <memory>

namespace Ui {
class Hx2AlphaScreenDialogClass;
}

class DisplayDrawing;
class MonitorOverlay;
class OBSQTDisplay;
class ProjectorQuality;
class QTimer;
class ScreenshotObj;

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

    bool overlayShown() const { return overlayVisible; }
    MonitorOverlay *overlay() const { return statistics; }
    // Transparent mode: the capture and its quality rules (null otherwise,
    // and the capture once the window is closing).
    ScreenshotObj *capture() const;
    const ProjectorQuality *quality() const { return adaptiveQuality.get(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setUpTransparent();
    void setUpOpaque();
    void drawOpaque(uint32_t cx, uint32_t cy);
    void receiveImage(const QImage &image);
    void checkQuality();
    void updateOverlay();
    void closeProjector();
    void placeHint();
    void showHint();

    std::unique_ptr<Ui::Hx2AlphaScreenDialogClass> ui;
    ScreenRecord screen;
    const bool transparent;
    OBSSource sceneSource;
    std::atomic<int> brightness;

    // Transparent mode.
    QPointer<ScreenshotObj> screenshot;
    std::unique_ptr<ProjectorQuality> adaptiveQuality;
    QTimer *qualityTimer = nullptr;
    QImage pendingImage;
    QImage shownImage;

    // Opaque mode.
    OBSQTDisplay *display = nullptr;
    std::atomic<int> displayFrames{0};

    MonitorOverlay *statistics = nullptr;
    QTimer *overlayTimer = nullptr;
    std::atomic<bool> overlayVisible{false};
};
