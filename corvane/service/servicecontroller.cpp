/*
 * Drives the conversation with the account service through HttpHandler requests, whose success and
 * failed signals are handled here. start() runs a chain on three long-lived handlers. The login
 * reply fills AppInfo and triggers the status request with the stored token. A zero status code
 * triggers requestMain(), whose reply emits mainReady; a nonzero code ends in loginRequired. Panel
 * requests use one-shot handlers from newHandler(), share a Batch of texts already shown, and pass
 * their replies through check(), which reports an expired login only once via awaitingLogin. The
 * connecting flag is raised by start() and lowered by settle() before any message appears.
 */
#include "servicecontroller.h"

#include "appinfo.h"
#include "httphandler.h"
#include "replyenvelope.h"

#include "base/logtext.h"
#include "store/configstore.h"

#include <QJsonObject>

#include <util/base.h>

namespace {

const QString errorTitle = QStringLiteral("错误");
const QString infoIcon = QStringLiteral(":/res/img2/info.png");
const char *const loginPath = "/screen/app/login";
const char *const mainPath = "/screen/app/main";

} // namespace

ServiceController::ServiceController(ConfigStore &config, MessagePresenter presenter,
                                     QObject *parent)
    : QObject(parent),
      config(config),
      presenter_(std::move(presenter)),
      timeoutMs(httpdefaults::transferTimeoutMs),
      loginInfo(new HttpHandler(this)),
      status(new HttpHandler(this)),
      main(new HttpHandler(this))
{
    // The lists travel in signals, also across threads.
    qRegisterMetaType<QList<Hx2FileItemInfo>>();
    qRegisterMetaType<QList<ServerCategory>>();
    qRegisterMetaType<QList<ScreenThemeOption>>();
    // The account is loaded only after the login data has been applied, and its token travels in
    // the query string of the status request.
    connect(loginInfo, &HttpHandler::success, this, [this](const QString &content) {
        QJsonValue data;
        if (!chainReply(loginPath, content, data))
            return;
        AppInfo::instance().applyLoginData(data.toObject());
        AccountInfo account;
        this->config.loadAccountInfo(account);
        status->get(url("/screen/app/status?token=") + account.token);
    });
    connect(status, &HttpHandler::success, this, [this](const QString &content) {
        const ReplyEnvelope reply = ReplyEnvelope::parse(content);
        // Status replies skip check(). Only unreadable ones stop the program, and any nonzero code
        // asks for sign-in without touching the stored account.
        if (reply.kind == ReplyEnvelope::NotJson || reply.kind == ReplyEnvelope::NotObject) {
            logUnusable("/screen/app/status", reply);
            const ReplyTexts texts = replytexts::status();
            // Without a usable answer there is nothing to show and nobody
            // to sign in: the program ends, as when the service is away.
            failAndQuit(reply.kind == ReplyEnvelope::NotJson ? texts.parse : texts.packet);
            return;
        }
        if (reply.code == 0) {
            requestMain();
        } else {
            settle();
            Q_EMIT loginRequired(); // nothing is cleared here
        }
    });
    connect(main, &HttpHandler::success, this, [this](const QString &content) {
        QJsonValue data;
        if (!chainReply(mainPath, content, data))
            return;
        AppInfo::instance().applyMainData(data.toObject());
        // A chain has completed, so a later expired reply may report itself again.
        awaitingLogin = false;
        settle();
        Q_EMIT mainReady();
    });
    // A transport failure at any step of the chain shows the same network message and ends the
    // program.
    for (HttpHandler *chain : {loginInfo, status, main})
        connect(chain, &HttpHandler::failed, this, [this] {
            failAndQuit(QStringLiteral("网络连接失败，请检查网络是否正常！"));
        });
}

// No batch is passed, so each chain reply shows its own message. An expired reply returns false
// without quitting, because expiredLogin() has already asked for sign-in.
bool ServiceController::chainReply(const char *path, const QString &content, QJsonValue &data)
{
    const ReplyEnvelope::Kind kind = check(path, content, replytexts::app(), data, nullptr);
    if (kind == ReplyEnvelope::Ok)
        return true;
    // The message has been shown; without the app information the program
    // cannot go on (an expired login goes to the login dialog instead).
    if (kind != ReplyEnvelope::Expired)
        Q_EMIT quitRequested();
    return false;
}

