#include "configstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <mutex>

const char *const ConfigStore::defaultHost = "https://service.corvane.com";

ConfigStore &ConfigStore::instance()
{
    static std::mutex creationMutex;
    static std::unique_ptr<ConfigStore> store;
    std::lock_guard<std::mutex> lock(creationMutex);
    if (!store)
        store.reset(new ConfigStore());
    return *store;
}

QString ConfigStore::storeDirectory()
{
    return QStandardPaths::writableLocation(
               QStandardPaths::GenericDataLocation) +
           QStringLiteral("/lumora");
}

ConfigStore::ConfigStore()
{
    const QString dir = storeDirectory();
    QDir().mkpath(dir);
    // Login tokens and passwords live here: owner only.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner |
                                   QFile::ExeOwner);

    const QString runPath = dir + QStringLiteral("/run_config.ini");
    const QString seed =
        QCoreApplication::applicationDirPath() + QStringLiteral("/run_config.ini");
    if (!QFile::exists(runPath) && QFile::exists(seed))
        QFile::copy(seed, runPath);

    runConfig = std::make_unique<QSettings>(runPath, QSettings::IniFormat);
    userConfig = std::make_unique<QSettings>(dir + QStringLiteral("/user.ini"),
                                             QSettings::IniFormat);

    if (runConfig->value(QStringLiteral("host")).toString().isEmpty())
        setValue(QStringLiteral("host"), QLatin1String(defaultHost));
}

ConfigStore::~ConfigStore() = default;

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
    runConfig->setValue(key, value);
    runConfig->sync();
}
