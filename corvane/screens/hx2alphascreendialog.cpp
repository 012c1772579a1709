#include "hx2alphascreendialog.h"

// Placeholder until the projector window is built: a frameless window with
// the screen's title.

Hx2AlphaScreenDialog::Hx2AlphaScreenDialog(const ScreenRecord &record, bool transparent,
                                           obs_source_t *, QWidget *parent)
    : QDialog(parent), screen(record), transparent(transparent)
{
    setObjectName(QStringLiteral("Hx2AlphaScreenDialogClass"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(record.name);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(600, 400);
}

Hx2AlphaScreenDialog::~Hx2AlphaScreenDialog() = default;

void Hx2AlphaScreenDialog::setBrightness(int percent)
{
    screen.brightness = percent;
    update();
}

void Hx2AlphaScreenDialog::resizeView(int width, int height)
{
    screen.width = width;
    screen.height = height;
}

void Hx2AlphaScreenDialog::resetQuality() {}

void Hx2AlphaScreenDialog::toggleOverlay() {}
