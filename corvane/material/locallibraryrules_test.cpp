// The local list's changes made by the local files tab: a category taken
// out or reordered without touching the others, the name search, and where
// the ordering bar moves a row.

#include "locallibraryrules.h"
#include "orderingbar.h"

#include <gtest/gtest.h>

namespace {

// Records "<category><n>" of the categories in the order given ("a1 b1 a2").
QList<Hx2FileItemInfo> records(const QString &ids)
{
    // The category is each id's first character, so b2 belongs to category b.
    QList<Hx2FileItemInfo> list;
    for (const QString &id : ids.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        Hx2FileItemInfo info;
        info.id = id;
        info.name = id;
        info.categoryId = id.left(1);
        list << info;
    }
    return list;
}

// Gives the ids in list order, joined by spaces, so a whole list is compared as one string.
QString ids(const QList<Hx2FileItemInfo> &list)
{
    QStringList out;
    for (const Hx2FileItemInfo &info : list)
        out << info.id;
    return out.join(QLatin1Char(' '));
}

} // namespace

TEST(LocalLibraryRulesTest, ReorderingACategoryLeavesTheOthersInPlace)
{
    // Category a holds slots 1, 3 and 5 of a1 b1 a2 b2 a3 c1, and each order fills only those
    // slots; with a2 alone, a2 takes slot 1 and the unlisted a1 and a3 follow in their old order.
    const struct {
        const char *order;
        const char *expected;
    } cases[] = {
        {"a3 a1 a2", "a3 b1 a1 b2 a2 c1"},
        {"a2 a3 a1", "a2 b1 a3 b2 a1 c1"},
        {"a1 a2 a3", "a1 b1 a2 b2 a3 c1"},
        {"a2", "a2 b1 a1 b2 a3 c1"}, // unlisted ones follow in their order
    };
    for (const auto &c : cases) {
        QList<Hx2FileItemInfo> local = records(QStringLiteral("a1 b1 a2 b2 a3 c1"));
        LocalLibraryRules::reorderCategory(local, QStringLiteral("a"),
                                           QString::fromLatin1(c.order).split(QLatin1Char(' ')));
        EXPECT_EQ(ids(local), QString::fromLatin1(c.expected)) << c.order;
    }
}

TEST(LocalLibraryRulesTest, RemovingACategoryTakesOnlyItsRecords)
{
    QList<Hx2FileItemInfo> local = records(QStringLiteral("a1 b1 a2 b2 c1"));
    EXPECT_EQ(LocalLibraryRules::removeCategoryRecords(local, QStringLiteral("a")),
              (QStringList{QStringLiteral("a1"), QStringLiteral("a2")}));
    EXPECT_EQ(ids(local), QStringLiteral("b1 b2 c1"));
    // A category with no records removes nothing and returns an empty list, leaving the rest as it
    // was.
    EXPECT_TRUE(LocalLibraryRules::removeCategoryRecords(local, QStringLiteral("x")).isEmpty());
}

TEST(LocalLibraryRulesTest, NamesMatchACaseInsensitivePatternAnywhere)
{
    // "a(1" and "[" are not valid expressions, so they are found as plain text: "a(1" matches the
    // name a(1 but not a1, and "[" is found in x[y.
    const struct {
        const char *name;
        const char *search;
        bool matches;
    } cases[] = {
        {"Opening Clip", "", true},
        {"Opening Clip", "clip", true},
        {"Opening Clip", "^open", true},
        {"Opening Clip", "^clip", false},
        {"Opening Clip", "o.*g c", true},
        {"Opening Clip", "closing", false},
        {"开幕视频", "视频", true},
        {"a(1", "a(1", true}, // not a valid pattern: taken literally
        {"a1", "a(1", false},
        {"x[y", "[", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LocalLibraryRules::nameMatches(QString::fromUtf8(c.name),
                                                 QString::fromUtf8(c.search)),
                  c.matches)
            << c.name << " / " << c.search;
}

// target gives the index a row moves to, or -1 when the move would change nothing: the row is
// already at that edge, the list has one row, or nothing is selected (from -1); for example, Up
// from 2 of 4 gives 1.
TEST(OrderingBarTest, TargetsOfTheMovesAndMovesThatChangeNothing)
{
    using Move = OrderingBar::Move;
    const struct {
        Move move;
        int from, count, to;
    } cases[] = {
        {Move::ToTop, 2, 4, 0},    {Move::ToTop, 0, 4, -1},  {Move::ToBottom, 1, 4, 3},
        {Move::ToBottom, 3, 4, -1}, {Move::Up, 2, 4, 1},     {Move::Up, 0, 4, -1},
        {Move::Down, 1, 4, 2},     {Move::Down, 3, 4, -1},   {Move::Down, 0, 1, -1},
        {Move::ToTop, -1, 4, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OrderingBar::target(c.move, c.from, c.count), c.to)
            << int(c.move) << " from " << c.from << " of " << c.count;
}
