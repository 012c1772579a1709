// Saving the category dialog: unchanged, empty and taken names, renaming,
// and new ids drawn again while they collide.

#include "categoryrules.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

using Outcome = CategoryRules::Outcome;

// These are three categories in order; the tests rely on the festival category being at index 2
// and a new category landing at index 3.
QList<Hx2FileCategory> library()
{
    return {{QStringLiteral("default"), QStringLiteral("默认分组")},
            {QStringLiteral("category-00001"), QStringLiteral("活动")},
            {QStringLiteral("category-00002"), QStringLiteral("节日")}};
}

// Hands out the given ids in turn.
CategoryRules::IdSource drawing(QStringList ids)
{
    // Each call yields the next listed id, so a test must list at least as many ids as save will
    // draw.
    return [ids]() mutable { return ids.takeFirst(); };
}

} // namespace

TEST(CategoryRulesTest, SaveDecidesByTheName)
{
    // It has the same id and name as the library's third entry, so editing it tests a rename in
    // place.
    const Hx2FileCategory festival{QStringLiteral("category-00002"), QStringLiteral("节日")};
    const struct {
        const char *name;
        bool editing;
        const char *text;
        Outcome outcome;
        const char *message;
    } cases[] = {
        {"new name", false, "展会", Outcome::Saved, ""},
        {"empty new", false, "", Outcome::EmptyName, "请输入分组名称!"},
        {"taken by another", false, "活动", Outcome::NameTaken, "分组名称存在，请重新填写!"},
        {"taken by the default", false, "默认分组", Outcome::NameTaken, "分组名称存在，请重新填写!"},
        {"edited keeps its name", true, "节日", Outcome::Unchanged, ""},
        {"edited emptied", true, "", Outcome::EmptyName, "请输入分组名称!"},
        {"edited takes another's", true, "活动", Outcome::NameTaken, "分组名称存在，请重新填写!"},
        {"edited renamed", true, "假日", Outcome::Saved, ""},
    };
    for (const auto &c : cases) {
        QList<Hx2FileCategory> categories = library();
        // Each case gets a fresh list and a one-id source, so a new category that is saved always
        // gets that id.
        const auto result =
            CategoryRules::save(categories, c.editing ? &festival : nullptr,
                                QString::fromUtf8(c.text), drawing({QStringLiteral("category-55555")}));
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        EXPECT_EQ(CategoryRules::message(result.outcome), QString::fromUtf8(c.message)) << c.name;
        // Refused and unchanged saves must leave the list at its three entries.
        if (c.outcome != Outcome::Saved) {
            EXPECT_EQ(categories.size(), 3) << c.name;
            continue;
        }
        // Editing keeps the festival's id; a new category takes the single drawn id.
        const QString id = c.editing ? festival.id : QStringLiteral("category-55555");
        EXPECT_EQ(result.category.id, id) << c.name;
        EXPECT_EQ(result.category.name, QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(categories.size(), c.editing ? 3 : 4) << c.name;
        // A rename keeps the category's place; a new one comes last.
        EXPECT_EQ(categories.at(c.editing ? 2 : 3).id, id) << c.name;
        EXPECT_EQ(categories.at(c.editing ? 2 : 3).name, QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(categories.at(1).name, QStringLiteral("活动")) << c.name;
    }
}

TEST(CategoryRulesTest, ANewIdThatIsTakenIsDrawnAgain)
{
    QList<Hx2FileCategory> categories = library();
    // The first two drawn ids belong to existing categories, so unusedId draws a third time and
    // gets the free one.
    const auto result = CategoryRules::save(
        categories, nullptr, QStringLiteral("展会"),
        drawing({QStringLiteral("category-00001"), QStringLiteral("category-00002"),
                 QStringLiteral("category-00003")}));
    ASSERT_EQ(result.outcome, Outcome::Saved);
    EXPECT_EQ(result.category.id, QStringLiteral("category-00003"));
    ASSERT_EQ(categories.size(), 4);
    // The categories whose ids were drawn keep their names.
    EXPECT_EQ(categories.at(1).name, QStringLiteral("活动"));
    EXPECT_EQ(categories.at(2).name, QStringLiteral("节日"));
    EXPECT_EQ(categories.at(3).name, QStringLiteral("展会"));
}

TEST(CategoryRulesTest, RandomIdsAreFiveDigitsAfterThePrefix)
{
    const QString id = CategoryRules::randomIds()();
    // Only the shape is checked, since the digits are random.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^category-[0-9]{5}$")).match(id).hasMatch())
        << id.toStdString();
}
