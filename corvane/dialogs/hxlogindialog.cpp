/*
 * Runs the sign-in window: a left banner and a right form whose account combo lists the accounts
 * remembered in the config store. Choosing an account fills in its stored password, shop name and
 * logo through showAccount. fillAccounts rebuilds the list at start, after a successful login and
 * after an account is forgotten. attemptLogin checks the agreement and the fields through
 * loginrules before it hands account and password to the LoginRequest, whose succeeded or failed
 * signal enables the button again. Messages go through a replaceable presenter, and the dialog
 * paints its own frame, banner gradient and title separator.
 */
#include "hxlogindialog.h"

#include "loginrules.h"
#include "useritemdelegate.h"
#include "ui_hxlogindialog.h"
#include "webdialogoptions.h"

#include "service/appinfo.h"
#include "service/loginrequest.h"
#include "store/configstore.h"
#include "store/passwordtext.h"
#include "uikit/hx2dialog.h"
#include "uikit/hxtitlebarwidget.h"
#include "uikit/systembrowser.h"
#include "uikit/themestore.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

namespace {

const QString infoIcon = QStringLiteral(":/res/img2/info.png");
const QString defaultPicture =
    QStringLiteral("border-image:url(:/res/img/user-icon.png); border-radius:60px;");

} // namespace

