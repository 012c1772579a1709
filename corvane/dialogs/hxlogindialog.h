#pragma once

// Where the operator signs in to the account service: the remembered
// accounts with their passwords and shop pictures, the login request, and
// links to registration, password recovery, the agreement and support.

#include "base/messagepresenter.h"
#include "uikit/framelessdialog.h"
#include "uikit/themedmessage.h"

#include <memory>

namespace Ui {
class HxLoginDialogClass;
}

class ConfigStore;
class LoginRequest;
class HxTitleBarWidget;
class QLabel;
class UserItemDelegate;
class WebViewFactory;

class HxLoginDialog : public FramelessDialog {
    Q_OBJECT

public:
    // factory shows the support page; it may be null (no web-page module).
    HxLoginDialog(ConfigStore &config, WebViewFactory *factory, QWidget *parent = nullptr);
    ~HxLoginDialog() override;

    void setMessagePresenter(MessagePresenter presenter) { presenter_ = std::move(presenter); }
    // A shorter transfer time-out for the login request (tests).
    void setTransferTimeout(int ms);

Q_SIGNALS:
    // A successful sign-in has been stored.
    void loginSuccess();

public Q_SLOTS:
    void attemptLogin();
    // Asks, then forgets a remembered account.
    void forgetAccount(const QString &account);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyTheme();
    void fillAccounts();
    void showAccount(const QString &account);
    void showDefaultPicture();
    bool present(const QString &title, const QString &text, bool question = false);

    std::unique_ptr<Ui::HxLoginDialogClass> ui;
    ConfigStore &config;
    WebViewFactory *factory;
    LoginRequest *request;
    HxTitleBarWidget *titleBar;
    QLabel *shopNameLabel;
    UserItemDelegate *delegate;
    MessagePresenter presenter_ = showThemedMessage;
};
