#include "hx2messagebox.h"

#include "themestore.h"
#include "ui_hx2messagebox.h"

Hx2MessageBox::Hx2MessageBox(const QString &title, const QString &message,
                             const QString &iconPath, QWidget *parent)
    : FramelessDialog(parent), ui(std::make_unique<Ui::Hx2MessageBoxClass>())
{
    ui->setupUi(this);
    setFixedSize(350, 200);
    setWindowTitle(title);

    const Palette &palette = ThemeStore::instance().palette();
    const QString accent = palette.color(Role::Accent).name();
    ui->iconButton->setIcon(QIcon(iconPath));
    ui->iconButton->setVisible(!iconPath.isEmpty());
    ui->titleNameLabel->setText(title);
    ui->titleNameLabel->setStyleSheet(QStringLiteral("background:transparent;color:%1;")
                                          .arg(palette.color(Role::Text).name()));
    ui->messageLabel->setText(message);
    ui->messageLabel->setContentsMargins(20, 10, 20, 10);
    ui->cancelButton->setStyleSheet(
        QStringLiteral("background-color:transparent;border:1px solid %1;color:%1;"
                       "font-size:10pt;border-radius:5px;")
            .arg(accent));
    ui->enterButton->setStyleSheet(
        QStringLiteral("background-color:%1;color:%2;font-size:10pt;border-radius:5px;")
            .arg(accent, palette.color(Role::AccentText).name()));

    setTitleBar(ui->titleBarWidget,
                {palette.color(Role::DialogTitleA), palette.color(Role::DialogTitleB), 0, false});

    connect(ui->enterButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

Hx2MessageBox::~Hx2MessageBox() = default;

QPushButton *Hx2MessageBox::enterButton() const
{
    return ui->enterButton;
}

QPushButton *Hx2MessageBox::cancelButton() const
{
    return ui->cancelButton;
}
