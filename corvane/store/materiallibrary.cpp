/*
 * Maps MaterialLibrary's lists to and from one JSON document: play_mode, plus a resource object
 * holding local, web and local_category arrays. load resets the lists and refuses paths that are
 * not regular files within a size cap. It creates a missing file with empty arrays and otherwise
 * parses the file. save serialises the same shape and replaces the file only through QSaveFile.
 */
#include "materiallibrary.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

const char *const MaterialLibrary::defaultCategoryId = "default";

namespace {

// Missing or wrongly typed fields become empty strings and sec 0; for example, a numeric id 7
// gives an empty id. Fields not read here keep their defaults.
Hx2FileItemInfo materialFrom(const QJsonObject &o)
{
    Hx2FileItemInfo item;
    item.id = o.value(QStringLiteral("id")).toString();
    item.name = o.value(QStringLiteral("name")).toString();
    item.path = o.value(QStringLiteral("path")).toString();
    item.categoryId = o.value(QStringLiteral("category_id")).toString();
    item.sec = o.value(QStringLiteral("sec")).toDouble(0);
    return item;
}

QJsonObject materialTo(const Hx2FileItemInfo &item)
{
    return {{QStringLiteral("id"), item.id},
            {QStringLiteral("name"), item.name},
            {QStringLiteral("path"), item.path},
            {QStringLiteral("category_id"), item.categoryId},
            {QStringLiteral("sec"), item.sec}};
}

// A non-array value adds nothing; a non-object element still adds an item, with empty fields.
void appendMaterials(const QJsonValue &value, QList<Hx2FileItemInfo> &list)
{
    if (!value.isArray())
        return;
    for (const QJsonValue &element : value.toArray())
        list.append(materialFrom(element.toObject()));
}

QJsonArray materialsTo(const QList<Hx2FileItemInfo> &list)
{
    QJsonArray array;
    for (const Hx2FileItemInfo &item : list)
        array.append(materialTo(item));
    return array;
}

// Thousands of materials take a few megabytes.
constexpr qint64 largestFile = 64 << 20;

// QSaveFile writes to a temporary file and renames it over path only in commit(). A short write
// cancels, so the old file stays as it was and no temporary file is left.
bool writeWhole(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

bool MaterialLibrary::load(const QString &path)
{
    // All state is reset before any check, so every failure below leaves only the default category
    // and playMode 0.
    filePath = path;
    local.clear();
    web.clear();
    categories.clear();
    playMode = 0;
    categories.append({QLatin1String(defaultCategoryId), QStringLiteral("默认分组")});

    // Only a regular file of a list's size is read: a named pipe would hold
    // the start for ever, a link to a device would be read without end.
    const QFileInfo info(path);
    // The check applies only to existing paths. QFileInfo follows a link, so a link to a device
    // does not count as a regular file here.
    if (info.exists() && (!info.isFile() || info.size() > largestFile))
        return false;
    QFile file(path);
    // A file that cannot be opened, such as a missing one, is replaced by the empty skeleton,
    // written without play_mode.
    if (!file.open(QIODevice::ReadOnly)) {
        const QJsonObject empty{
            {QStringLiteral("resource"),
             QJsonObject{{QStringLiteral("local"), QJsonArray()},
                         {QStringLiteral("local_category"), QJsonArray()},
                         {QStringLiteral("web"), QJsonArray()}}}};
        return writeWhole(path, QJsonDocument(empty).toJson(QJsonDocument::Indented));
    }

    // Reading one byte more than the cap catches a file that grew past 64 MiB (64 << 20 =
    // 67,108,864 bytes) after the size check.
    const QByteArray text = file.read(largestFile + 1);
    if (text.size() > largestFile)
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(text);
    // JSON that fails to parse returns false without touching the file.
    if (document.isNull())
        return false;
    const QJsonObject root = document.object();
    playMode = root.value(QStringLiteral("play_mode")).toInt(0);
    const QJsonObject resource = root.value(QStringLiteral("resource")).toObject();
    appendMaterials(resource.value(QStringLiteral("local")), local);
    appendMaterials(resource.value(QStringLiteral("web")), web);
    const QJsonValue stored = resource.value(QStringLiteral("local_category"));
    if (stored.isArray()) {
        for (const QJsonValue &element : stored.toArray()) {
            const QJsonObject o = element.toObject();
            // The default category is the program's own; one is there already.
            if (o.value(QStringLiteral("id")).toString() == QLatin1String(defaultCategoryId))
                continue;
            categories.append({o.value(QStringLiteral("id")).toString(),
                               o.value(QStringLiteral("name")).toString()});
        }
    }
    return true;
}

bool MaterialLibrary::save() const
{
    // Before any load there is no file to write to.
    if (filePath.isEmpty())
        return false;
    QJsonArray storedCategories;
    for (const Hx2FileCategory &c : categories) {
        // The default category is skipped here and dropped again by load, so saving and reloading
        // never adds a second copy.
        if (c.id == QLatin1String(defaultCategoryId))
            continue;
        storedCategories.append(
            QJsonObject{{QStringLiteral("id"), c.id}, {QStringLiteral("name"), c.name}});
    }
    const QJsonObject root{
        {QStringLiteral("play_mode"), playMode},
        {QStringLiteral("resource"),
         QJsonObject{{QStringLiteral("local"), materialsTo(local)},
                     {QStringLiteral("web"), materialsTo(web)},
                     {QStringLiteral("local_category"), storedCategories}}}};
    return writeWhole(filePath, QJsonDocument(root).toJson(QJsonDocument::Indented));
}
