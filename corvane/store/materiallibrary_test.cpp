/*
 * Tests MaterialLibrary on files in temporary folders. The cases are creating a missing file,
 * malformed JSON, paths that are not regular files or are oversized, a save and reload round trip,
 * and a save that fails midway under a file-size limit. Each test reads the file back raw to see
 * what load and save did to it.
 */
#include "materiallibrary.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "testsupport/qtprinters.h"

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// A file that cannot be opened reads as empty.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// A failed open stops this helper through ASSERT_TRUE and marks the test as failed.
void write(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

} // namespace

TEST(MaterialLibrary, MissingFileIsCreatedEmptyWithTheDefaultCategory)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hx2app.json"));
    MaterialLibrary library;
    ASSERT_TRUE(library.load(path));
    ASSERT_EQ(library.categories.size(), 1);
    EXPECT_EQ(library.categories[0].id, QStringLiteral("default"));
    EXPECT_EQ(library.categories[0].name, QStringLiteral("默认分组"));
    const QJsonObject root = QJsonDocument::fromJson(readAll(path)).object();
    // The skeleton written for a missing file has no play_mode. QJsonObject lists its keys sorted,
    // hence local, local_category, web.
    EXPECT_FALSE(root.contains(QStringLiteral("play_mode")));
    EXPECT_EQ(root.value(QStringLiteral("resource")).toObject().keys(),
              (QStringList{QStringLiteral("local"), QStringLiteral("local_category"),
                           QStringLiteral("web")}));
}

TEST(MaterialLibrary, MalformedFileKeepsOnlyTheDefaultAndIsLeftUntouched)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hx2app.json"));
    // Truncated JSON: load must fail without rewriting the file.
    write(path, "{\"resource\": {\"local\": [");
    MaterialLibrary library;
    EXPECT_FALSE(library.load(path));
    EXPECT_EQ(library.categories.size(), 1);
    EXPECT_TRUE(library.local.isEmpty());
    EXPECT_EQ(readAll(path), QByteArray("{\"resource\": {\"local\": ["));
}

// What cannot be a material file of the program's (a named pipe that would
// hold the start for ever, a link to a device read without end, a file far
// larger than any list) is not read: only the default category, at once.
TEST(MaterialLibrary, FileThatCannotBeOursIsNotRead)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe.json"));
    // Opening a fifo for reading would block until a writer appears, so load must reject it before
    // opening.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath(QStringLiteral("zero.json"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString huge = dir.filePath(QStringLiteral("huge.json"));
    // 80 MiB (80 << 20 bytes) is above the 64 MiB cap, yet the file starts with a valid play_mode
    // that must not be read.
    write(huge, "{\"play_mode\": 1, \"junk\": \"" + QByteArray(80 << 20, 'x') + "\"}");
    for (const QString &path : {fifo, zero, huge}) {
        SCOPED_TRACE(path.toStdString());
        MaterialLibrary library;
        EXPECT_FALSE(library.load(path));
        EXPECT_EQ(library.categories.size(), 1);
        EXPECT_EQ(library.playMode, 0);
    }
}

TEST(MaterialLibrary, SavedAndReloadedWithOneDefaultCategoryFirst)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hx2app.json"));
    // The stored "default" category and the non-string id test what load drops or blanks; the
    // second local item has no sec.
    write(path, R"({"play_mode": 2, "resource": {
        "local": [{"id": "local-1", "name": "开场", "path": "/media/a.mp4", "category_id": "category-1", "sec": 12.5},
                  {"id": 7, "name": "no sec"}],
        "web": [{"id": "web-1", "name": "page", "path": "http://127.0.0.1/x"}],
        "local_category": [{"id": "category-1", "name": "婚礼"}, {"id": "default", "name": "x"}]}})");
    MaterialLibrary library;
    ASSERT_TRUE(library.load(path));
    EXPECT_EQ(library.playMode, 2);
    ASSERT_EQ(library.local.size(), 2);
    EXPECT_DOUBLE_EQ(library.local[0].sec, 12.5);
    EXPECT_TRUE(library.local[1].id.isEmpty()); // not a string
    EXPECT_EQ(library.local[1].sec, 0);
    // category-1 plus the program's own default; the stored default entry was skipped.
    ASSERT_EQ(library.categories.size(), 2);

    ASSERT_TRUE(library.save());
    // No item uses the category "default" and save leaves that category out, so the text must not
    // mention it.
    EXPECT_FALSE(readAll(path).contains("\"default\""));
    ASSERT_TRUE(library.load(path)); // a second load does not pile up defaults
    ASSERT_EQ(library.categories.size(), 2);
    EXPECT_EQ(library.categories[0].id, QStringLiteral("default"));
    EXPECT_EQ(library.categories[1].name, QStringLiteral("婚礼"));
    EXPECT_EQ(library.local[0].name, QStringLiteral("开场"));
    EXPECT_EQ(library.web[0].path, QStringLiteral("http://127.0.0.1/x"));
    EXPECT_EQ(library.playMode, 2);
}

// A disk that fills up midway: writes beyond a small file-size limit fail.
TEST(MaterialLibrary, AFailedSaveLeavesThePreviousFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hx2app.json"));
    MaterialLibrary library;
    ASSERT_TRUE(library.load(path));
    // The fields are in order position, id, name, path, categoryId, selected, sec; size keeps its
    // default.
    library.local.append({0, QStringLiteral("local-1"), QStringLiteral("a"),
                          QStringLiteral("/a.mp4"), QStringLiteral("default"), false, 1});
    ASSERT_TRUE(library.save());
    const QByteArray before = readAll(path);

    // 2001 items make the JSON far larger than the 8192-byte limit set below.
    for (int i = 0; i < 2000; ++i)
        library.local.append({0, QStringLiteral("local-%1").arg(i), QStringLiteral("name"),
                              QStringLiteral("/media/file.mp4"), QStringLiteral("default"),
                              false, 3});
    // Ignoring SIGXFSZ makes an over-limit write fail with an error instead of ending the process.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit small{8192, limit.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = library.save();
    // The old limit is restored before any expectation runs, so a failing check cannot leave the
    // small limit in place for later tests.
    setrlimit(RLIMIT_FSIZE, &limit);

    EXPECT_FALSE(saved);
    EXPECT_EQ(readAll(path), before);
    // Only the original file remains, so the cancelled temporary file was cleaned up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("hx2app.json")});
}
