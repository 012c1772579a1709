/*
 * Turns the data parts of the account service's list replies into the value lists that the panels
 * receive. Each function reads a QJsonValue through Qt's lenient conversions, so an element of the
 * wrong JSON type yields a record with empty or zero fields rather than an error. files() and
 * webPages() share numberedRecords(), which numbers the records from 1 in reply order. A callback
 * then fills the fields that only file records carry.
 */
#include "serverlists.h"

#include <QJsonArray>
#include <QJsonObject>

namespace serverlists {

QString categoryText(int catId)
{
    // The id as plain decimal text: 65 gives "65", and a missing "cat_id" reads as 0 and gives
    // "0".
    return QString::number(catId);
}

QList<ServerCategory> categories(const QJsonValue &data)
{
    QList<ServerCategory> list;
    // Data that is not an array gives an empty loop and so an empty list.
    for (const QJsonValue &element : data.toArray()) {
        const QJsonObject o = element.toObject();
        list.append({o.value(QStringLiteral("id")).toInt(),
                     o.value(QStringLiteral("name")).toString()});
    }
    return list;
}

namespace {

// One record per element, numbered from 1, named by nameKey, at "link".
template <typename More>
QList<Hx2FileItemInfo> numberedRecords(const QJsonValue &data, const char *nameKey, More more)
{
    QList<Hx2FileItemInfo> list;
    const QJsonArray array = data.toArray();
    for (int i = 0; i < array.size(); ++i) {
        const QJsonObject o = array[i].toObject();
        Hx2FileItemInfo item;
        // Positions start at 1, so the third element gets position 3.
        item.position = i + 1;
        item.name = o.value(QLatin1String(nameKey)).toString();
        item.path = o.value(QStringLiteral("link")).toString();
        // The callback runs after the shared fields are set, so it may read the object for more
        // fields or overwrite these.
        more(o, item);
        list.append(item);
    }
    return list;
}

} // namespace

QList<Hx2FileItemInfo> files(const QJsonValue &data)
{
    return numberedRecords(data, "file_name", [](const QJsonObject &o, Hx2FileItemInfo &item) {
        item.categoryId = categoryText(o.value(QStringLiteral("cat_id")).toInt());
        // Going through QVariant reads the size as a 64-bit integer, so sizes beyond the int range
        // stay whole.
        item.size = o.value(QStringLiteral("size")).toVariant().toLongLong();
        // Only type 1 records get a duration. A numeric "time" reads as empty text and then as 0;
        // other types leave sec untouched.
        if (o.value(QStringLiteral("type")).toInt() == 1)
            item.sec = o.value(QStringLiteral("file_info"))
                           .toObject()
                           .value(QStringLiteral("time"))
                           .toString()
                           .toDouble();
    });
}

QList<Hx2FileItemInfo> webPages(const QJsonValue &data)
{
    // Web pages take only the shared fields; the empty callback adds nothing.
    return numberedRecords(data, "name", [](const QJsonObject &, Hx2FileItemInfo &) {});
}

QList<ScreenThemeOption> screenThemes(const QJsonValue &data)
{
    QList<ScreenThemeOption> list;
    // A missing "screenTheme" key or data that is not an object gives an empty list.
    for (const QJsonValue &element :
         data.toObject().value(QStringLiteral("screenTheme")).toArray()) {
        const QJsonObject o = element.toObject();
        list.append({o.value(QStringLiteral("title")).toString(),
                     o.value(QStringLiteral("key")).toString(),
                     o.value(QStringLiteral("value")).toBool()});
    }
    return list;
}

} // namespace serverlists
