#pragma once

// The sign-in request ("/screen/public/login") and what its reply means: a
// successful sign-in is stored in the settings store, anything else becomes
// a message for the operator.

#include <QJsonObject>
#include <QObject>
#include <QString>

class ConfigStore;
class HttpHandler;

class LoginRequest : public QObject {
    Q_OBJECT

public:
    explicit LoginRequest(ConfigStore &config, QObject *parent = nullptr);

    // A shorter transfer time-out (tests).
    void setTransferTimeout(int ms);

    // Sends the sign-in of account with password to the store's service.
    void send(const QString &account, const QString &password);

    // "phone=<account>&password=<password>", nothing encoded.
    static QString formBody(const QString &account, const QString &password);

    // Stores a successful sign-in of account: the reply's shop details and
    // token, the account name, "active" and the remembered password.
    static void storeLogin(ConfigStore &config, const QString &account, const QString &password,
                           const QJsonObject &data);

Q_SIGNALS:
    // The sign-in was accepted and has been stored.
    void succeeded();
    // The sign-in failed; title and text say why, for the operator.
    void failed(const QString &title, const QString &text);

private:
    void onReply(const QString &content);
    void onFailure();

    ConfigStore &config;
    HttpHandler *handler;
    QString pendingAccount;
    QString pendingPassword;
};
