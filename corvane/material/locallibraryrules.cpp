/*
 * Applies the local tab's edits to a plain list of records: it takes out all of one category's
 * records, puts one category's records in a given id order inside the slots they already hold, and
 * matches a name against the search text. Each function works only on its arguments and keeps no
 * state, so they can be called in any order.
 */
#include "locallibraryrules.h"

#include <QRegularExpression>

QStringList LocalLibraryRules::removeCategoryRecords(QList<Hx2FileItemInfo> &local,
                                                     const QString &categoryId)
{
    QStringList removed;
    // Walking from the end keeps the indices still to visit valid after takeAt, and prepend puts
    // the returned ids back in list order: for a1 b1 a2 it returns a1 a2.
    for (int i = local.size() - 1; i >= 0; --i)
        if (local[i].categoryId == categoryId)
            removed.prepend(local.takeAt(i).id);
    return removed;
}

void LocalLibraryRules::reorderCategory(QList<Hx2FileItemInfo> &local, const QString &categoryId,
                                        const QStringList &ids)
{
    // The slots of the category are remembered before sorting; the sorted records are then written
    // back into those same slots, so the records of other categories never move.
    QList<int> places;
    QList<Hx2FileItemInfo> records;
    for (int i = 0; i < local.size(); ++i)
        if (local[i].categoryId == categoryId) {
            places << i;
            records << local[i];
        }
    std::stable_sort(records.begin(), records.end(),
                     [&ids](const Hx2FileItemInfo &a, const Hx2FileItemInfo &b) {
                         const auto rank = [&ids](const QString &id) {
                             const int at = ids.indexOf(id);
                             // An id missing from ids ranks after every listed one, and
                             // stable_sort keeps such records in their old relative order.
                             return at < 0 ? ids.size() : at;
                         };
                         return rank(a.id) < rank(b.id);
                     });
    for (int i = 0; i < places.size(); ++i)
        local[places[i]] = records[i];
}

bool LocalLibraryRules::nameMatches(const QString &name, const QString &search)
{
    if (search.isEmpty())
        return true;
    QRegularExpression pattern(search, QRegularExpression::CaseInsensitiveOption);
    if (!pattern.isValid())
        return name.contains(search, Qt::CaseInsensitive);
    return pattern.match(name).hasMatch();
}
