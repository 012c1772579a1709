#pragma once

// The lists the account service sends for the material panels.

#include "store/materiallibrary.h"

#include <QJsonValue>
#include <QMetaType>
#include <QList>
#include <QString>

struct ServerCategory {
    int id = 0;
    QString name;
};

struct ScreenThemeOption {
    QString title;
    QString key;
    bool value = false;
};

namespace serverlists {

// "/screen/resource-cate/list": [{"id", "name", "is_share"}]
QList<ServerCategory> categories(const QJsonValue &data);

// "/screen/resource/list": [{"cat_id", "type", "file_info", "link",
// "file_name"}]. A record's category is the whole "cat_id" as decimal
// text (categoryText()); its duration is "file_info"."time" when "type" is
// 1 and that time is text.
QList<Hx2FileItemInfo> files(const QJsonValue &data);

// "/screen/resource-url/list": [{"name", "link"}]
QList<Hx2FileItemInfo> webPages(const QJsonValue &data);

// "/screen/config/app": {"screenTheme": [{"title", "key", "value"}]}
QList<ScreenThemeOption> screenThemes(const QJsonValue &data);

// The category text a server file carries for a "cat_id": the whole id in
// decimal ("65", "321"), held only while the program runs.
QString categoryText(int catId);

} // namespace serverlists

Q_DECLARE_METATYPE(Hx2FileItemInfo)
Q_DECLARE_METATYPE(ServerCategory)
Q_DECLARE_METATYPE(ScreenThemeOption)
