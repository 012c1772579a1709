#pragma once

// The statistics shown in a projector's corner: one line of white bold text
// on a rounded, half-transparent grey plate that fits the text.

#include <QString>
#include <QWidget>

class MonitorOverlay : public QWidget {
    Q_OBJECT

public:
    explicit MonitorOverlay(QWidget *parent = nullptr);

    QString text() const { return shown; }
    void setText(const QString &text);
    // Font pixel size, padding around the text and corner radius, in pixels;
    // the plate resizes to fit.
    void setMetrics(int pixelSize, int horizontalPadding, int verticalPadding, int radius);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void fitToText();

    QString shown;
    int horizontalPadding = 14;
    int verticalPadding = 5;
    int radius = 10;
};

namespace overlaylayout {

// How much the overlay grows with the window: sqrt(area / 1920x1080),
// kept within 0.5 ... 4.
double scaleFor(int width, int height);

} // namespace overlaylayout
