/*
 * Widget-free helpers the login dialog uses to check its form, choose which remembered account to
 * show first and choose the shop label text; they are tested directly.
 */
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

QString accountToShow(const QStringList &accounts, const QString &active)
{
    if (!active.isEmpty() && accounts.contains(active))
        return active;
    // QStringList::value(0) returns an empty string when `accounts` is empty, so no account is
    // shown.
    return accounts.value(0);
}

QString shopNameText(const ConfigStore &config, const QString &account)
{
    // The shop is shown only for an account of the service signed in to.
    const QString name = account.isEmpty() || !config.belongsToHost(account)
                             ? QString()
                             : config.accountValueOf(account, QStringLiteral("shop_name"));
    return name.isEmpty() ? QStringLiteral("请先登录") : name;
}

} // namespace loginrules