void ServiceController::settle()
{
    // Only the first call after start() emits connectingChanged(false), so present(),
    // expiredLogin() and the chain handlers can all call this.
    if (!connecting)
        return;
    connecting = false;
    Q_EMIT connectingChanged(false);
}

void ServiceController::logUnusable(const char *path, const ReplyEnvelope &reply)
{
    // Ok replies log nothing. Unreadable replies and error codes log at warning, with the error
    // text passed through logText(); an expired login logs at info.
    if (reply.kind == ReplyEnvelope::NotJson || reply.kind == ReplyEnvelope::NotObject)
        blog(LOG_WARNING, "[HX2] parser json error!%s %s: %s",
             reply.kind == ReplyEnvelope::NotJson ? "" : " ", path,
             reply.kind == ReplyEnvelope::NotJson ? "not JSON" : "not an object");
    else if (reply.kind == ReplyEnvelope::Error)
        blog(LOG_WARNING, "[HX2] %s: %s", path, logText(reply.errorText()).constData());
    else if (reply.kind == ReplyEnvelope::Expired)
        blog(LOG_INFO, "[HX2] %s: login expired", path);
}

void ServiceController::present(const QString &title, const QString &text, const QString &icon)
{
    settle(); // the connecting notice goes before any message
    presenter_({nullptr, title, text, icon, false});
}

QString ServiceController::url(const char *path) const
{
    // The host is read on every call, so changing it between calls sends later requests to the new
    // service.
    return config.host() + QLatin1String(path);
}

QString ServiceController::token() const
{
    return config.accountToken();
}

HttpHandler *ServiceController::newHandler()
{
    // Parented to the controller, so a handler still waiting is deleted along with it.
    auto *handler = new HttpHandler(this);
    handler->setTransferTimeout(timeoutMs);
    handler->setRawHeader(QStringLiteral("token"), token());
    // One request each: gone once answered, so that showing the main window
    // again and again does not pile them up.
    connect(handler, &HttpHandler::success, handler, &QObject::deleteLater);
    connect(handler, &HttpHandler::failed, handler, &QObject::deleteLater);
    return handler;
}

HttpHandler *ServiceController::getServerData(const char *path, const Batch &batch,
                                              std::function<void(const QJsonValue &)> handle)
{
    HttpHandler *handler = newHandler();
    // batch is copied into the lambda, which keeps the shared set alive until the last reply of
    // the round. path is kept as a pointer, so it must outlive the request.
    connect(handler, &HttpHandler::success, this,
            [this, path, batch, handle = std::move(handle)](const QString &content) {
                QJsonValue data;
                if (check(path, content, replytexts::server(), data, batch.get()) ==
                    ReplyEnvelope::Ok)
                    handle(data);
            });
    // Replies always arrive through the event loop, so the caller can still
    // connect to the returned handler.
    handler->get(url(path));
    return handler;
}

ReplyEnvelope::Kind ServiceController::check(const char *path, const QString &content,
                                             const ReplyTexts &texts, QJsonValue &data,
                                             QSet<QString> *shown)
{
    const ReplyEnvelope reply = ReplyEnvelope::parse(content);
    logUnusable(path, reply);
    // Requests sent together that fail alike show their message once.
    auto show = [this, shown](const QString &text) {
        if (shown && shown->contains(text))
            return;
        if (shown)
            shown->insert(text);
        present(errorTitle, text, infoIcon);
    };
    switch (reply.kind) {
    case ReplyEnvelope::NotJson:
        show(texts.parse);
        break;
    case ReplyEnvelope::NotObject:
        show(texts.packet);
        break;
    case ReplyEnvelope::Expired:
        // Requests sent together all come back expired: one message, one
        // login dialog.
        if (!awaitingLogin)
            expiredLogin();
        break;
    case ReplyEnvelope::Error:
        show(reply.errorText());
        break;
    // data is written only for Ok replies; otherwise the caller's value stays as it was.
    case ReplyEnvelope::Ok:
        data = reply.data;
        break;
    }
    return reply.kind;
}

