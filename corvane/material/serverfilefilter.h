#pragma once

// Which server files the server list shows: those of the chosen category
// (every file for the id -1) whose name matches the search text.
//
// The search text is a regular expression matched anywhere in the name,
// ignoring case; empty text matches every name. Text that is not a valid
// expression (an operator typing "(" or "[1" looks for those characters) is
// matched as plain text instead.

#include "store/materiallibrary.h"

#include <QList>
#include <QRegularExpression>
#include <QString>

class ServerFileFilter {
public:
    static constexpr int allCategories = -1;

    ServerFileFilter(int categoryId, const QString &search);

    bool matches(const Hx2FileItemInfo &file) const;
    // The matching files in their order, numbered 1, 2, 3...
    QList<Hx2FileItemInfo> apply(const QList<Hx2FileItemInfo> &files) const;
    // Whether the search text was taken as plain text.
    bool searchIsLiteral() const { return literal; }

private:
    bool everyCategory;
    QString category;
    bool everyName;
    bool literal = false;
    QRegularExpression pattern;
};
