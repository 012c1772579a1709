/*
 * Draws one line of text on a grey plate that always sizes itself to the text. setText and
 * setMetrics both end in fitToText, which resizes from the current font, then in update. scaleFor
 * gives callers a factor from the window area for choosing those metrics.
 */
#include "monitoroverlay.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

MonitorOverlay::MonitorOverlay(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("monitorOverlay"));
    // The corners outside the rounded plate stay see-through, and clicks go to the window below.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
}

void MonitorOverlay::setText(const QString &text)
{
    shown = text;
    fitToText();
    update();
}

void MonitorOverlay::setMetrics(int pixelSize, int horizontal, int vertical, int cornerRadius)
{
    QFont sized = font();
    // A pixel size below 1 is raised to 1.
    sized.setPixelSize(std::max(pixelSize, 1));
    setFont(sized);
    horizontalPadding = horizontal;
    verticalPadding = vertical;
    radius = cornerRadius;
    fitToText();
    update();
}

void MonitorOverlay::fitToText()
{
    const QFontMetrics metrics(font());
    // Example: text 100 px wide with the default padding gives a plate 128 px wide and the font
    // height plus 10 px tall.
    resize(metrics.horizontalAdvance(shown) + 2 * horizontalPadding,
           metrics.height() + 2 * verticalPadding);
}

void MonitorOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Grey at alpha 150 of 255 lets the picture show through.
    painter.setBrush(QColor(90, 90, 90, 150));
    painter.drawRoundedRect(rect(), radius, radius);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, shown);
}

namespace overlaylayout {

double scaleFor(int width, int height)
{
    // 2073600 is 1920×1080, so that size gives 1.0 and 3840×2160 gives 2.0; 640×360 gives about
    // 0.33, which is raised to 0.5.
    const double k = std::sqrt(double(width) * double(height) / 2073600.0);
    return std::clamp(k, 0.5, 4.0);
}

} // namespace overlaylayout
