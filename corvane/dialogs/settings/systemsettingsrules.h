#pragma once

// The system settings page's rules: the media folder, the projection panel
// at start-up and the start with the desktop session, in the profile's
// "basic.ini".

#include <QString>

struct config_data;
typedef struct config_data config_t;

class SystemSettingsRules {
public:
    explicit SystemSettingsRules(config_t *basic) : basic(basic) {}

    // Whether downloads can go to folder: it is named and is (or can be
    // made as) a folder this user may write to.
    static bool usableMediaFolder(const QString &folder);

    // General/MediaPath; an unusable one is replaced by the default folder
    // and stored.
    QString mediaPath();
    bool showProjection() const;
    bool autoRun() const;

    // Stores General/AutoRun and registers or removes the start with the
    // session at once; returns false when the registration failed.
    bool applyAutoRun(bool on);

    // What closing the page stores; an unusable media folder keeps the
    // stored one.
    void store(const QString &mediaFolder, bool showProjection, bool autoRun);

private:
    config_t *basic;
};
