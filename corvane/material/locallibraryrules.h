#pragma once

// Changes to the local material list that the local files tab makes: a
// category's records taken out or put in a new order, and the name search.

#include "store/materiallibrary.h"

#include <QList>
#include <QStringList>

class LocalLibraryRules {
public:
    // Takes out every record of the category; returns their ids.
    static QStringList removeCategoryRecords(QList<Hx2FileItemInfo> &local,
                                             const QString &categoryId);
    // Puts the category's records in the order of ids (records missing from
    // ids keep their relative order after them); the records of other
    // categories keep their places.
    static void reorderCategory(QList<Hx2FileItemInfo> &local, const QString &categoryId,
                                const QStringList &ids);
    // Whether a name matches the search text: a case-insensitive regular
    // expression found anywhere in the name; an empty text matches all and
    // an invalid expression is taken literally.
    static bool nameMatches(const QString &name, const QString &search);
};
