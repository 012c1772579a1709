#pragma once

// The program's conversation with the account service: the start-up chain
// that decides whether the operator must sign in, the requests for the
// material panels, and what happens when a login has expired or the service
// cannot be reached. Windows react to its signals.

#include "replyenvelope.h"
#include "serverlists.h"

#include "base/messagepresenter.h"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>

class ConfigStore;
class HttpHandler;

class ServiceController : public QObject {
    Q_OBJECT

public:
    // Messages about failed requests and expired logins go to presenter.
    ServiceController(ConfigStore &config, MessagePresenter presenter, QObject *parent = nullptr);

    // A shorter transfer time-out for every request (tests).
    void setTransferTimeout(int ms) { timeoutMs = ms; }

public Q_SLOTS:
    // The start-up chain: app information, then the login status of the
    // current account, then (signed in) the account's app information.
    void start();
    // After a successful login: the account's app information.
    void requestMain();
    // Each time the main window is shown: screen themes, server categories
    // and files, and web pages.
    void requestPanels();
    // The server panel's refresh: categories and files.
    void refreshServerFiles();
    void setScreenTheme(const QString &key);
    void playGame(const QString &gameCode);

Q_SIGNALS:
    // The account's app information arrived (AppInfo is filled): the main
    // window takes over from the login dialog.
    void mainReady();
    // The operator must sign in (again).
    void loginRequired();
    // The service cannot be reached or gives no usable app information at
    // start: the program ends.
    void quitRequested();
    // True while the start-up chain waits for the service; false once it
    // has answered either way (before any message it shows).
    void connectingChanged(bool connecting);
    void screenThemesReceived(const QList<ScreenThemeOption> &options);
    void categoriesReceived(const QList<ServerCategory> &categories);
    // firstReply: the first file list of this run (the downloads start).
    void filesReceived(const QList<Hx2FileItemInfo> &files, bool firstReply);
    void webPagesReceived(const QList<Hx2FileItemInfo> &pages);

private:
    QString url(const char *path) const;
    QString token() const;
    HttpHandler *newHandler();
    // The messages already shown for requests sent together.
    using Batch = std::shared_ptr<QSet<QString>>;
    // Asks for path; a usable reply's data goes to handle (other replies are
    // dealt with by check()).
    HttpHandler *getServerData(const char *path, const Batch &batch,
                               std::function<void(const QJsonValue &)> handle);
    void requestServerFiles(const Batch &batch);
    // What the reply to path is; its data when usable. Otherwise logs it,
    // shows the row's message (once per batch when shown is given) or
    // handles an expired login.
    ReplyEnvelope::Kind check(const char *path, const QString &content, const ReplyTexts &texts,
                              QJsonValue &data, QSet<QString> *shown);
    // check() for the app-information replies of the start-up chain; the
    // program quits after an unusable one.
    bool chainReply(const char *path, const QString &content, QJsonValue &data);
    void logUnusable(const char *path, const ReplyEnvelope &reply);
    // The start-up chain has answered.
    void settle();
    void expiredLogin();
    void failAndQuit(const QString &text);

    ConfigStore &config;
    void present(const QString &title, const QString &text, const QString &icon);

    MessagePresenter presenter_;
    int timeoutMs;
    bool filesSeen = false;
    bool awaitingLogin = false; // an expired login was reported, no new one yet
    bool connecting = false;    // the start-up chain waits for the service

    HttpHandler *loginInfo;
    HttpHandler *status;
    HttpHandler *main;
    QPointer<HttpHandler> screenThemeSet;
};