void ServiceController::expiredLogin()
{
    // Set first, so any other expired reply of the same round handled later skips this.
    awaitingLogin = true;
    present(QStringLiteral("登录已失效"), QStringLiteral("登录已失效、请重新登录！"),
            QStringLiteral(":/res/img2/warning.png"));
    // The token and user_chk are emptied and no account stays active.
    config.setAccountValue(QStringLiteral("token"), QString());
    config.setAccountValue(QStringLiteral("user_chk"), QString());
    config.setActive(QString());
    settle();
    Q_EMIT loginRequired();
}

void ServiceController::failAndQuit(const QString &text)
{
    present(errorTitle, text, infoIcon);
    Q_EMIT quitRequested();
}

void ServiceController::start()
{
    // The time-out is applied to each chain handler on every start, so a setTransferTimeout()
    // after construction still reaches them.
    for (HttpHandler *chain : {loginInfo, status, main})
        chain->setTransferTimeout(timeoutMs);
    // Only a change is signalled: calling start() again while connecting emits nothing.
    if (!connecting) {
        connecting = true;
        Q_EMIT connectingChanged(true);
    }
    loginInfo->get(url(loginPath));
}

void ServiceController::requestMain()
{
    main->setTransferTimeout(timeoutMs);
    // The token is read from config here, so a token stored by a sign-in just before is the one
    // sent.
    main->setRawHeader(QStringLiteral("token"), token());
    main->get(url(mainPath));
}

void ServiceController::requestPanels()
{
    // Choices go through a handler made with the theme list, with its token.
    delete screenThemeSet;
    // Each showing replaces the earlier theme handler, so setScreenTheme() posts with the latest
    // token. Deleting a null QPointer does nothing.
    screenThemeSet = new HttpHandler(this);
    screenThemeSet->setTransferTimeout(timeoutMs);
    screenThemeSet->setRawHeader(QStringLiteral("token"), token());
    // One set serves the whole round of four requests, so a given failure text appears once per
    // showing.
    const Batch batch = std::make_shared<QSet<QString>>();
    HttpHandler *themes =
        getServerData("/screen/config/app", batch, [this](const QJsonValue &data) {
            Q_EMIT screenThemesReceived(serverlists::screenThemes(data));
        });
    // Only the themes request ends the program on a transport failure; a transport failure of the
    // other lists shows nothing.
    connect(themes, &HttpHandler::failed, this,
            [this] { failAndQuit(QStringLiteral("请求失败，请检查网络是否正常！")); });

    requestServerFiles(batch);

    getServerData("/screen/resource-url/list", batch, [this](const QJsonValue &data) {
        Q_EMIT webPagesReceived(serverlists::webPages(data));
    });
}

void ServiceController::refreshServerFiles()
{
    // A fresh set makes a refresh a new round, so a text shown before appears again.
    requestServerFiles(std::make_shared<QSet<QString>>());
}

void ServiceController::requestServerFiles(const Batch &batch)
{
    getServerData("/screen/resource-cate/list", batch, [this](const QJsonValue &data) {
        Q_EMIT categoriesReceived(serverlists::categories(data));
    });
    getServerData("/screen/resource/list", batch, [this](const QJsonValue &data) {
        // Only the first successful file list of this controller is marked as first; failed
        // replies do not use up the mark.
        const bool first = !filesSeen;
        filesSeen = true;
        Q_EMIT filesReceived(serverlists::files(data), first);
    });
}

void ServiceController::setScreenTheme(const QString &key)
{
    // Without an earlier requestPanels() there is no handler, and the choice is dropped.
    if (key.isEmpty() || !screenThemeSet)
        return;
    screenThemeSet->post(url("/screen/config/app"), QStringLiteral("screenThemeSet=") + key);
}

void ServiceController::playGame(const QString &gameCode)
{
    // The one-shot handler sends the token as a header and also in the body.
    newHandler()->post(url("/screen/game"),
                       QStringLiteral("game_code=") + gameCode + QStringLiteral("&token=") +
                           token());
}
