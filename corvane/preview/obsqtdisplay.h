#pragma once

// The widget libobs draws in: owns one libobs display bound to the widget's
// native window, created once the window can be drawn to, and keeps its
// pixel size and background colour in step with the widget.

#include <QColor>
#include <QSize>
#include <QWidget>

#include <obs.hpp>

class OBSQTDisplay : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor displayBackgroundColor READ GetDisplayBackgroundColor
                   WRITE SetDisplayBackgroundColor)

public:
    explicit OBSQTDisplay(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~OBSQTDisplay() override;

    obs_display_t *GetDisplay() const { return display; }

    // Creates the libobs display unless one exists; without force only when
    // the widget's window is exposed.
    void CreateDisplay(bool force = false);

    // The widget's size in device pixels.
    QSize GetPixelSize() const;

    QColor GetDisplayBackgroundColor() const;
    void SetDisplayBackgroundColor(const QColor &color);

    QPaintEngine *paintEngine() const override { return nullptr; }

signals:
    void DisplayCreated(OBSQTDisplay *window);
    void DisplayResized();
    // The libobs display is about to go: remove draw callbacks now.
    void DisplayDestroying();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void attachToWindow();
    void onVisibleChanged(bool visible);
    void onScreenChanged();

    OBSDisplay display;
    uint32_t backgroundColor;
    bool windowHooked = false;
};

// Packs a colour the way libobs takes it: red in the low byte, then green,
// blue and alpha in the high byte.
uint32_t packDisplayColor(const QColor &color);
QColor unpackDisplayColor(uint32_t packed);
// A logical size in device pixels, each side rounded to the nearest integer.
QSize pixelSize(const QSize &logical, qreal devicePixelRatio);
