#pragma once

// The login dialog's rules, apart from its widgets.

#include <QString>
#include <QStringList>

class ConfigStore;

namespace loginrules {

enum class Check { Ok, AgreementMissing, FieldsMissing };
// The agreement comes first: with it unchecked nothing else is looked at.
Check check(bool agreed, const QString &account, const QString &password);

// The account the dialog shows first: active when it is one of accounts,
// else the first account, else none.
QString accountToShow(const QStringList &accounts, const QString &active);

// The shop's name of account, or "请先登录" (also for an account of
// another service).
QString shopNameText(const ConfigStore &config, const QString &account);

} // namespace loginrules