// The member initialiser creates the login request parented to the dialog. Its signals are
// connected further down, before any login can be sent.
HxLoginDialog::HxLoginDialog(ConfigStore &config, WebViewFactory *factory, QWidget *parent)
    : FramelessDialog(parent),
      ui(std::make_unique<Ui::HxLoginDialogClass>()),
      config(config),
      factory(factory),
      request(new LoginRequest(config, this))
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("loginDialog"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_StyledBackground);
    // With WA_DeleteOnClose, closing the window, also through the title bar's close action,
    // destroys the dialog, so holders of a pointer must not use it after close.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(1024, 768);
    setWindowTitle(QStringLiteral("登录"));
    setWindowIcon(QIcon(QStringLiteral(":/res/img/logo.ico")));

    titleBar = new HxTitleBarWidget(this);
    // Dragged by its title bar; the painting is the dialog's own.
    setTitleBar(titleBar, {});
    shopNameLabel = new QLabel(QStringLiteral("请先登录"), ui->rightWidget);
    shopNameLabel->setObjectName(QStringLiteral("shopNameLabel"));
    shopNameLabel->setAlignment(Qt::AlignCenter);
    shopNameLabel->setStyleSheet(QStringLiteral(
        "color: #999999; font-size: 14px; background: transparent; margin-bottom: 40px;"));
    // Index 2 places the label after the first two items of the right layout, as laid out in the
    // form.
    ui->rightLayout->insertWidget(2, shopNameLabel);

    const AppInfo &app = AppInfo::instance();
    ui->userNameCombox->lineEdit()->setPlaceholderText(QStringLiteral("请输入登录账号"));
    ui->userNameCombox->lineEdit()->addAction(QIcon(QStringLiteral(":/res/img/text-user.png")),
                                              QLineEdit::LeadingPosition);
    ui->passwordEdit->setPlaceholderText(QStringLiteral("请输入登录密码"));
    ui->passwordEdit->addAction(QIcon(QStringLiteral(":/res/img/text-pass.png")),
                                QLineEdit::LeadingPosition);
    ui->regBtn->setText(QStringLiteral("注册账号"));
    ui->forgetBtn->setText(QStringLiteral("忘记密码"));
    ui->loginButton->setText(QStringLiteral("登  录"));
    // Qt::Key_Enter is the keypad Enter; the main Return key is not part of this shortcut.
    ui->loginButton->setShortcut(QKeySequence(Qt::Key_Enter));
    ui->licenseBtn->setText(QStringLiteral("我已阅读并同意") + QStringLiteral("Lumora") +
                            QStringLiteral("《用户服务协议》"));
    // The version shown here is the one held in AppInfo, not the build's own version.
    ui->verLabel->setText(QStringLiteral("软件版本 v") + app.app_version);
    ui->copyRightLabel->setText(QStringLiteral("© 2026 Corvane 版权所有"));
    ui->phoneLabel->setText(QStringLiteral("客服电话 ") + app.service_phone);
    ui->qrcodeButton->setText(QStringLiteral(" 扫码联系客服"));
    ui->qrcodeButton->setIcon(QIcon(QStringLiteral(":/res/img2/qrcode.png")));
    ui->phoneButton->setIcon(QIcon(QStringLiteral(":/res/img2/phone.png")));
    ui->userIconLabel->setStyleSheet(QStringLiteral("border-image:url(:/res/img/user-icon.png);"));
    ui->checkBox->setStyleSheet(QStringLiteral(
        "QCheckBox::indicator { width: 13px; height: 13px; }"
        "QCheckBox::indicator:checked { image: url(:/res/img2/checkbox_checked.png); }"));
    applyTheme();

    // Only the first banner image is shown. With none, the banner stays as the form left it.
    if (!app.image_list.isEmpty())
        ui->imageLabel->loadImage(app.image_list.first(), QString(), false);

    delegate = new UserItemDelegate(
        [this](const QString &account) {
            // forgetAccount runs from the event loop 50 ms later rather than inside the delegate's
            // callback. Because the timer's context is this, it only runs while the dialog exists.
            QTimer::singleShot(50, this, [this, account] { forgetAccount(account); });
        },
        this);
    ui->userNameCombox->view()->setItemDelegate(delegate);
    // Mouse tracking lets the view deliver hover moves to the delegate without a button pressed.
    ui->userNameCombox->view()->setMouseTracking(true);

    connect(ui->loginButton, &QPushButton::clicked, this, &HxLoginDialog::attemptLogin);
    connect(ui->userNameCombox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) {
                // Index -1 means no item is current, and nothing is shown for it.
                if (index >= 0)
                    showAccount(ui->userNameCombox->itemText(index));
            });
    connect(ui->checkBox, &QCheckBox::stateChanged, this, [this] { ui->loginButton->setFocus(); });
    connect(ui->regBtn, &QPushButton::clicked, this,
            [] { openInSystemBrowser(AppInfo::instance().register_link, "register link"); });
    connect(ui->forgetBtn, &QPushButton::clicked, this,
            [] { openInSystemBrowser(AppInfo::instance().getpass_link, "password link"); });
    connect(ui->licenseBtn, &QPushButton::clicked, this,
            [] { openInSystemBrowser(AppInfo::instance().copyright_link, "agreement link"); });
    connect(ui->qrcodeButton, &QPushButton::clicked, this, [this] {
        auto *dialog = new Hx2Dialog(webDialogOptions(AppInfo::instance().service_link), this->factory,
                                    this);
        dialog->exec();
    });
    connect(titleBar, &HxTitleBarWidget::barAction, this, [this](HxTitleBarWidget::BarAction a) {
        switch (a) {
        case HxTitleBarWidget::Minimize: showMinimized(); break;
        case HxTitleBarWidget::Maximize: showMaximized(); break;
        case HxTitleBarWidget::Restore: showNormal(); break;
        case HxTitleBarWidget::Close: close(); break;
        }
    });
    connect(request, &LoginRequest::succeeded, this, [this] {
        // The button, disabled by attemptLogin, is enabled again on either outcome.
        ui->loginButton->setEnabled(true);
        // The list is rebuilt before loginSuccess, so the newly stored account is in it if the
        // window stays open.
        fillAccounts();
        Q_EMIT loginSuccess();
    });
    connect(request, &LoginRequest::failed, this, [this](const QString &title, const QString &text) {
        ui->loginButton->setEnabled(true);
        present(title, text);
    });

    // Filled from the store once at construction; later rebuilds follow a login or a removal.
    fillAccounts();
    ui->loginButton->setFocus();
}

HxLoginDialog::~HxLoginDialog() = default;

void HxLoginDialog::setTransferTimeout(int ms)
{
    request->setTransferTimeout(ms);
}

