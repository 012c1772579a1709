#pragma once

// Captures a source with its alpha channel for a transparent projector: on
// libobs's graphics thread, at most every 33 ms, the source is rendered
// off-screen at the current scale, read back and handed to the GUI thread
// through paintAction (a queued connection). One picture at a time: until
// the receiver calls framePainted() nothing more is captured, so a busy GUI
// thread never has pictures piling up.

#include <QImage>
#include <QObject>
#include <QSize>

#include <obs.hpp>

#include <atomic>
#include <mutex>

class ScreenshotObj : public QObject {
    Q_OBJECT

public:
    static constexpr int captureIntervalMs = 33;
    static constexpr int minimumSide = 16;

    // Starts capturing source at once; viewWidth x viewHeight is the size
    // of the window showing it.
    ScreenshotObj(obs_source_t *source, int viewWidth, int viewHeight,
                  QObject *parent = nullptr);
    // Stops capturing and frees the graphics resources.
    ~ScreenshotObj() override;

    // Capture resolution relative to the source's size, 0 < scale <= 1.
    void setScale(float scale);
    float scale() const { return currentScale.load(); }
    void setViewSize(int width, int height);
    QSize viewSize() const;
    // The source's size when capturing began.
    QSize canvasSize() const;
    // The size of the latest capture; empty before the first.
    QSize captureSize() const;

    // The picture last handed over has been painted: capture the next.
    void framePainted();

    // A canvas-sized picture at this scale: each side truncated, at least
    // 16 pixels.
    static QSize captureSizeFor(const QSize &canvas, float scale);

signals:
    // A premultiplied RGBA picture of the source, top row first.
    void paintAction(const QImage &image);

private:
    static void tick(void *param, float seconds);
    void capture();
    QImage renderAndRead(const QSize &size);

    OBSSource source;
    QSize canvas;
    gs_texrender_t *renderer = nullptr;
    gs_stagesurf_t *staging = nullptr;
    QSize stagingSize;
    uint64_t lastCaptureNs = 0;
    std::atomic<bool> frameInFlight{false};
    std::atomic<float> currentScale{1.0f};

    mutable std::mutex sizesMutex;
    QSize view;
    QSize captured;
};
