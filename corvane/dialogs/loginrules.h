#pragma once

// The login dialog's rules, apart from its widgets.

#include <QJsonObject>
#include <QString>
#include <QStringList>

class ConfigStore;

namespace loginrules {

enum class Check { Ok, AgreementMissing, FieldsMissing };
// The agreement comes first: with it unchecked nothing else is looked at.
Check check(bool agreed, const QString &account, const QString &password);

// "phone=<account>&password=<password>", nothing encoded.
QString formBody(const QString &account, const QString &password);

// Remembered passwords are Base64 of their UTF-8 bytes.
QString encodePassword(const QString &password);
QString decodePassword(const QString &stored);

// The account the dialog shows first: active when it is one of accounts,
// else the first account, else none.
QString accountToShow(const QStringList &accounts, const QString &active);

// The shop's name of account, or "请先登录".
QString shopNameText(const ConfigStore &config, const QString &account);

// Stores a successful sign-in of account: the reply's shop details and
// token, the account name, "active" and the remembered password.
void storeLogin(ConfigStore &config, const QString &account, const QString &password,
                const QJsonObject &data);

} // namespace loginrules
