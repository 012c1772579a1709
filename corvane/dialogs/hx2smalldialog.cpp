/*
 * Pins small dialogs to one fixed size and, through useTitleBar, themes a subclass's title label
 * and close button and hands the bar to the frameless base, so subclasses call it after their form
 * exists.
 */
#include "hx2smalldialog.h"

#include "uikit/themestore.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

Hx2SmallDialog::Hx2SmallDialog(QWidget *parent) : FramelessDialog(parent)
{
    setFixedSize(dialogWidth, dialogHeight);
}

void Hx2SmallDialog::useTitleBar(QWidget *bar, QLabel *title, QPushButton *close)
{
    const Palette &palette = ThemeStore::instance().palette();
    title->setStyleSheet(QStringLiteral("background:transparent;color:%1;")
                             .arg(palette.color(Role::Text).name()));
    // The window title is copied from the label, so the label must already hold its text.
    setWindowTitle(title->text());
    close->setIcon(QIcon(QStringLiteral(":/res/img2/close.png")));
    close->setIconSize(QSize(16, 16));
    close->setFixedSize(16, 16);
    setTitleBar(bar, {palette.color(Role::DialogTitleA), palette.color(Role::DialogTitleB), 0,
                      false});
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}