void HxLoginDialog::applyTheme()
{
    const ThemeStore &theme = ThemeStore::instance();
    auto c = [&theme](Role role) { return theme.color(role).name(); };
    // Half alpha (128 of 255) gives the placeholder text a fainter version of the theme's text
    // colour.
    QColor placeholder = theme.color(Role::Text);
    placeholder.setAlpha(128);
    // %1 to %7 map in order to panel, text, secondary text, control, border, accent and accent
    // text. %5 and %3 also colour the disabled login button.
    setStyleSheet(
        QStringLiteral(
            "#rightWidget { background: transparent; }"
            "#rightWidget QLabel { color: %2; background: transparent; }"
            "#verLabel, #copyRightLabel, #phoneLabel { color: %3; font-size: 9pt; }"
            "QComboBox#userNameCombox, QLineEdit#passwordEdit { background-color: %4;"
            " border: 1px solid %5; border-radius: 8px; padding-left: 8px; font-size: 12pt; }"
            "QComboBox#userNameCombox QLineEdit { background: transparent; border: none;"
            " font-size: 12pt; }"
            "QComboBox#userNameCombox QAbstractItemView { background-color: %1; outline: none; }"
            "QComboBox#userNameCombox::drop-down { width: 32px; border: none; }"
            "QPushButton#loginButton { background-color: %6; color: %7; border: none;"
            " border-radius: 8px; font-size: 14pt; font-weight: bold; }"
            "QPushButton#loginButton:disabled { background-color: %5; color: %3; }"
            "QPushButton#regBtn, QPushButton#forgetBtn, QPushButton#licenseBtn,"
            " QPushButton#qrcodeButton, QPushButton#phoneButton { background: transparent;"
            " border: none; color: %3; font-size: 9pt; }"
            "QPushButton#regBtn:hover, QPushButton#forgetBtn:hover, QPushButton#licenseBtn:hover,"
            " QPushButton#qrcodeButton:hover { color: %6; }"
            "QCheckBox { background: transparent; }")
            .arg(c(Role::Panel), c(Role::Text), c(Role::SecondaryText), c(Role::Control),
                 c(Role::Border), c(Role::Accent), c(Role::AccentText)));
    // Text colours by palette: a style-sheet colour would also paint the
    // placeholder at full strength. Polishing by the style sheets sets the
    // palette again, so the fields are polished first.
    ui->passwordEdit->ensurePolished();
    ui->userNameCombox->lineEdit()->ensurePolished();
    QPalette fields = ui->passwordEdit->palette();
    fields.setColor(QPalette::Text, theme.color(Role::Text));
    fields.setColor(QPalette::PlaceholderText, placeholder);
    ui->passwordEdit->setPalette(fields);
    ui->userNameCombox->lineEdit()->setPalette(fields);
}

void HxLoginDialog::fillAccounts()
{
    // Signals are blocked while rebuilding, because clear and addItems would otherwise fire
    // currentIndexChanged and run showAccount for intermediate items. showAccount is called
    // directly below instead.
    QSignalBlocker quiet(ui->userNameCombox);
    ui->userNameCombox->clear();
    const QStringList accounts = config.accounts();
    ui->userNameCombox->addItems(accounts);

    // loginrules picks the remembered account to show, given the active one; an empty result means
    // none.
    const QString chosen = loginrules::accountToShow(accounts, config.active());
    // An empty choice and a choice not found in the combo both lead to the empty form below.
    const int index = chosen.isEmpty() ? -1 : ui->userNameCombox->findText(chosen, Qt::MatchExactly);
    if (index >= 0) {
        ui->userNameCombox->setCurrentIndex(index);
        showAccount(chosen);
        return;
    }
    // With no account chosen, the previous account's password and picture must not linger, so
    // every field is reset.
    ui->userNameCombox->setCurrentIndex(-1);
    ui->userNameCombox->setEditText(QString());
    ui->passwordEdit->clear();
    showDefaultPicture();
    shopNameLabel->setText(QStringLiteral("请先登录"));
}

void HxLoginDialog::showDefaultPicture()
{
    ui->userIconLabel->setStyleSheet(defaultPicture);
    ui->userIconLabel->clearImage();
}

