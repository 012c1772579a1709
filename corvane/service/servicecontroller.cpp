#include "servicecontroller.h"

#include "appinfo.h"
#include "httphandler.h"
#include "replyenvelope.h"

#include "store/configstore.h"

#include <QDebug>
#include <QJsonObject>

namespace {

const QString errorTitle = QStringLiteral("错误");
const QString infoIcon = QStringLiteral(":/res/img2/info.png");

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
    connect(loginInfo, &HttpHandler::success, this, [this](const QString &content) {
        QJsonValue data;
        if (!usable(content, replytexts::app(), data))
            return;
        AppInfo::instance().applyLoginData(data.toObject());
        AccountInfo account;
        this->config.loadAccountInfo(account);
        status->get(url("/screen/app/status?token=") + account.token);
    });
    connect(status, &HttpHandler::success, this, [this](const QString &content) {
        const ReplyEnvelope reply = ReplyEnvelope::parse(content);
        if (reply.kind == ReplyEnvelope::NotJson || reply.kind == ReplyEnvelope::NotObject) {
            qDebug() << (reply.kind == ReplyEnvelope::NotJson ? "parser json error!"
                                                              : "parser json error! ");
            const ReplyTexts texts = replytexts::status();
            present(errorTitle,
                    reply.kind == ReplyEnvelope::NotJson ? texts.parse : texts.packet, infoIcon);
            return;
        }
        if (reply.code == 0)
            requestMain();
        else
            Q_EMIT loginRequired(); // nothing is cleared here
    });
    connect(main, &HttpHandler::success, this, [this](const QString &content) {
        QJsonValue data;
        if (!usable(content, replytexts::app(), data))
            return;
        AppInfo::instance().applyMainData(data.toObject());
        awaitingLogin = false;
        Q_EMIT mainReady();
    });
    for (HttpHandler *chain : {loginInfo, status, main})
        connect(chain, &HttpHandler::failed, this, [this] {
            failAndQuit(QStringLiteral("网络连接失败，请检查网络是否正常！"));
        });
}

void ServiceController::present(const QString &title, const QString &text, const QString &icon)
{
    presenter_({nullptr, title, text, icon, false});
}

QString ServiceController::url(const char *path) const
{
    return config.host() + QLatin1String(path);
}

QString ServiceController::token() const
{
    return config.accountValue(QStringLiteral("token"));
}

HttpHandler *ServiceController::newHandler()
{
    auto *handler = new HttpHandler(this);
    handler->setTransferTimeout(timeoutMs);
    handler->setRawHeader(QStringLiteral("token"), token());
    // One request each: gone once answered, so that showing the main window
    // again and again does not pile them up.
    connect(handler, &HttpHandler::success, handler, &QObject::deleteLater);
    connect(handler, &HttpHandler::failed, handler, &QObject::deleteLater);
    return handler;
}

HttpHandler *ServiceController::getServerData(const char *path,
                                              std::function<void(const QJsonValue &)> handle)
{
    HttpHandler *handler = newHandler();
    connect(handler, &HttpHandler::success, this,
            [this, handle = std::move(handle)](const QString &content) {
                QJsonValue data;
                if (usable(content, replytexts::server(), data))
                    handle(data);
            });
    // Replies always arrive through the event loop, so the caller can still
    // connect to the returned handler.
    handler->get(url(path));
    return handler;
}

bool ServiceController::usable(const QString &content, const ReplyTexts &texts,
                               QJsonValue &data)
{
    const ReplyEnvelope reply = ReplyEnvelope::parse(content);
    switch (reply.kind) {
    case ReplyEnvelope::NotJson:
        qDebug() << "parser json error!";
        present(errorTitle, texts.parse, infoIcon);
        return false;
    case ReplyEnvelope::NotObject:
        qDebug() << "parser json error! ";
        present(errorTitle, texts.packet, infoIcon);
        return false;
    case ReplyEnvelope::Expired:
        // Requests sent together all come back expired: one message, one
        // login dialog.
        if (!awaitingLogin)
            expiredLogin();
        return false;
    case ReplyEnvelope::Error:
        present(errorTitle, reply.errorText(), infoIcon);
        return false;
    case ReplyEnvelope::Ok:
        break;
    }
    data = reply.data;
    return true;
}

void ServiceController::expiredLogin()
{
    awaitingLogin = true;
    present(QStringLiteral("登录已失效"), QStringLiteral("登录已失效、请重新登录！"),
            QStringLiteral(":/res/img2/warning.png"));
    config.setAccountValue(QStringLiteral("token"), QString());
    config.setAccountValue(QStringLiteral("user_chk"), QString());
    config.setActive(QString());
    Q_EMIT loginRequired();
}

void ServiceController::failAndQuit(const QString &text)
{
    present(errorTitle, text, infoIcon);
    Q_EMIT quitRequested();
}

void ServiceController::start()
{
    for (HttpHandler *chain : {loginInfo, status, main})
        chain->setTransferTimeout(timeoutMs);
    loginInfo->get(url("/screen/app/login"));
}

void ServiceController::requestMain()
{
    main->setTransferTimeout(timeoutMs);
    main->setRawHeader(QStringLiteral("token"), token());
    main->get(url("/screen/app/main"));
}

void ServiceController::requestPanels()
{
    // Choices go through a handler made with the theme list, with its token.
    delete screenThemeSet;
    screenThemeSet = new HttpHandler(this);
    screenThemeSet->setTransferTimeout(timeoutMs);
    screenThemeSet->setRawHeader(QStringLiteral("token"), token());
    HttpHandler *themes = getServerData("/screen/config/app", [this](const QJsonValue &data) {
        Q_EMIT screenThemesReceived(serverlists::screenThemes(data));
    });
    connect(themes, &HttpHandler::failed, this,
            [this] { failAndQuit(QStringLiteral("请求失败，请检查网络是否正常！")); });

    refreshServerFiles();

    getServerData("/screen/resource-url/list", [this](const QJsonValue &data) {
        Q_EMIT webPagesReceived(serverlists::webPages(data));
    });
}

void ServiceController::refreshServerFiles()
{
    getServerData("/screen/resource-cate/list", [this](const QJsonValue &data) {
        Q_EMIT categoriesReceived(serverlists::categories(data));
    });
    getServerData("/screen/resource/list", [this](const QJsonValue &data) {
        const bool first = !filesSeen;
        filesSeen = true;
        Q_EMIT filesReceived(serverlists::files(data), first);
    });
}

void ServiceController::setScreenTheme(const QString &key)
{
    if (key.isEmpty() || !screenThemeSet)
        return;
    screenThemeSet->post(url("/screen/config/app"), QStringLiteral("screenThemeSet=") + key);
}

void ServiceController::playGame(const QString &gameCode)
{
    newHandler()->post(url("/screen/game"),
                       QStringLiteral("game_code=") + gameCode + QStringLiteral("&token=") +
                           token());
}
