// The service's reply envelope and the lists it carries.

#include "appinfo.h"
#include "cachefilename.h"
#include "replyenvelope.h"
#include "serverlists.h"

#include "testsupport/qtprinters.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Returns the parsed array, otherwise the object; text that is neither gives an empty object.
QJsonValue parseJson(const char *text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

} // namespace

// "result" plays no part: code 0 with result false is Ok, and a string code such as "7" reads as
// 0.
TEST(ReplyEnvelope, KindsAndErrorText)
{
    const struct {
        const char *body;
        ReplyEnvelope::Kind kind;
    } cases[] = {
        {"", ReplyEnvelope::NotJson},
        {"<html>", ReplyEnvelope::NotJson},
        {"[1,2]", ReplyEnvelope::NotObject},
        {"{\"data\": {}}", ReplyEnvelope::Ok}, // no code is success
        {"{\"code\": \"7\"}", ReplyEnvelope::Ok}, // not a number either
        {"{\"code\": 0, \"result\": false}", ReplyEnvelope::Ok},
        {"{\"code\": 1000}", ReplyEnvelope::Expired},
        {"{\"code\": 5, \"error\": \"余额不足\"}", ReplyEnvelope::Error},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReplyEnvelope::parse(QString::fromUtf8(c.body)).kind, c.kind) << c.body;
    // errorText puts the numeric code in brackets followed by the raw error text.
    EXPECT_EQ(ReplyEnvelope::parse(QStringLiteral("{\"code\": 5, \"error\": \"余额不足\"}")).errorText(),
              QStringLiteral("错误,code = [5] 余额不足"));
}

