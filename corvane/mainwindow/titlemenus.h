#pragma once

// The service's menus in the main window's title bar: a button per
// navigation page and per game, the help menu, the settings menu and the
// account popup, with the account's picture on its button. The lists grow
// with every sign-in of a run; each entry is shown once.

#include "dialogs/hx2userinfodialog.h"
#include "uikit/hx2dialog.h"
#include "uikit/panelcontext.h"

#include <QMenu>
#include <QObject>
#include <QPointer>

class ImageLabel;
class QHBoxLayout;
class QLayout;
class QPushButton;
struct AppInfo;
struct WebLink;

class TitleMenus : public QObject {
    Q_OBJECT

public:
    struct Widgets {
        QWidget *menuBar = nullptr;        // holds the navigation and game buttons
        QLayout *navigation = nullptr;
        QLayout *games = nullptr;
        QPushButton *help = nullptr;
        QPushButton *settings = nullptr;
        QPushButton *account = nullptr;
    };

    TitleMenus(const Widgets &widgets, const PanelContext &context);

    // Builds the buttons and menus from the service's lists anew.
    void rebuild(const AppInfo &app);

    // Lets the open web dialog go (the window is being hidden for a
    // sign-in).
    void dropWebDialog();

    // The account button shows the picture at address once it has loaded
    // (the stock user icon until then, or when it does not load).
    void showAccountPicture(const QString &address);

    QMenu *helpMenu() const { return help; }
    QMenu *settingsMenu() const { return settings; }

Q_SIGNALS:
    // The account popup's "退出登录" or switch button: sign out and start
    // again.
    void signOutRequested();
    // "偏好设置": the preferences dialog.
    void preferencesRequested();

private:
    void openWebDialog(const WebLink &link, bool modal);
    static void popupBelow(QMenu *menu, QWidget *button);

    Widgets widgets;
    PanelContext context;
    QPointer<QMenu> help;
    QPointer<QMenu> settings;
    QPointer<Hx2UserInfoDialog> account;
    QPointer<Hx2Dialog> webDialog;
    QPointer<ImageLabel> accountPicture;
};