void HxLoginDialog::showAccount(const QString &account)
{
    // The stored password is decoded by passwordtext::decode into the text the field needs.
    ui->passwordEdit->setText(passwordtext::decode(config.passwordOf(account)));
    // An account of another service shows its name only.
    const QString logo = config.belongsToHost(account)
                             ? config.accountValueOf(account, QStringLiteral("shop_logo"))
                             : QString();
    // Until the account's own picture arrives, and for an account without
    // one, the default picture stands (never the one of the account shown
    // before).
    showDefaultPicture();
    if (!logo.isEmpty())
        ui->userIconLabel->loadImage(logo, QString(), true);
    // The shop name follows the combo's current text rather than account. The two agree when
    // called from the index handler or from fillAccounts, which selects the exact match first.
    shopNameLabel->setText(loginrules::shopNameText(config, ui->userNameCombox->currentText()));
}

bool HxLoginDialog::present(const QString &title, const QString &text, bool question)
{
    // The presenter returns the answer. For plain messages (question false), callers ignore it.
    return presenter_({this, title, text, infoIcon, question});
}

void HxLoginDialog::attemptLogin()
{
    const QString account = ui->userNameCombox->currentText();
    const QString password = ui->passwordEdit->text();
    switch (loginrules::check(ui->checkBox->isChecked(), account, password)) {
    case loginrules::Check::AgreementMissing:
        present(QStringLiteral("服务协议确认"),
                QStringLiteral("您需要先同意《用户服务协议》才能进行登录。\n\n"
                               "请仔细阅读协议条款，勾选「已阅读并同意用户服务协议」后，"
                               "即可继续登录操作。"));
        // Returning here leaves the button enabled, since no request was sent.
        return;
    case loginrules::Check::FieldsMissing:
        present(QStringLiteral("信息不完整"),
                QStringLiteral("账号和密码不能为空，请输入完整的登录信息。\n\n请检查后重试。"));
        return;
    case loginrules::Check::Ok:
        break;
    }
    // The button stays disabled until LoginRequest reports success or failure, so a click cannot
    // start a second request meanwhile.
    request->send(account, password);
    ui->loginButton->setEnabled(false);
}

void HxLoginDialog::forgetAccount(const QString &account)
{
    const bool accepted = present(
        QStringLiteral("删除账号"),
        QStringLiteral("即将删除账号「%1」的登录信息。\n\n删除后，该账号将需要重新输入密码才能登录。"
                       "\n\n确认要删除吗？")
            .arg(account),
        true);
    if (!accepted)
        return;
    // After removal the list is rebuilt, which may choose another account or fall back to the
    // empty form.
    config.removeAccount(account);
    fillAccounts();
}

void HxLoginDialog::resizeEvent(QResizeEvent *event)
{
    // Example: at the minimum width of 1024, the banner is 614 wide (61440 / 100, integer
    // division), and the form and title bar take the remaining 410.
    const int bannerWidth = width() * 60 / 100;
    ui->leftWidget->setGeometry(0, 0, bannerWidth, height());
    ui->rightWidget->setGeometry(bannerWidth, 0, width() - bannerWidth, height());
    titleBar->setGeometry(bannerWidth, 0, width() - bannerWidth, 58);
    // The title bar lies over the top 58 pixels of the right form. Raising it keeps it above the
    // form, so it receives the clicks there.
    titleBar->raise();
    FramelessDialog::resizeEvent(event);
}

void HxLoginDialog::paintEvent(QPaintEvent *)
{
    const Palette &palette = ThemeStore::instance().palette();
    QPainter painter(this);
    framelesslook::paintFrame(painter, size(), palette, palette.color(Role::Window));
    framelesslook::paintTitleGradient(painter, ui->leftWidget->geometry().adjusted(1, 1, 0, -1),
                                      palette.color(Role::TitleB), palette.color(Role::TitleA));
    painter.setPen(QPen(palette.color(Role::Separator), 1));
    // The separator runs at y 58, the title bar's height, from 3 pixels inside the bar's left edge
    // to 3 pixels short of the window's right edge.
    painter.drawLine(titleBar->x() + 3, 58, width() - 3, 58);
}