TEST(ServerLists, FilesCategoriesAndPages)
{
    const QList<Hx2FileItemInfo> files = serverlists::files(parseJson(R"([
        {"cat_id": 65, "type": 1, "file_info": {"time": "12.5"}, "link": "http://h/a.mp4", "file_name": "A", "size": 738980},
        {"cat_id": 321, "type": 1, "file_info": {"time": 12.5}, "link": "http://h/b.mp4", "file_name": "B"},
        {"cat_id": 2, "type": 2, "file_info": {"time": "9"}, "link": "http://h/c.jpg", "file_name": "C", "size": "2048"}])"));
    ASSERT_EQ(files.size(), 3);
    // position counts from 1 in list order and comes from no field of the reply.
    EXPECT_EQ(files[0].position, 1);
    EXPECT_EQ(files[2].position, 3);
    EXPECT_DOUBLE_EQ(files[0].sec, 12.5); // text is converted
    EXPECT_EQ(files[1].sec, 0);           // a number is not
    EXPECT_EQ(files[2].sec, 0);           // not a video
    // Whole ids: 321 shares its low 8 bits with 65 and must not mix with it.
    EXPECT_EQ(files[0].categoryId, QStringLiteral("65"));
    EXPECT_EQ(files[1].categoryId, QStringLiteral("321"));
    // A small id is expected to match whatever categoryText gives for it, not a fixed literal.
    EXPECT_EQ(files[2].categoryId, serverlists::categoryText(2));
    EXPECT_EQ(files[0].path, QStringLiteral("http://h/a.mp4"));
    EXPECT_EQ(files[0].name, QStringLiteral("A"));
    // The reply has no "id" field, so id stays empty.
    EXPECT_TRUE(files[0].id.isEmpty());
    // The listed size measures a download that announces no length.
    EXPECT_EQ(files[0].size, 738980);
    EXPECT_EQ(files[1].size, 0);
    // A size given as text, "2048", is read as a number; a missing size gives 0.
    EXPECT_EQ(files[2].size, 2048);

    // Categories keep their numeric id as a number, unlike files, whose category becomes text.
    const auto categories = serverlists::categories(parseJson(R"([{"id": 3, "name": "婚礼", "is_share": 1}])"));
    ASSERT_EQ(categories.size(), 1);
    EXPECT_EQ(categories[0].id, 3);
    const auto pages = serverlists::webPages(parseJson(R"([{"id": 9, "name": "时钟", "link": "http://h/clock"}])"));
    ASSERT_EQ(pages.size(), 1);
    // Web pages are numbered from 1 like files, and their link becomes path.
    EXPECT_EQ(pages[0].position, 1);
    EXPECT_EQ(pages[0].path, QStringLiteral("http://h/clock"));
    // Themes come from the object's "screenTheme" array; an entry with no "value" reads as false.
    const auto themes = serverlists::screenThemes(parseJson(
        R"({"screenTheme": [{"title": "标准", "key": "standard", "value": true}, {"title": "夜间", "key": "night"}]})"));
    ASSERT_EQ(themes.size(), 2);
    EXPECT_TRUE(themes[0].value);
    EXPECT_FALSE(themes[1].value);
}

TEST(AppInfo, LinksTakeTheReplysSizesAndListsAppend)
{
    const QJsonObject data = parseJson(R"({
        "app_name": "Corvane", "app_version": "9.9", "copyright": "c", "upload_limit": 50,
        "image_list": ["http://h/1.jpg"],
        "service_link": {"title": "客服", "url": "http://h/s", "width": 400},
        "navbar_list": [{"title": "节目单", "url": "http://h/n", "icon": "i", "fresh": true, "jump": true}, 7],
        "game_list": [{"game_code": "g1", "game_name": "抽奖", "icon": "gi"}],
        "helper_list": [{"title": "帮助", "url": "http://h/h", "width": 800, "height": 600, "jump": true}]})")
                                 .toObject();
    AppInfo first;
    // applyLoginData takes service_link but leaves the app version and the navigation list
    // untouched.
    first.applyLoginData(data);
    EXPECT_EQ(first.app_version, QStringLiteral("2.2.0")); // not from this reply
    EXPECT_EQ(first.service_link.width, 400);
    EXPECT_EQ(first.service_link.height, 0); // absent: 0, not the default 200
    EXPECT_TRUE(first.navbar_list.isEmpty());

    AppInfo info;
    info.applyMainData(data);
    info.applyMainData(data); // a second sign-in in the same run
    EXPECT_EQ(info.app_version, QStringLiteral("9.9"));
    EXPECT_EQ(info.copyright, QStringLiteral("c"));
    EXPECT_EQ(info.upload_limit, 50);
    // Lists are appended on each applyMainData, not replaced: one image in the data gives two
    // after two calls.
    EXPECT_EQ(info.image_list.size(), 2);
    ASSERT_EQ(info.navbar_list.size(), 2); // the non-object element is skipped
    // The navigation entry has no width in the reply, so width reads 0.
    EXPECT_EQ(info.navbar_list[0].width, 0);
    EXPECT_TRUE(info.navbar_list[0].fresh);
    EXPECT_FALSE(info.navbar_list[0].jump); // navigation links take no "jump"
    EXPECT_EQ(info.navbar_list[0].icon, QStringLiteral("i"));
    // One game in the data, applied twice, gives two.
    EXPECT_EQ(info.game_list.size(), 2);
    ASSERT_EQ(info.helper_list.size(), 2);
    // Help links keep height and jump, which navigation links do not take.
    EXPECT_EQ(info.helper_list[0].height, 600);
    EXPECT_TRUE(info.helper_list[0].jump);
}

// cacheFileName gives the last path segment, percent-decoded; an empty, "." or ".." segment, one
// that decodes to a "/" or "\", and a link with no "/" all give an empty name.
TEST(CacheFileName, LastDecodedPathSegmentOrNothing)
{
    const struct {
        const char *link;
        const char *name;
    } cases[] = {
        {"http://h/media/opening.mp4", "opening.mp4"},
        {"http://h/media/opening.mp4?v=2&x=/y", "opening.mp4"},
        {"http://h/media/%E5%BC%80%E5%9C%BA.mp4", "开场.mp4"},
        {"http://h/a/..%2F..%2Fetc%2Fpasswd", ""}, // a "/" once decoded
        {"http://h/a/b.mp4#c/d.png", "b.mp4"},
        {"http://h/media/", ""},
        {"http://h/media/..", ""},
        {"http://h/media/.", ""},
        {"http://h/a/..%5Cwin.exe", ""},
        {"no-slash.mp4", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cacheFileName(QString::fromUtf8(c.link)), QString::fromUtf8(c.name)) << c.link;
}
