#include "configstore.h"

#include "base/outsideaddress.h"
#include "base/userpaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>

#include <mutex>

#include <cstdio>

#include <util/base.h>

const char *const ConfigStore::defaultHost = "https://service.corvane.com";

namespace {

const QFileDevice::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;

QString userFilePath(const QString &directory)
{
    return directory + QStringLiteral("/user.ini");
}

// Two spellings of one base URL (with and without a final "/") are one
// service.
bool sameService(QString a, QString b)
{
    while (a.endsWith(QLatin1Char('/')))
        a.chop(1);
    while (b.endsWith(QLatin1Char('/')))
        b.chop(1);
    return a == b;
}

// The files the store writes are a few kilobytes.
constexpr qint64 largestSettingsFile = 4 << 20;

// Anything at a settings file's place that the store cannot have written (a
// named pipe would hold the start for ever, a link to a device would be read
// without end, a folder takes no writes, a huge file is read whole on every
// start and written whole on every change) is set aside: the store starts
// afresh in its place.
void setAsideIfNotOurs(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return;
    if (info.isFile() && info.size() <= largestSettingsFile)
        return;
    const QString aside = path + QStringLiteral(".set-aside");
    const QFileInfo old(aside);
    if (old.isDir() && !old.isSymLink())
        QDir(aside).removeRecursively();
    else
        QFile::remove(aside);
    const QByteArray from = QFile::encodeName(path);
    const QByteArray to = QFile::encodeName(aside);
    // rename() moves a pipe, a link or a folder as it is, without opening it.
    if (std::rename(from.constData(), to.constData()) != 0 && !QFile::remove(path))
        QDir(path).removeRecursively();
    blog(LOG_WARNING, "[HX2] %s was no settings file of ours; set aside as %s", from.constData(),
         to.constData());
}

const QString hostKey = QStringLiteral("host");
const QString serviceKey = QStringLiteral("service");

} // namespace

ConfigStore &ConfigStore::instance()
{
    static std::mutex creationMutex;
    static std::unique_ptr<ConfigStore> store;
    std::lock_guard<std::mutex> lock(creationMutex);
    if (!store)
        store = std::make_unique<ConfigStore>(storeDirectory(),
                                              QCoreApplication::applicationDirPath());
    return *store;
}

QString ConfigStore::storeDirectory()
{
    return userpaths::dataDirectory();
}

bool ConfigStore::isAccountKey(const QString &key)
{
    static const QStringList keys{
        QStringLiteral("token"),     QStringLiteral("client_id"), QStringLiteral("user_name"),
        QStringLiteral("user_chk"),  QStringLiteral("active"),    QStringLiteral("shop_id"),
        QStringLiteral("shop_name"), QStringLiteral("shop_code"), QStringLiteral("shop_logo"),
        QStringLiteral("phone"),     QStringLiteral("url"),       QStringLiteral("service")};
    return keys.contains(key);
}

ConfigStore::ConfigStore(const QString &directory, const QString &programDirectory)
    : directory(directory)
{
    QDir().mkpath(directory);
    // Login tokens and remembered passwords live here: owner only.
    QFile::setPermissions(directory, ownerOnly | QFile::ExeOwner);

    const QString runPath = directory + QStringLiteral("/run_config.ini");
    const QString seed = programDirectory + QStringLiteral("/run_config.ini");
    setAsideIfNotOurs(runPath);
    if (!QFile::exists(runPath) && QFile::exists(seed))
        QFile::copy(seed, runPath);

    runConfig = std::make_unique<QSettings>(runPath, QSettings::IniFormat);
    openUserConfig();

    if (runConfig->value(QStringLiteral("host")).toString().isEmpty())
        setValue(QStringLiteral("host"), QLatin1String(defaultHost));
}

ConfigStore::~ConfigStore() = default;

