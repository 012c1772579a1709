#include "loginrules.h"

#include "store/configstore.h"

namespace loginrules {

Check check(bool agreed, const QString &account, const QString &password)
{
    if (!agreed)
        return Check::AgreementMissing;
    if (account.isEmpty() || password.isEmpty())
        return Check::FieldsMissing;
    return Check::Ok;
}

QString formBody(const QString &account, const QString &password)
{
    return QStringLiteral("phone=") + account + QStringLiteral("&password=") + password;
}

QString encodePassword(const QString &password)
{
    return QString::fromLatin1(password.toUtf8().toBase64());
}

QString decodePassword(const QString &stored)
{
    return QString::fromUtf8(QByteArray::fromBase64(stored.toLatin1()));
}

QString accountToShow(const QStringList &accounts, const QString &active)
{
    if (!active.isEmpty() && accounts.contains(active))
        return active;
    return accounts.value(0);
}

QString shopNameText(const ConfigStore &config, const QString &account)
{
    const QString name =
        account.isEmpty() ? QString() : config.accountValueOf(account, QStringLiteral("shop_name"));
    return name.isEmpty() ? QStringLiteral("请先登录") : name;
}

void storeLogin(ConfigStore &config, const QString &account, const QString &password,
                const QJsonObject &data)
{
    auto text = [&data](const char *key) { return data.value(QLatin1String(key)).toString(); };
    config.setCurrentAccount(account);
    config.setAccountValue(QStringLiteral("shop_id"),
                           QString::number(data.value(QStringLiteral("shop_id")).toInt()));
    config.setAccountValue(QStringLiteral("shop_name"), text("shop_name"));
    config.setAccountValue(QStringLiteral("shop_code"), text("shop_code"));
    config.setAccountValue(QStringLiteral("shop_logo"), text("shop_logo"));
    config.setAccountValue(QStringLiteral("phone"), text("phone"));
    config.setAccountValue(QStringLiteral("url"), text("url"));
    config.setAccountValue(QStringLiteral("token"), text("token"));
    config.setAccountValue(QStringLiteral("user_name"), account);
    config.setActive(account);
    config.setAccountValue(QStringLiteral("user_chk"), encodePassword(password));
}

} // namespace loginrules
