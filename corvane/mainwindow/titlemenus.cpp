/*
 * Builds the service's title-bar menus. The constructor wires the account, help and settings
 * buttons once. rebuild then replaces the navigation and game buttons and both menus from an
 * AppInfo, and it may run again after any later sign-in. Until the first rebuild, the help and
 * settings clicks do nothing. The account dialog, the web dialog, the menus and the picture loader
 * are held through QPointer, so a widget deleted elsewhere reads as null here.
 */
#include "titlemenus.h"

#include "dialogs/hx2aboutdialog.h"
#include "dialogs/hx2updatedialog.h"
#include "dialogs/hx2userinfodialog.h"
#include "dialogs/webdialogoptions.h"
#include "engine/programscene.h"
#include "service/appinfo.h"
#include "service/servicecontroller.h"
#include "uikit/hx2dialog.h"
#include "uikit/hx2hoverbutton.h"
#include "uikit/imagelabel.h"
#include "uikit/layoutitems.h"
#include "uikit/popupmenu.h"
#include "uikit/systembrowser.h"

#include <QIcon>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QSet>

namespace {

// A link list without repeats.
QList<WebLink> distinct(const QList<WebLink> &links)
{
    // The key is title and url joined by a newline. The first link with a given key is kept, in
    // its place in the list. Links with the same title but different urls both stay. Links that
    // differ only in icon or jump fold into the first one.
    QList<WebLink> result;
    QSet<QString> seen;
    for (const WebLink &link : links) {
        const QString key = link.title + QLatin1Char('\n') + link.url;
        if (!seen.contains(key)) {
            seen.insert(key);
            result.append(link);
        }
    }
    return result;
}

} // namespace

TitleMenus::TitleMenus(const Widgets &widgets, const PanelContext &context)
    : QObject(context.window), widgets(widgets), context(context)
{
    widgets.account->setIcon(QIcon(QStringLiteral(":/res/img/user-icon.png")));
    connect(widgets.account, &QPushButton::clicked, this, [this] {
        // The account dialog is made on the first click and then reused. Both its sign-out and its
        // switch-user signals end up as signOutRequested.
        if (!account) {
            account = new Hx2UserInfoDialog(*this->context.store, this->context.window);
            connect(account, &Hx2UserInfoDialog::signOut, this, &TitleMenus::signOutRequested);
            connect(account, &Hx2UserInfoDialog::switchUser, this, &TitleMenus::signOutRequested);
        }
        account->popUpFor(this->context.window);
    });
    connect(widgets.help, &QPushButton::clicked, this, [this] {
        // help and settings stay null until rebuild has made them, so these clicks are ignored
        // before that.
        if (help)
            popupBelow(help, this->widgets.help);
    });
    connect(widgets.settings, &QPushButton::clicked, this, [this] {
        if (settings)
            popupBelow(settings, this->widgets.settings);
    });
}

void TitleMenus::popupBelow(QMenu *menu, QWidget *button)
{
    // The menu opens at the button's bottom-left corner, mapped to screen coordinates.
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void TitleMenus::rebuild(const AppInfo &app)
{
    // Each layout is emptied before it is filled again, so a rebuild starts from no buttons rather
    // than adding to the old ones.
    clearLayout(widgets.navigation);
    for (const WebLink &link : distinct(app.navbar_list)) {
        auto *button = new Hx2HoverButton(widgets.menuBar);
        button->setObjectName(QStringLiteral("navButton"));
        button->setText(link.title);
        button->setCursor(Qt::PointingHandCursor);
        button->setDefaultIcon(link.icon);
        button->setHoverIcon(link.icon_hover);
        // The link is captured by value, so it outlives this loop and the AppInfo. Navigation
        // pages open modally.
        connect(button, &QPushButton::clicked, this, [this, link] { openWebDialog(link, true); });
        widgets.navigation->addWidget(button);
    }

    clearLayout(widgets.games);
    QSet<QString> games;
    // Games are deduplicated by game_code alone, unlike distinct. A second entry with the same
    // code is dropped even if its name or icon differ.
    for (const GameEntry &game : app.game_list) {
        if (games.contains(game.game_code))
            continue;
        games.insert(game.game_code);
        auto *button = new Hx2HoverButton(widgets.menuBar);
        button->setObjectName(QStringLiteral("gameButton"));
        button->setToolTip(game.game_name);
        button->setCursor(Qt::PointingHandCursor);
        button->setDefaultIcon(game.icon);
        button->setHoverIcon(game.icon);
        const QString code = game.game_code;
        connect(button, &QPushButton::clicked, this,
                [this, code] { context.service->playGame(code); });
        widgets.games->addWidget(button);
    }

    // The old menu goes before its replacement is made. If it was already deleted, the QPointer
    // reads null and the delete does nothing.
    delete help.data();
    help = newPopupMenu(context.window);
    help->setObjectName(QStringLiteral("helpMenu"));
    for (const WebLink &link : distinct(app.helper_list)) {
        help->addAction(link.title, this, [this, link] {
            // Links marked jump open in the system browser. All other help links open in a
            // non-modal web dialog.
            if (link.jump)
                openInSystemBrowser(link.url, "help link");
            else
                openWebDialog(link, false);
        });
    }

    delete settings.data();
    settings = newPopupMenu(context.window);
    settings->setObjectName(QStringLiteral("settingMenu"));
    // The settings menu gets these same four entries whatever the AppInfo holds.
    settings->addAction(QStringLiteral("刷新Corvane"), this, [this] {
        if (context.program)
            context.program->refreshWebPage();
    });
    settings->addAction(QStringLiteral("偏好设置"), this, &TitleMenus::preferencesRequested);
    // Made anew each time; they go when closed (also when the window is
    // torn down while they run).
    settings->addAction(QStringLiteral("检查更新"), this, [this] {
        // exec blocks until the dialog closes. WA_DeleteOnClose then frees it, so repeated opening
        // leaves no dialogs behind.
        auto *dialog = new Hx2UpdateDialog(*context.store, context.window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->exec();
    });
    settings->addAction(QStringLiteral("关于我们"), this, [this] {
        auto *dialog = new Hx2AboutDialog(context.window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->exec();
    });
}

void TitleMenus::dropWebDialog()
{
    // The dialog is deleted on a later pass of the event loop, after which the QPointer reads
    // null.
    if (webDialog)
        webDialog->deleteLater();
}

void TitleMenus::showAccountPicture(const QString &address)
{
    // Each call replaces the previous loader. Deleting the old one also cuts its done connection,
    // so a late result from an earlier address cannot change the icon.
    delete accountPicture.data();
    accountPicture = new ImageLabel(context.window);
    accountPicture->setFixedSize(38, 38);
    accountPicture->hide();
    connect(accountPicture, &ImageLabel::done, this, [this] {
        // The icon changes only when the loader still exists and holds a non-null pixmap.
        // Otherwise the stock user icon from the constructor stays.
        if (accountPicture && !accountPicture->pixmap(Qt::ReturnByValue).isNull())
            widgets.account->setIcon(QIcon(accountPicture->pixmap(Qt::ReturnByValue)));
    });
    accountPicture->loadImage(address, QStringLiteral(":/res/img/user-icon.png"), true);
}

void TitleMenus::openWebDialog(const WebLink &link, bool modal)
{
    // Only one web dialog is kept at a time: the previous one is closed before the new one is
    // made.
    if (webDialog)
        webDialog->close();
    webDialog = new Hx2Dialog(webDialogOptions(link), context.webViews, context.window);
    if (modal)
        webDialog->exec();
    else
        webDialog->show();
}
