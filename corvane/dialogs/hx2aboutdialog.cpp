/*
 * Fills the about dialog's form with the logo, the build's version and the rights notice,
 * colouring both labels from the current theme palette.
 */
#include "hx2aboutdialog.h"

#include "ui_hx2aboutdialog.h"

#include "base/version.h"
#include "uikit/themestore.h"

Hx2AboutDialog::Hx2AboutDialog(QWidget *parent)
    : Hx2SmallDialog(parent), ui(std::make_unique<Ui::Hx2AboutDialogClass>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("aboutDialog"));
    useTitleBar(ui->titleBarWidget, ui->titleNameLabel, ui->closeButton);

    // The program's own picture, whatever account is signed in.
    ui->logoButton->setIcon(QIcon(QStringLiteral(":/res/img2/logo.png")));
    // The palette's colours are read at construction and written into the labels' style sheets.
    const Palette &palette = ThemeStore::instance().palette();
    ui->verLabel->setText(versionText());
    ui->verLabel->setStyleSheet(QStringLiteral("background:transparent;color:%1;font-size:12pt;")
                                    .arg(palette.color(Role::Text).name()));
    // label_2 carries the two-line rights notice.
    ui->label_2->setText(rightsNotice());
    ui->label_2->setStyleSheet(QStringLiteral("background:transparent;color:%1;")
                                   .arg(palette.color(Role::SecondaryText).name()));
}

Hx2AboutDialog::~Hx2AboutDialog() = default;

// Static, so the text is available without building the dialog; programVersion is read as Latin-1.
QString Hx2AboutDialog::versionText()
{
    return QStringLiteral("软件版本：") + QString::fromLatin1(programVersion);
}

QString Hx2AboutDialog::rightsNotice()
{
    return QStringLiteral("Copyright © 2026 Corvane 版权所有，保留所有权利。\n"
                          "未经许可，不得复制、修改或分发本软件的任何部分。");
}
