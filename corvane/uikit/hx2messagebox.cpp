/*
 * Fills the message box's form with the title, message and an icon that is hidden when its path is
 * empty. It styles the title and both buttons from the theme palette and hands the title bar to
 * FramelessDialog with the two dialog-title colours. Enter accepts; cancel and the title bar's
 * close button reject. After the content is set, fitToMessage fixes the size once: 350 wide, and
 * tall enough for the wrapped message, clamped between 200 and the screen's available height.
 */
#include "hx2messagebox.h"

#include "stylesheets.h"
#include "themestore.h"
#include "ui_hx2messagebox.h"

#include <QGuiApplication>
#include <QScreen>

Hx2MessageBox::Hx2MessageBox(const QString &title, const QString &message,
                             const QString &iconPath, QWidget *parent)
    : FramelessDialog(parent), ui(std::make_unique<Ui::Hx2MessageBoxClass>())
{
    ui->setupUi(this);
    setWindowTitle(title);
    // Without this the scroll area's viewport paints its own background over the dialog's.
    ui->messageScrollArea->viewport()->setAutoFillBackground(false);

    const Palette &palette = ThemeStore::instance().palette();
    ui->iconButton->setIcon(QIcon(iconPath));
    ui->iconButton->setVisible(!iconPath.isEmpty());
    ui->titleNameLabel->setText(title);
    ui->titleNameLabel->setStyleSheet(QStringLiteral("background:transparent;color:%1;")
                                          .arg(palette.color(Role::Text).name()));
    ui->messageLabel->setText(message);
    ui->messageLabel->setContentsMargins(20, 10, 20, 10);
    ui->cancelButton->setStyleSheet(stylesheets::dialogCancelButtonStyle(palette));
    ui->enterButton->setStyleSheet(stylesheets::dialogEnterButtonStyle(palette));

    setTitleBar(ui->titleBarWidget,
                {palette.color(Role::DialogTitleA), palette.color(Role::DialogTitleB), 0, false});

    // Must come after the text and margins are set, because the height it computes depends on
    // both.
    fitToMessage();

    connect(ui->enterButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

Hx2MessageBox::~Hx2MessageBox() = default;

void Hx2MessageBox::fitToMessage()
{
    // The width stays; the message wraps in it and the box grows downwards
    // as far as the screen allows. Beyond that the message scrolls.
    ui->messageLabel->ensurePolished();
    // The label is asked for its wrapped height at the full box width; polishing first makes the
    // font and style it measures with the final ones.
    const int messageHeight = ui->messageLabel->heightForWidth(boxWidth);
    const int wanted = ui->titleBarWidget->maximumHeight() + messageHeight +
                       ui->buttonLayout->sizeHint().height();
    QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    // With no screen at all, the cap equals wanted and so never cuts.
    const int available = screen ? screen->availableGeometry().height() : wanted;
    // With a 50-high title bar, a 120-high message and 40 of buttons, wanted is 210, so the box is
    // 350 x 210; a wanted of 150 becomes 200; a wanted of 1500 on a screen with 900 available
    // becomes 900. The qMax keeps the upper bound from falling below 200 on a very short screen,
    // where qBound would otherwise get crossed bounds.
    setFixedSize(boxWidth,
                 qBound(minimumBoxHeight, wanted, qMax(minimumBoxHeight, available)));
}

QPushButton *Hx2MessageBox::enterButton() const
{
    return ui->enterButton;
}

QPushButton *Hx2MessageBox::cancelButton() const
{
    return ui->cancelButton;
}
