#pragma once

#include <QString>

// What the program knows of the signed-in account.
struct AccountInfo {
    QString client_id;
    QString user_name;
    QString token;
    QString shop_id;
    QString shop_code;
    QString shop_name;
    QString url;
    QString ndi;
    QString spout;
    QString shop_logo;
};
