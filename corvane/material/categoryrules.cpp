/*
 * Decides what saving the category dialog does to an in-memory category list: it checks the name,
 * then renames the edited category in place or appends a new one with an id drawn until unused.
 * message turns the outcomes that keep the dialog open into toast text.
 */
#include "categoryrules.h"

#include "store/configstore.h"

CategoryRules::IdSource CategoryRules::randomIds()
{
    return [] { return generateId(QStringLiteral("category"), 5); };
}

CategoryRules::Result CategoryRules::save(QList<Hx2FileCategory> &categories,
                                          const Hx2FileCategory *edited, const QString &name,
                                          const IdSource &newId)
{
    // This runs before the empty and duplicate checks because the edited category's own name is in
    // the list and would otherwise count as taken.
    if (edited && !name.isEmpty() && name == edited->name)
        return {Outcome::Unchanged, *edited};
    if (name.isEmpty())
        return {Outcome::EmptyName, {}};
    for (const Hx2FileCategory &category : categories)
        if (category.name == name)
            return {Outcome::NameTaken, {}};

    const auto taken = [&categories](const QString &id) {
        for (const Hx2FileCategory &category : categories)
            if (category.id == id)
                return true;
        return false;
    };
    // An edited category keeps its id, so the loop overwrites it where it stands; a new id matches
    // nothing, so it is appended last.
    const Hx2FileCategory saved{edited ? edited->id : unusedId(newId, taken), name};
    bool replaced = false;
    for (Hx2FileCategory &category : categories)
        if (category.id == saved.id) {
            category = saved;
            replaced = true;
        }
    if (!replaced)
        categories << saved;
    return {Outcome::Saved, saved};
}

QString CategoryRules::message(Outcome outcome)
{
    switch (outcome) {
    case Outcome::EmptyName:
        return QStringLiteral("请输入分组名称!");
    case Outcome::NameTaken:
        return QStringLiteral("分组名称存在，请重新填写!");
    default:
        return {};
    }
}

QString unusedId(const std::function<QString()> &draw,
                 const std::function<bool(const QString &)> &taken)
{
    QString id = draw();
    while (taken(id))
        id = draw();
    return id;
}