void ConfigStore::openUserConfig()
{
    const QString path = userFilePath(directory);
    setAsideIfNotOurs(path);
    if (!QFile::exists(path)) {
        QFile create(path);
        create.open(QIODevice::WriteOnly);
    }
    QFile::setPermissions(path, ownerOnly);
    userConfig = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

void ConfigStore::syncUserConfig()
{
    userConfig->sync();
    QFile::setPermissions(userConfig->fileName(), ownerOnly);
}

QString ConfigStore::host() const
{
    const QString stored = value(QStringLiteral("host"));
    return stored.isEmpty() ? QLatin1String(defaultHost) : stored;
}

QString ConfigStore::value(const QString &key) const
{
    return runConfig->value(key).toString();
}

void ConfigStore::setValue(const QString &key, const QString &value)
{
    if (key == hostKey)
        bindAccountsBeforeHostChange(value);
    runConfig->setValue(key, value);
    runConfig->sync();
}

void ConfigStore::setValues(const QList<QPair<QString, QString>> &values)
{
    for (const auto &entry : values) {
        if (entry.first == hostKey)
            bindAccountsBeforeHostChange(entry.second);
        runConfig->setValue(entry.first, entry.second);
    }
    runConfig->sync();
}

QMap<QString, ScreenRecord> ConfigStore::physicalScreens() const
{
    return screenrecords::parsePhysical(value(QStringLiteral("PhysicalScreen")));
}

QList<ScreenRecord> ConfigStore::virtualScreens() const
{
    return screenrecords::parseVirtual(value(QStringLiteral("VirtualScreen")));
}

void ConfigStore::bindAccountsBeforeHostChange(const QString &newHost)
{
    const QString current = host();
    if (sameService(current, newHost.isEmpty() ? QLatin1String(defaultHost) : newHost))
        return;
    // Accounts stored without their service were obtained from the current
    // one; say so before it changes, so that their tokens stay with it.
    bool changed = false;
    for (const QString &name : userConfig->childGroups()) {
        const QString key = name + QLatin1Char('/') + serviceKey;
        if (!userConfig->contains(key)) {
            userConfig->setValue(key, current);
            changed = true;
        }
    }
    if (changed)
        syncUserConfig();
}

bool ConfigStore::accountBelongsToHost() const
{
    return belongsToHost(account);
}

bool ConfigStore::belongsToHost(const QString &name) const
{
    const QString service = accountValueOf(name, serviceKey);
    return service.isEmpty() || sameService(service, host());
}

QString ConfigStore::accountToken() const
{
    return accountBelongsToHost() ? accountValue(QStringLiteral("token")) : QString();
}

QString ConfigStore::active() const
{
    return userConfig->value(QStringLiteral("active")).toString();
}

void ConfigStore::setActive(const QString &name)
{
    userConfig->setValue(QStringLiteral("active"), name);
    syncUserConfig();
}

QString ConfigStore::accountValue(const QString &key) const
{
    QSettings &file = isAccountKey(key) ? *userConfig : *runConfig;
    return file.value(account + QLatin1Char('/') + key).toString();
}

void ConfigStore::setAccountValue(const QString &key, const QString &value)
{
    if (isAccountKey(key)) {
        userConfig->setValue(account + QLatin1Char('/') + key, value);
        syncUserConfig();
    } else {
        runConfig->setValue(account + QLatin1Char('/') + key, value);
        runConfig->sync();
    }
}

QString ConfigStore::accountValueOf(const QString &name, const QString &key) const
{
    return userConfig->value(name + QLatin1Char('/') + key).toString();
}

QString ConfigStore::passwordOf(const QString &name) const
{
    return belongsToHost(name) ? accountValueOf(name, QStringLiteral("user_chk")) : QString();
}

QStringList ConfigStore::accounts() const
{
    return userConfig->childGroups();
}

void ConfigStore::loadAccountInfo(AccountInfo &info) const
{
    auto user = [this](const char *key) { return accountValue(QLatin1String(key)); };
    info.token = accountToken();
    info.user_name = user("user_name");
    info.client_id = user("client_id");
    info.shop_id = user("shop_id");
    info.shop_code = user("shop_code");
    info.shop_name = user("shop_name");
    // The account's page is drawn on the walls: a web address only.
    info.url = user("url");
    if (!info.url.isEmpty())
        info.url = outsideaddress::webAddress(info.url, "account page");
    info.shop_logo = userConfig->value(account + QStringLiteral("/shop_logo"),
                                       QStringLiteral(":/res/img/user-icon.png"))
                         .toString();
    if (!accountBelongsToHost()) {
        // Signed in at another service: nothing of it is used here until
        // the operator signs in again.
        info.url.clear();
        info.shop_logo = QStringLiteral(":/res/img/user-icon.png");
    }
    info.ndi = accountValue(QStringLiteral("ndi"));
    info.spout = accountValue(QStringLiteral("spout"));
}

void ConfigStore::removeAccount(const QString &name)
{
    // The group goes through the settings object: it stores names with
    // "@", blanks or Chinese characters escaped, so a header written out
    // as typed would never be found in the file.
    if (!name.isEmpty() && userConfig->childGroups().contains(name)) {
        userConfig->remove(name);
        syncUserConfig();
    }
    if (active() == name) {
        userConfig->remove(QStringLiteral("active"));
        syncUserConfig();
    }
}

QString generateId(const QString &prefix, int count)
{
    QString id = prefix + QLatin1Char('-');
    for (int i = 0; i < count; ++i)
        id += QChar(QLatin1Char('0' + char(QRandomGenerator::global()->bounded(10))));
    return id;
}
