/*
 * Shows the current account's shop name, phone and logo in a popup placed under the main window's
 * account button. Both buttons follow the same order: empty the stored token, emit their own
 * signal, then hide. refresh rereads the account from the config store at construction and on
 * every show, so a later sign-in in the same run is reflected.
 */
#include "hx2userinfodialog.h"

#include "ui_hx2userinfodialog.h"

#include "store/accountinfo.h"
#include "store/configstore.h"
#include "uikit/themestore.h"

Hx2UserInfoDialog::Hx2UserInfoDialog(ConfigStore &config, QWidget *parent)
    : FramelessDialog(parent), ui(std::make_unique<Ui::Hx2UserInfoDialogClass>()), config(config)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("userInfoDialog"));
    // A popup closes when the operator clicks elsewhere.
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);

    const Palette &palette = ThemeStore::instance().palette();
    const QString buttonStyle =
        QStringLiteral("background-color:%1;border-radius:5px;padding:5px 20px;"
                       "font-weight:bold;color:%2;font-size:10pt;")
            .arg(palette.color(Role::Control).name(), palette.color(Role::Text).name());
    ui->switchUserButton->setStyleSheet(buttonStyle);
    ui->switchUserButton->setIcon(QIcon(QStringLiteral(":/res/img2/switch.png")));
    ui->signOutButton->setStyleSheet(buttonStyle);

    connect(ui->signOutButton, &QPushButton::clicked, this, [this] {
        leaveAccount();
        Q_EMIT signOut();
        hide();
    });
    connect(ui->switchUserButton, &QPushButton::clicked, this, [this] {
        leaveAccount();
        Q_EMIT switchUser();
        hide();
    });
    refresh();
}

Hx2UserInfoDialog::~Hx2UserInfoDialog() = default;

QPoint Hx2UserInfoDialog::placeFor(const QRect &frame)
{
    // Example: a frame at x 100, y 50, width 1280 gives (1100, 151).
    return QPoint(frame.x() + frame.width() - 280, frame.y() + 101);
}

void Hx2UserInfoDialog::popUpFor(QWidget *window)
{
    move(placeFor(window->frameGeometry()));
    show();
}

void Hx2UserInfoDialog::showEvent(QShowEvent *event)
{
    // Refreshed before the base handles the show, so the first painted frame already has the
    // current account.
    refresh();
    FramelessDialog::showEvent(event);
}

void Hx2UserInfoDialog::refresh()
{
    AccountInfo account;
    config.loadAccountInfo(account);
    ui->userNameLabel->setText(account.shop_name);
    ui->mobileLabel->setText(config.accountValue(QStringLiteral("phone")));
    // Cleared first, so an account without a logo never keeps the previous account's picture.
    ui->logoLabel->clearImage();
    if (!account.shop_logo.isEmpty())
        ui->logoLabel->loadImage(account.shop_logo, QString(), true);
}

void Hx2UserInfoDialog::leaveAccount()
{
    // The account, its password and the active mark stay: the next run's
    // sign-in offers the same account again.
    config.setAccountValue(QStringLiteral("token"), QString());
}
