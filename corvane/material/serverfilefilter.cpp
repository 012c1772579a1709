/*
 * Filters server files by category and by a case-insensitive name pattern, then renumbers the
 * files kept.
 */
#include "serverfilefilter.h"

#include "service/serverlists.h"

ServerFileFilter::ServerFileFilter(int categoryId, const QString &search)
    : everyCategory(categoryId == allCategories),
      category(serverlists::categoryText(categoryId)),
      everyName(search.isEmpty()),
      pattern(search, QRegularExpression::CaseInsensitiveOption)
{
    // A search that is not a valid regular expression, such as "a(", is matched literally instead.
    if (!everyName && !pattern.isValid()) {
        literal = true;
        pattern.setPattern(QRegularExpression::escape(search));
    }
    pattern.optimize();
}

bool ServerFileFilter::matches(const Hx2FileItemInfo &file) const
{
    // allCategories, or an empty search, lets every file through on that side of the test.
    return (everyCategory || file.categoryId == category) &&
           (everyName || pattern.match(file.name).hasMatch());
}

QList<Hx2FileItemInfo> ServerFileFilter::apply(const QList<Hx2FileItemInfo> &files) const
{
    QList<Hx2FileItemInfo> shown;
    for (const Hx2FileItemInfo &file : files)
        if (matches(file)) {
            shown << file;
            // Positions are 1-based within the filtered list: the third file kept gets 3, whatever
            // its place before.
            shown.last().position = shown.size();
        }
    return shown;
}
