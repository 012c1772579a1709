#pragma once

// The process-wide settings store of the program: the service base URL and
// the remembered state in "run_config.ini", the accounts in "user.ini",
// both in the "lumora" folder of the per-user data location.

#include <QString>

#include <memory>

class QSettings;

class ConfigStore {
public:
    // Created on first use (thread-safe); lives until the process ends.
    static ConfigStore &instance();

    ~ConfigStore();

    // The service base URL; request paths are appended to it directly.
    QString host() const;

    // Ungrouped run_config.ini values; setValue writes through to disk.
    QString value(const QString &key) const;
    void setValue(const QString &key, const QString &value);

    // The folder holding both files.
    static QString storeDirectory();

    static const char *const defaultHost;

private:
    ConfigStore();

    std::unique_ptr<QSettings> runConfig;
    std::unique_ptr<QSettings> userConfig;
};
