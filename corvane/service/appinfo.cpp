/*
 * Copies the account service's reply "data" objects into the process-wide AppInfo. The helpers
 * read absent or wrongly typed values as an empty string, false or 0, and non-array lists as
 * empty, so a partial reply still applies. applyMainData runs applyLoginData first, then replaces
 * the version and appends to the three lists.
 */
#include "appinfo.h"

#include "httphandler.h"

#include "base/version.h"

#include <QJsonArray>

namespace {

QString text(const QJsonObject &o, const char *key)
{
    // QJsonValue::toString() yields an empty string for a missing or non-string value.
    return o.value(QLatin1String(key)).toString();
}

bool flag(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toBool();
}

// Every object element of an array; other elements are skipped.
template <typename Each>
void forEachObject(const QJsonValue &value, Each each)
{
    // toArray() of a non-array value is empty, so each is never called.
    for (const QJsonValue &element : value.toArray())
        if (element.isObject())
            each(element.toObject());
}

} // namespace

AppInfo &AppInfo::instance()
{
    // A function-local static is created on the first call, and its initialisation is thread-safe.
    static AppInfo info;
    return info;
}

WebLink webLinkFrom(const QJsonObject &o, bool withIcons, bool withJump)
{
    WebLink link;
    link.title = text(o, "title");
    link.url = text(o, "url");
    // toInt(0) gives 0 when the key is absent or not a number.
    link.width = o.value(QStringLiteral("width")).toInt(0);
    link.height = o.value(QStringLiteral("height")).toInt(0);
    link.fresh = flag(o, "fresh");
    link.history = flag(o, "history");
    link.minimize = flag(o, "minimize");
    link.scale = flag(o, "scale");
    if (withIcons) {
        link.icon = text(o, "icon");
        link.icon_hover = text(o, "icon_hover");
    }
    if (withJump)
        link.jump = flag(o, "jump");
    return link;
}

void AppInfo::applyLoginData(const QJsonObject &data)
{
    app_name = text(data, "app_name");
    app_logo = text(data, "app_logo");
    register_link = text(data, "register_link");
    getpass_link = text(data, "getpass_link");
    copyright_link = text(data, "copyright_link");
    admin_link = text(data, "admin_link");
    // Entries are appended to what is already there; elements that are not strings come out as
    // empty strings.
    for (const QJsonValue &image : data.value(QStringLiteral("image_list")).toArray())
        image_list.append(image.toString());
    upload_limit = data.value(QStringLiteral("upload_limit")).toInt(0);
    service_phone = text(data, "service_phone");
    service_link = webLinkFrom(data.value(QStringLiteral("service_link")).toObject(), false,
                               false);
    // This is the program's own version; applyMainData overwrites it with the reply's
    // "app_version", which is empty if the key is absent.
    app_version = QLatin1String(programVersion);
}

void AppInfo::applyMainData(const QJsonObject &data)
{
    // This order matters: the login fields are set first, then app_version is replaced.
    applyLoginData(data);
    copyright = text(data, "copyright");
    app_version = text(data, "app_version");
    forEachObject(data.value(QStringLiteral("navbar_list")), [this](const QJsonObject &o) {
        navbar_list.append(webLinkFrom(o, true, false));
    });
    forEachObject(data.value(QStringLiteral("game_list")), [this](const QJsonObject &o) {
        // Brace initialisation fills GameEntry in its field order: code, name, icon.
        game_list.append({text(o, "game_code"), text(o, "game_name"), text(o, "icon")});
    });
    forEachObject(data.value(QStringLiteral("helper_list")), [this](const QJsonObject &o) {
        helper_list.append(webLinkFrom(o, false, true));
    });
}
