#pragma once

// What the account service says about the program and the account's
// offerings: names, links, banner pictures, and the link and game lists.

#include "weblink.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

struct GameEntry {
    QString game_code;
    QString game_name;
    QString icon;
};

struct AppInfo {
    QString app_name;
    QString app_logo;
    QString copyright;
    QString app_version;
    QString register_link;
    QString getpass_link;
    QString copyright_link;
    QString admin_link;
    QString service_phone;
    int upload_limit = 0;
    QStringList image_list;
    WebLink service_link;
    QList<WebLink> navbar_list;
    QList<GameEntry> game_list;
    QList<WebLink> helper_list;

    // The process-wide values, filled by the app replies.
    static AppInfo &instance();

    // The "data" of the first app reply (before sign-in is checked).
    void applyLoginData(const QJsonObject &data);
    // The "data" of the app reply after sign-in: the above, the copyright,
    // the version, and the three lists (appended to what is there).
    void applyMainData(const QJsonObject &data);
};

// A link object of the service. Width and height come from the reply, 0
// when absent; "jump" is read only where withJump is set.
WebLink webLinkFrom(const QJsonObject &object, bool withIcons, bool withJump);
