/*
 * Sends the sign-in form to the configured host through an HttpHandler and turns the single answer
 * into succeeded or failed(title, text). The account and password wait in members from send until
 * the reply, since onReply receives only the body. A network failure and every envelope kind
 * except Ok become operator messages; only Ok reaches storeLogin.
 */
#include "loginrequest.h"

#include "httphandler.h"
#include "replyenvelope.h"

#include "base/logtext.h"
#include "store/configstore.h"
#include "store/passwordtext.h"

#include <util/base.h>

LoginRequest::LoginRequest(ConfigStore &config, QObject *parent)
    : QObject(parent), config(config), handler(new HttpHandler(this))
{
    connect(handler, &HttpHandler::success, this, &LoginRequest::onReply);
    connect(handler, &HttpHandler::failed, this, &LoginRequest::onFailure);
}

void LoginRequest::setTransferTimeout(int ms)
{
    handler->setTransferTimeout(ms);
}

void LoginRequest::send(const QString &account, const QString &password)
{
    // Kept until the answer arrives, because onReply gets only the reply body and storeLogin needs
    // both.
    pendingAccount = account;
    pendingPassword = password;
    handler->post(config.host() + QStringLiteral("/screen/public/login"),
                  formBody(account, password));
}

QString LoginRequest::formBody(const QString &account, const QString &password)
{
    return QStringLiteral("phone=") + account + QStringLiteral("&password=") + password;
}

void LoginRequest::storeLogin(ConfigStore &config, const QString &account,
                              const QString &password, const QJsonObject &data)
{
    // A missing or non-string key gives an empty string.
    auto text = [&data](const char *key) { return data.value(QLatin1String(key)).toString(); };
    config.setCurrentAccount(account);
    // shop_id is read as a JSON number and stored as decimal text; a missing or non-numeric value
    // gives "0".
    config.setAccountValue(QStringLiteral("shop_id"),
                           QString::number(data.value(QStringLiteral("shop_id")).toInt()));
    config.setAccountValue(QStringLiteral("shop_name"), text("shop_name"));
    config.setAccountValue(QStringLiteral("shop_code"), text("shop_code"));
    config.setAccountValue(QStringLiteral("shop_logo"), text("shop_logo"));
    config.setAccountValue(QStringLiteral("phone"), text("phone"));
    config.setAccountValue(QStringLiteral("url"), text("url"));
    config.setAccountValue(QStringLiteral("token"), text("token"));
    // The host the sign-in was sent to, read from config at store time.
    config.setAccountValue(QStringLiteral("service"), config.host());
    config.setAccountValue(QStringLiteral("user_name"), account);
    config.setActive(account);
    // The password is stored through passwordtext::encode, not as the text that was sent.
    config.setAccountValue(QStringLiteral("user_chk"), passwordtext::encode(password));
}

void LoginRequest::onReply(const QString &content)
{
    const ReplyEnvelope reply = ReplyEnvelope::parse(content);
    switch (reply.kind) {
    case ReplyEnvelope::NotJson:
        blog(LOG_WARNING, "[HX2] parser json error! /screen/public/login: not JSON");
        Q_EMIT failed(QStringLiteral("登录失败"),
                      QStringLiteral("服务器返回数据解析失败（Json解析错误），请稍后重试。\n\n"
                                     "如果问题持续存在，请联系技术支持。"));
        return;
    case ReplyEnvelope::NotObject:
        blog(LOG_WARNING, "[HX2] parser json error!  /screen/public/login: not an object");
        Q_EMIT failed(QStringLiteral("登录失败"),
                      QStringLiteral("服务器返回数据异常（Packet Error），请稍后重试。\n\n"
                                     "如果问题持续存在，请联系技术支持。"));
        return;
    // An expired login and any other non-zero code are handled alike: code and error text go to
    // the log, and only the service's error text is shown.
    case ReplyEnvelope::Expired:
    case ReplyEnvelope::Error:
        blog(LOG_INFO, "[HX2] /screen/public/login: %s", logText(reply.errorText()).constData());
        Q_EMIT failed(QStringLiteral("错误"), reply.error);
        return;
    case ReplyEnvelope::Ok:
        break;
    }
    // A data field that is not an object gives an empty QJsonObject, so storeLogin then writes
    // empty values and "0".
    storeLogin(config, pendingAccount, pendingPassword, reply.data.toObject());
    Q_EMIT succeeded();
}

// The handler's error text is not used; a timeout and any other network failure show the same
// message.
void LoginRequest::onFailure()
{
    Q_EMIT failed(QStringLiteral("登录失败"),
                  QStringLiteral("服务器连接失败，可能是网络异常或服务暂时不可用。\n\n"
                                 "请检查网络连接是否正常，稍后重试。\n\n"
                                 "如果问题持续存在，请联系技术支持。"));
}
