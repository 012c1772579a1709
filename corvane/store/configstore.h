#pragma once

// The process-wide settings store of the program: the service base URL and
// the remembered state in "run_config.ini", the accounts in "user.ini",
// both in the "lumora" folder of the per-user data location, and the
// material library in the profile folder.

#include "accountinfo.h"
#include "materiallibrary.h"
#include "screenrecord.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

class QSettings;

class ConfigStore {
public:
    // Created on first use (thread-safe); lives until the process ends.
    static ConfigStore &instance();

    // A store on the files in directory; a "run_config.ini" in
    // programDirectory seeds the first one. instance() uses the per-user
    // data folder and the program's folder.
    ConfigStore(const QString &directory, const QString &programDirectory);
    ~ConfigStore();

    ConfigStore(const ConfigStore &) = delete;
    ConfigStore &operator=(const ConfigStore &) = delete;

    // The service base URL; request paths are appended to it directly.
    // Writing another one ("host") leaves every stored account with the
    // service it was obtained from.
    QString host() const;

    // Ungrouped run_config.ini values; setValue writes through to disk.
    QString value(const QString &key) const;
    void setValue(const QString &key, const QString &value);
    // Writes several ungrouped values and flushes the file once.
    void setValues(const QList<QPair<QString, QString>> &values);

    QMap<QString, ScreenRecord> physicalScreens() const;
    QList<ScreenRecord> virtualScreens() const;

    // The account the program works for (memory only).
    QString currentAccount() const { return account; }
    void setCurrentAccount(const QString &name) { account = name; }
    // The signed-in account as user.ini remembers it.
    QString active() const;
    void setActive(const QString &name);

    // Values of the current account: account keys (token, shop details,
    // password...) live in user.ini, any other key in run_config.ini, both
    // in the account's group. Writes go to disk at once.
    QString accountValue(const QString &key) const;
    void setAccountValue(const QString &key, const QString &value);
    QString accountValueOf(const QString &account, const QString &key) const;
    // The stored password text (Base64 of its UTF-8 bytes) of an account;
    // empty for an account of another service (a password is only ever
    // sent back to the service it was typed for).
    QString passwordOf(const QString &account) const;
    QStringList accounts() const;
    // An account belongs to the service it signed in at (its "service"
    // key, written at sign-in). Signed in elsewhere, its token, page and
    // shop logo are not used: the operator signs in again.
    bool accountBelongsToHost() const;
    // Whether the named account signed in at the current service.
    bool belongsToHost(const QString &account) const;
    // The current account's token, empty when it belongs to another service.
    QString accountToken() const;
    void loadAccountInfo(AccountInfo &info) const;
    // Deletes an account's group from user.ini; clears "active" when it
    // named that account.
    void removeAccount(const QString &name);

    // The material library in memory; callers edit it and call
    // saveMaterials() after each change.
    MaterialLibrary &materials() { return library; }
    bool loadMaterials(const QString &path) { return library.load(path); }
    bool saveMaterials() const { return library.save(); }

    // The folder holding both settings files.
    static QString storeDirectory();
    static bool isAccountKey(const QString &key);
    static const char *const defaultHost;

private:
    void openUserConfig();
    void bindAccountsBeforeHostChange(const QString &newHost);
    void syncUserConfig();

    QString directory;
    QString account;
    MaterialLibrary library;
    std::unique_ptr<QSettings> runConfig;
    std::unique_ptr<QSettings> userConfig;
};

// prefix + "-" + count random decimal digits (no uniqueness check).
QString generateId(const QString &prefix, int count);
