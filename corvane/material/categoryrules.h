#pragma once

// What saving the category dialog does to the local categories: a new name
// for the edited category or a new category with a fresh id.

#include "store/materiallibrary.h"

#include <QList>
#include <QString>

#include <functional>

class CategoryRules {
public:
    enum class Outcome {
        Unchanged, // the edited category keeps its name: nothing to save
        EmptyName,
        NameTaken,
        Saved,
    };
    struct Result {
        Outcome outcome;
        Hx2FileCategory category; // what was saved
    };
    // Draws a candidate id for a new category.
    using IdSource = std::function<QString()>;
    // generateId("category", 5).
    static IdSource randomIds();

    // edited is the category being renamed, or null for a new one. A new id
    // is drawn again until no category has it.
    static Result save(QList<Hx2FileCategory> &categories, const Hx2FileCategory *edited,
                       const QString &name, const IdSource &newId);
    // The toast for an outcome that keeps the dialog open (else empty).
    static QString message(Outcome outcome);
};

// Draws ids until one is not taken.
QString unusedId(const std::function<QString()> &draw,
                 const std::function<bool(const QString &)> &taken);
